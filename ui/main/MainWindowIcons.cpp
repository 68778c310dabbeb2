/*
 * Supplies the window's icons, mostly by asking the icon theme for a name and falling back to a
 * painted picture. Each Draw function paints on a square of edge S, with its coordinates as
 * fractions of S, so one function serves every size. Drawn runs such a function once per size and
 * collects the pixmaps in a QIcon; DrawnChoice adds a second set for the checked state. Nothing is
 * cached, so each call builds its icon anew.
 */
#include "ui/main/MainWindowIcons.h"

#include "lib/widgets/DialogIcons.h"

#include <QFont>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

const QColor Ink(0x30, 0x30, 0x30);
const QColor Paper(Qt::white);
const QColor Accent(0x20, 0x60, 0xC0);
const QColor ChosenField(0xB8, 0xD0, 0xF0);

using TDraw = void (*)(QPainter&, qreal);

QIcon Drawn(TDraw Draw)
{
    QIcon icon;
    // QIcon scales a pixmap down but not up, so several sizes are kept: a request for 18 pixels is
    // served from a larger one, and small sizes keep strokes drawn for them.
    for (int size : { 16, 22, 24, 32, 48 }) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        Draw(painter, size);
        // The painter lets go of the pixmap before the icon takes it, so the icon gets a finished
        // drawing.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// A picture of a choice: drawn plain while off, and on a field of the accent colour with its
// frame while on, so that the chosen one of two such buttons shows at a glance (a pressed tool
// button alone differs from a raised one by a shade).
QIcon DrawnChoice(TDraw Draw)
{
    QIcon icon = Drawn(Draw);
    for (int size : { 16, 22, 24, 32, 48 }) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Accent, size / 16.0));
        painter.setBrush(ChosenField);
        // The pen is centred on the rectangle's edge, so half its width must fit outside: at 32
        // pixels the pen is 2 wide and the inset 1, and the frame just reaches the border without
        // being cut off.
        const qreal inset = size / 32.0;
        painter.drawRoundedRect(
            QRectF(inset, inset, size - 2 * inset, size - 2 * inset), size / 8.0, size / 8.0);
        // Drawn over the field with the same painter, whose pen and brush are still those of the
        // frame; Draw has to set its own, as Page does for both orientation pictures.
        Draw(painter, size);
        painter.end();
        icon.addPixmap(pixmap, QIcon::Normal, QIcon::On);
    }
    return icon;
}

QIcon ThemedOrDrawn(const char* ThemeName, TDraw Draw)
{
    // fromTheme gives a null icon when the theme lacks the name; only then are the pixmaps
    // painted.
    const QIcon themed = QIcon::fromTheme(QString::fromLatin1(ThemeName));
    return themed.isNull() ? Drawn(Draw) : themed;
}

// Leaves its pen and white brush set in the painter, so callers choose their own before drawing
// anything else.
void Page(QPainter& P, const QRectF& Rect, qreal Pen)
{
    P.setPen(QPen(Ink, Pen));
    P.setBrush(Paper);
    P.drawRect(Rect);
}

void DrawFolder(QPainter& P, qreal S)
{
    QPainterPath path;
    path.moveTo(S * 0.08, S * 0.25);
    path.lineTo(S * 0.38, S * 0.25);
    path.lineTo(S * 0.46, S * 0.34);
    path.lineTo(S * 0.92, S * 0.34);
    path.lineTo(S * 0.92, S * 0.82);
    path.lineTo(S * 0.08, S * 0.82);
    path.closeSubpath();
    P.setPen(QPen(QColor(0x8A, 0x6A, 0x10), S / 16));
    P.setBrush(QColor(0xF2, 0xC8, 0x4B));
    P.drawPath(path);
}

void DrawFiles(QPainter& P, qreal S)
{
    Page(P, QRectF(S * 0.30, S * 0.10, S * 0.50, S * 0.62), S / 16);
    // Painted second, so that it covers part of the page behind. The three text lines fall at
    // 0.42, 0.55 and 0.68 of S, inside this front page, which spans 0.26 to 0.88.
    Page(P, QRectF(S * 0.18, S * 0.26, S * 0.50, S * 0.62), S / 16);
    P.setPen(QPen(Accent, S / 16));
    for (int i = 0; i < 3; ++i)
        P.drawLine(
            QPointF(S * 0.26, S * (0.42 + 0.13 * i)), QPointF(S * 0.60, S * (0.42 + 0.13 * i)));
}

void DrawPreview(QPainter& P, qreal S)
{
    Page(P, QRectF(S * 0.14, S * 0.06, S * 0.54, S * 0.74), S / 16);
    P.setPen(QPen(Accent, S / 16));
    for (int i = 0; i < 3; ++i)
        P.drawLine(
            QPointF(S * 0.22, S * (0.20 + 0.12 * i)), QPointF(S * 0.58, S * (0.20 + 0.12 * i)));
    P.setPen(QPen(Ink, S / 10, Qt::SolidLine, Qt::RoundCap));
    P.drawLine(QPointF(S * 0.74, S * 0.74), QPointF(S * 0.92, S * 0.92));
    P.setPen(QPen(Ink, S / 12));
    // The glass is partly transparent (alpha 0xC0), so the page's edge still shows through. It
    // comes after the handle and covers its inner end.
    P.setBrush(QColor(0xC8, 0xD8, 0xF0, 0xC0));
    P.drawEllipse(QPointF(S * 0.62, S * 0.62), S * 0.18, S * 0.18);
}

void DrawPortrait(QPainter& P, qreal S)
{
    Page(P, QRectF(S * 0.24, S * 0.08, S * 0.52, S * 0.84), S / 14);
    P.setPen(QPen(Accent, S / 14));
    P.drawLine(QPointF(S * 0.34, S * 0.24), QPointF(S * 0.66, S * 0.24));
}

