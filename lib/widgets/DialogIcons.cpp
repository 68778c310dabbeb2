/*
 * Each picture is asked of the desktop's icon theme first and painted here only when the theme has
 * no such icon. The painters give their coordinates as fractions of the requested size, so one
 * routine serves any size. Message pictures leave as a single pixmap, button glyphs as an icon
 * holding several sizes. Pixmaps need a running QGuiApplication, so nothing here may be called
 * before one exists.
 */
#include "lib/widgets/DialogIcons.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

namespace {

QPixmap NewPixmap(int Size)
{
    // A new pixmap has undefined contents; without the fill, the area around the drawn shape would
    // show garbage.
    QPixmap pixmap(Size, Size);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// A coloured disc or triangle with a white sign, in the manner of the usual message icons.
QPixmap DrawMessageIcon(TMsgDlgType Type, int Size)
{
    QPixmap pixmap = NewPixmap(Size);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = Size;
    QFont font = painter.font();
    font.setBold(true);
    // A pixel size, unlike a point size, keeps the sign in proportion to the picture at any screen
    // resolution: 20 pixels at size 32.
    font.setPixelSize(qRound(s * 0.62));
    painter.setFont(font);

    QString sign;
    if (Type == mtWarning) {
        QPolygonF triangle;
        triangle << QPointF(s / 2, s * 0.06) << QPointF(s * 0.97, s * 0.92)
                 << QPointF(s * 0.03, s * 0.92);
        painter.setPen(QPen(QColor(0x80, 0x60, 0x00), s / 32));
        painter.setBrush(QColor(0xF5, 0xC2, 0x11));
        painter.drawPolygon(triangle);
        painter.setPen(Qt::black);
        // The text box is centred at 0.57 of the height, below the middle, because the triangle is
        // too narrow further up.
        painter.drawText(QRectF(0, s * 0.22, s, s * 0.7), Qt::AlignCenter, QStringLiteral("!"));
        return pixmap;
    }
    QColor fill;
    switch (Type) {
    case mtError:
        fill = QColor(0xD0, 0x20, 0x20);
        sign = QStringLiteral("\u00D7");
        break;
    case mtInformation:
        fill = QColor(0x20, 0x60, 0xC0);
        sign = QStringLiteral("i");
        break;
    // Only mtConfirmation arrives here: MessageIconPixmap has already returned for types without a
    // theme name.
    default:
        fill = QColor(0x30, 0x80, 0x30);
        sign = QStringLiteral("?");
        break;
    }
    painter.setPen(QPen(fill.darker(140), s / 32));
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(s * 0.04, s * 0.04, s * 0.92, s * 0.92));
    painter.setPen(Qt::white);
    // The multiplication sign gets a larger font, 26 instead of 20 pixels at size 32. The painter
    // holds its own copy of the font, so the change needs the setFont below.
    if (Type == mtError)
        font.setPixelSize(qRound(s * 0.8));
    painter.setFont(font);
    painter.drawText(QRectF(0, 0, s, s), Qt::AlignCenter, sign);
    return pixmap;
}

QPixmap DrawTick(int Size)
{
    QPixmap pixmap = NewPixmap(Size);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = Size;
    QPainterPath path;
    path.moveTo(s * 0.15, s * 0.55);
    path.lineTo(s * 0.42, s * 0.80);
    path.lineTo(s * 0.87, s * 0.22);
    painter.setPen(
        QPen(QColor(0x20, 0x90, 0x30), s * 0.16, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
    return pixmap;
}

QPixmap DrawCross(int Size)
{
    QPixmap pixmap = NewPixmap(Size);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = Size;
    // The round caps reach half a pen width, 0.08 of the size, past the end points, so the cross
    // spans 0.14 to 0.86 and is not clipped.
    painter.setPen(QPen(QColor(0xC0, 0x20, 0x20), s * 0.16, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(s * 0.22, s * 0.22), QPointF(s * 0.78, s * 0.78));
    painter.drawLine(QPointF(s * 0.78, s * 0.22), QPointF(s * 0.22, s * 0.78));
    return pixmap;
}

QIcon DrawnIcon(QPixmap (*Draw)(int))
{
    QIcon icon;
    // QIcon scales a pixmap down but not up, so the largest size drawn here is also the largest
    // the icon delivers.
    for (int size : { 16, 22, 32 })
        icon.addPixmap(Draw(size));
    return icon;
}

const char* ThemeName(TMsgDlgType Type)
{
    switch (Type) {
    case mtWarning:
        return "dialog-warning";
    case mtError:
        return "dialog-error";
    case mtInformation:
        return "dialog-information";
    case mtConfirmation:
        return "dialog-question";
    default:
        return nullptr;
    }
}

} // namespace

QPixmap MessageIconPixmap(TMsgDlgType Type, int Size)
{
    const char* name = ThemeName(Type);
    if (!name)
        return QPixmap();
    const QIcon themed = QIcon::fromTheme(QString::fromLatin1(name));
    if (!themed.isNull())
        return themed.pixmap(Size, Size);
    return DrawMessageIcon(Type, Size);
}

QIcon OkButtonIcon()
{
    const QIcon themed = QIcon::fromTheme(QStringLiteral("dialog-ok"));
    return themed.isNull() ? DrawnIcon(DrawTick) : themed;
}

QIcon CancelButtonIcon()
{
    const QIcon themed = QIcon::fromTheme(QStringLiteral("dialog-cancel"));
    return themed.isNull() ? DrawnIcon(DrawCross) : themed;
}
