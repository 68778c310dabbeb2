/*
 * Keeps windows inside the usable area of a monitor. A point selects the nearest monitor, its work
 * area is fetched, and a window's frame rectangle is shifted, and in FitFormIntoWorkArea first
 * shrunk, to lie within it. An empty work area means there is no screen, and the fitting routines
 * then leave the position alone. No state is kept between calls.
 */
#include "lib/widgets/DialogPlacement.h"

#include <QCursor>
#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <limits>

namespace {

// The squared distance from Point to the nearest pixel of Rect; 0 inside it.
long long DistanceSquared(const QRect& Rect, QPoint Point)
{
    // The sum is 64 bits wide because squares of desktop distances can pass the int range: 50000
    // squared is 2,500,000,000.
    long long dx = 0;
    if (Point.x() < Rect.left())
        dx = Rect.left() - Point.x();
    else if (Point.x() > Rect.right())
        dx = Point.x() - Rect.right();
    long long dy = 0;
    if (Point.y() < Rect.top())
        dy = Rect.top() - Point.y();
    else if (Point.y() > Rect.bottom())
        dy = Point.y() - Rect.bottom();
    return dx * dx + dy * dy;
}

// Compares full monitor geometries, not work areas, so a point on a task bar still belongs to its
// monitor. On equal distance the first screen listed wins. The result is null when there is no
// screen at all.
QScreen* NearestScreen(QPoint Point)
{
    QScreen* best = nullptr;
    long long bestDistance = std::numeric_limits<long long>::max();
    for (QScreen* screen : QGuiApplication::screens()) {
        const long long distance = DistanceSquared(screen->geometry(), Point);
        if (distance < bestDistance) {
            best = screen;
            bestDistance = distance;
        }
    }
    return best ? best : QGuiApplication::primaryScreen();
}

} // namespace

QPoint GetCursorPoint() { return QCursor::pos(); }

QRect WorkAreaAt(QPoint Point)
{
    QScreen* screen = NearestScreen(Point);
    return screen ? screen->availableGeometry() : QRect();
}

void FitIntoWorkArea(const QRect& WorkArea, int& X, int& Y, int Width, int Height)
{
    const int left = WorkArea.x();
    const int top = WorkArea.y();
    // QRect::right() would be one pixel less. With this sum, a window at 1820 of width 100 just
    // touches the edge of a 1920 wide area and stays.
    const int right = WorkArea.x() + WorkArea.width();
    const int bottom = WorkArea.y() + WorkArea.height();
    if (X + Width > right)
        X = right - Width - 20;
    // Must follow the right-edge test, which can push a wide window out on the left: width 2000 in
    // an area from 0 to 1920 gives -100, and this makes it 20.
    if (X < left)
        X = left + 20;
    if (Y + Height > bottom)
        Y = bottom - Height - 30;
    if (Y < top)
        Y = top + 20;
}

void FitIntoWorkArea(int& X, int& Y, int Width, int Height)
{
    const QRect workArea = WorkAreaAt(QPoint(X, Y));
    if (workArea.isEmpty())
        return;
    FitIntoWorkArea(workArea, X, Y, Width, Height);
}

QSize FitSizeIntoWorkArea(const QWidget* Form, const QRect& WorkArea, QSize Size)
{
    // The frame as far as it is known: before a window is first shown it may be none yet,
    // and the distances from the edges leave room for it.
    const QSize frame = Form->frameGeometry().size() - Form->size();
    // A work area of 1920 x 1040 and a frame not yet known leave 1880 x 990.
    const QSize room(
        WorkArea.width() - 20 - 20 - frame.width(), WorkArea.height() - 20 - 30 - frame.height());
    return Size.boundedTo(room).expandedTo(Form->minimumSize());
}

void FitFormIntoWorkArea(QWidget* Form)
{
    QRect frame = Form->frameGeometry();
    const QRect workArea = WorkAreaAt(frame.topLeft());
    if (workArea.isEmpty())
        return;
    // Shrinking comes before moving, since the position depends on the frame size; the frame is
    // read again after a resize.
    const QSize size = FitSizeIntoWorkArea(Form, workArea, Form->size());
    if (size != Form->size()) {
        Form->resize(size);
        frame = Form->frameGeometry();
    }
    int x = frame.x();
    int y = frame.y();
    FitIntoWorkArea(workArea, x, y, frame.width(), frame.height());
    Form->move(x, y);
}

void PlaceFormAtPoint(QWidget* Form, QPoint Position)
{
    if (Position.x() < 0 || Position.y() < 0) {
        if (qobject_cast<QDialog*>(Form)) {
            // A dialog without an explicit position is centred by Qt when it is shown, with
            // the size it has by then.
            Form->setAttribute(Qt::WA_Moved, false);
        } else {
            // The monitor under the mouse cursor is used. An 800 x 600 frame in a 1920 x 1040 area
            // at the origin goes to (559, 219), as QRect::center() rounds down to (959, 519).
            const QRect workArea = WorkAreaAt(GetCursorPoint());
            const QRect frame = Form->frameGeometry();
            Form->move(workArea.center() - QPoint(frame.width() / 2, frame.height() / 2));
        }
        return;
    }
    const QRect frame = Form->frameGeometry();
    int x = Position.x();
    int y = Position.y();
    FitIntoWorkArea(x, y, frame.width(), frame.height());
    Form->move(x, y);
}