void DrawLandscape(QPainter& P, qreal S)
{
    Page(P, QRectF(S * 0.08, S * 0.24, S * 0.84, S * 0.52), S / 14);
    P.setPen(QPen(Accent, S / 14));
    P.drawLine(QPointF(S * 0.18, S * 0.38), QPointF(S * 0.82, S * 0.38));
}

void DrawMargins(QPainter& P, qreal S)
{
    Page(P, QRectF(S * 0.18, S * 0.06, S * 0.64, S * 0.88), S / 16);
    P.setPen(QPen(Accent, S / 18, Qt::DashLine));
    P.setBrush(Qt::NoBrush);
    P.drawRect(QRectF(S * 0.30, S * 0.18, S * 0.40, S * 0.64));
}

void DrawDistance(QPainter& P, qreal S)
{
    P.setPen(QPen(Ink, S / 20));
    P.setBrush(QColor(0xC8, 0xD8, 0xF0));
    const qreal cell = S * 0.34;
    // Cells start at 0.10 and 0.56 and are 0.34 wide, so the first ends at 0.44. The red line from
    // 0.44 to 0.56 fills exactly that gap, at half the height of the upper row.
    for (qreal x : { S * 0.10, S * 0.56 })
        for (qreal y : { S * 0.10, S * 0.56 })
            P.drawRect(QRectF(x, y, cell, cell));
    P.setPen(QPen(QColor(0xC0, 0x20, 0x20), S / 16));
    P.drawLine(QPointF(S * 0.44, S * 0.27), QPointF(S * 0.56, S * 0.27));
}

void DrawFont(QPainter& P, qreal S)
{
    QFont font(QStringLiteral("Serif"));
    // A pixel size, unlike a point size, does not depend on the screen's resolution: S of 16 gives
    // 12.8, rounded to 13.
    font.setPixelSize(qRound(S * 0.8));
    font.setBold(true);
    P.setFont(font);
    P.setPen(Ink);
    P.drawText(QRectF(0, 0, S, S), Qt::AlignCenter, QStringLiteral("A"));
}

void DrawAbout(QPainter& P, qreal S)
{
    // The null source rectangle stands for the whole pixmap, which is fitted to the square
    // whatever size it has.
    P.drawPixmap(QRectF(0, 0, S, S), MessageIconPixmap(mtInformation, qRound(S)), QRectF());
}

void DrawPrinter(QPainter& P, qreal S)
{
    Page(P, QRectF(S * 0.28, S * 0.08, S * 0.44, S * 0.34), S / 16);
    P.setPen(QPen(Ink, S / 16));
    P.setBrush(QColor(0x90, 0x90, 0x98));
    P.drawRoundedRect(QRectF(S * 0.08, S * 0.38, S * 0.84, S * 0.36), S * 0.06, S * 0.06);
    // The order makes the depth: the body hides the lower edge of the sheet above, and this sheet
    // lies over the body.
    Page(P, QRectF(S * 0.28, S * 0.62, S * 0.44, S * 0.30), S / 16);
}

void DrawCancel(QPainter& P, qreal S)
{
    P.setPen(QPen(QColor(0xC0, 0x20, 0x20), S * 0.14, Qt::SolidLine, Qt::RoundCap));
    P.drawLine(QPointF(S * 0.24, S * 0.24), QPointF(S * 0.76, S * 0.76));
    P.drawLine(QPointF(S * 0.76, S * 0.24), QPointF(S * 0.24, S * 0.76));
}

void DrawExit(QPainter& P, qreal S)
{
    P.setPen(QPen(Ink, S / 14));
    P.setBrush(QColor(0xB0, 0x80, 0x50));
    P.drawRect(QRectF(S * 0.14, S * 0.08, S * 0.40, S * 0.84));
    P.setPen(QPen(QColor(0x20, 0x90, 0x30), S / 9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The shaft and both barbs end in the same point, where the round caps merge into one tip.
    P.drawLine(QPointF(S * 0.50, S * 0.50), QPointF(S * 0.90, S * 0.50));
    P.drawLine(QPointF(S * 0.76, S * 0.36), QPointF(S * 0.90, S * 0.50));
    P.drawLine(QPointF(S * 0.76, S * 0.64), QPointF(S * 0.90, S * 0.50));
}

} // namespace

QIcon DirectoryButtonIcon() { return ThemedOrDrawn("folder-open", DrawFolder); }
QIcon FileButtonIcon() { return ThemedOrDrawn("document-open", DrawFiles); }
QIcon PreviewIcon() { return ThemedOrDrawn("document-print-preview", DrawPreview); }
QIcon PortraitIcon() { return DrawnChoice(DrawPortrait); }
QIcon LandscapeIcon() { return DrawnChoice(DrawLandscape); }
QIcon MarginsIcon() { return ThemedOrDrawn("document-page-setup", DrawMargins); }
QIcon DistanceIcon() { return Drawn(DrawDistance); }
QIcon CaptionFontIcon() { return ThemedOrDrawn("preferences-desktop-font", DrawFont); }
QIcon AboutIcon() { return ThemedOrDrawn("help-about", DrawAbout); }
QIcon PrintIcon() { return ThemedOrDrawn("document-print", DrawPrinter); }
QIcon CancelJobIcon() { return ThemedOrDrawn("process-stop", DrawCancel); }
QIcon ExitIcon() { return ThemedOrDrawn("application-exit", DrawExit); }

QIcon MosaikorIcon() { return QIcon(QStringLiteral(":/mosaikor/mosaikor.svg")); }
