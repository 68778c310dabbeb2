/*
 * Drives real widgets with synthetic keys and measures what they draw. Because exec() blocks the
 * test, the work on modal windows is done by timers set up beforehand: WhenModalShown polls for a
 * window, acts on it once and then watches until it closes, while a TModalCollector polls for as
 * long as it lives and closes what it finds. Both take the window from ShownModalWindow, and both
 * depend on a running event loop.
 */
#include "widgets/WidgetTestHelper.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace widgettest {

QString DialogPictureFolder()
{
    const QString folder = QStringLiteral(MOSAIKOR_BINARY_DIR "/dialog-pictures");
    QDir().mkpath(folder);
    return folder;
}

QString SaveDialogPicture(QWidget* Widget, const QString& Name)
{
    const QString path = DialogPictureFolder() + QLatin1Char('/') + Name + QStringLiteral(".png");
    if (!Widget->grab().save(path, "PNG")) {
        ADD_FAILURE() << "cannot write the picture " << path.toStdString();
        return QString();
    }
    return path;
}

int DarkPixels(const QImage& Picture)
{
    int count = 0;
    for (int y = 0; y < Picture.height(); ++y)
        for (int x = 0; x < Picture.width(); ++x)
            if (qGray(Picture.pixel(x, y)) < 128)
                ++count;
    return count;
}

int TextPixelsCutOff(QLabel* Label)
{
    const QImage atItsSize = Label->grab().toImage();
    // The same label, its text placed as before, with a border of room around it.
    constexpr int Room = 16;
    QLabel roomy;
    roomy.setFont(Label->font());
    roomy.setTextFormat(Label->textFormat());
    roomy.setWordWrap(Label->wordWrap());
    roomy.setAlignment(Label->alignment());
    roomy.setText(Label->text());
    roomy.setContentsMargins(Room, Room, Room, Room);
    // A line that is not wrapped and starts at the left gets room to its right as well: a
    // text wider than its label is cut off there.
    const bool growsRight = !Label->wordWrap() && (Label->alignment() & Qt::AlignLeft);
    // For a label of 100 x 20 this makes 132 x 52, and the margins leave exactly 100 x 20 for the
    // text, so that it wraps and aligns as in the original. With growsRight the right margin goes,
    // and the line has a width of 116 to run in.
    roomy.resize(Label->size() + QSize(2 * Room, 2 * Room));
    if (growsRight)
        roomy.setContentsMargins(Room, Room, 0, Room);
    return DarkPixels(roomy.grab().toImage()) - DarkPixels(atItsSize);
}

QWidget* ShownModalWindow(const std::vector<QWidget*>& Except)
{
    // Only the topmost modal window is looked at: if it is in Except the result is nullptr, even
    // with another modal window below it.
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return nullptr;
    if (std::find(Except.begin(), Except.end(), modal) != Except.end())
        return nullptr;
    return modal;
}

namespace {

void WatchUntilClosed(QPointer<QWidget> Window, QDeadlineTimer Deadline)
{
    // The QPointer turns null when the window is deleted, which counts as closed.
    if (!Window || !Window->isVisible())
        return;
    if (Deadline.hasExpired()) {
        ADD_FAILURE() << "the dialog " << Window->objectName().toStdString()
                      << " stayed open after the test's actions";
        if (auto* dialog = qobject_cast<QDialog*>(Window.data()))
            dialog->reject();
        else
            Window->close();
        return;
    }
    QTimer::singleShot(20, [Window, Deadline] { WatchUntilClosed(Window, Deadline); });
}

void Poll(std::shared_ptr<std::function<void(QWidget*)>> Action, QWidget* Except,
    QDeadlineTimer Deadline, int TimeoutMs)
{
    QWidget* modal = ShownModalWindow({ Except });
    if (modal && modal->isActiveWindow()) {
        // Made before the action runs, because the action may close and delete the window.
        QPointer<QWidget> window(modal);
        (*Action)(modal);
        WatchUntilClosed(window, QDeadlineTimer(TimeoutMs));
        return;
    }
    if (Deadline.hasExpired()) {
        ADD_FAILURE() << "no modal dialog showed up";
        return;
    }
    QTimer::singleShot(10, [=] { Poll(Action, Except, Deadline, TimeoutMs); });
}

} // namespace

void WhenModalShown(std::function<void(QWidget*)> Action, QWidget* Except, int TimeoutMs)
{
    // Each timer shot copies its captures; the shared pointer makes all copies refer to the one
    // Action.
    auto action = std::make_shared<std::function<void(QWidget*)>>(std::move(Action));
    // The deadline is made inside the first shot, so the time before an event loop runs does not
    // count.
    QTimer::singleShot(0, [=] { Poll(action, Except, QDeadlineTimer(TimeoutMs), TimeoutMs); });
}

void ProcessEventsFor(int Milliseconds)
{
    QDeadlineTimer deadline(Milliseconds);
    while (!deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

void KeyClickAsUser(QWidget* Widget, Qt::Key Key, Qt::KeyboardModifiers Modifiers)
{
    QTest::keyPress(Widget, Key, Modifiers);
    if (QWidget* focus = QApplication::focusWidget())
        QTest::keyRelease(focus, Key, Modifiers);
}

void TypeOver(QLineEdit* Edit, const QString& Keys)
{
    // Backspace is a key of its own to the edit, which thus handles an empty text before the first
    // of Keys arrives.
    Edit->selectAll();
    QTest::keyClick(Edit, Qt::Key_Backspace);
    QTest::keyClicks(Edit, Keys);
}

void TypeInto(QLineEdit* Edit, const QString& Keys)
{
    Edit->setFocus(Qt::TabFocusReason);
    TypeOver(Edit, Keys);
}

TModalCollector::TModalCollector(std::vector<QWidget*> Except)
    : FExcept(std::move(Except))
{
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Poll(); });
    FTimer.start(10);
}

QStringList TModalCollector::Texts() const
{
    QStringList texts;
    for (const TShownModal& shown : FShown)
        texts << shown.Text;
    return texts;
}

void TModalCollector::Poll()
{
    QWidget* modal = ShownModalWindow(FExcept);
    if (!modal)
        return;
    TShownModal shown;
    shown.Title = modal->windowTitle();
    shown.Position = modal->pos();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        shown.Text = box->text();
    } else {
        QStringList lines;
        for (QLabel* label : modal->findChildren<QLabel*>())
            if (!label->text().isEmpty())
                lines << label->text();
        shown.Text = lines.join(QLatin1Char('\n'));
    }
    // Recorded before Escape is sent, since closing may delete the window.
    FShown.push_back(shown);
    QTest::keyClick(modal, Qt::Key_Escape);
    // After Escape the pointer may dangle, so it is compared with the active modal window before
    // it is dereferenced.
    if (modal == QApplication::activeModalWidget() && modal->isVisible())
        modal->close();
}

} // namespace widgettest
