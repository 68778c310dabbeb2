/*
 * Shows modal information and error messages with an icon, plain text and one button. The
 * InfoDialog and ErrorDialog overloads differ only in the title, type and position they pass to
 * MessageDialog, which builds a form, runs it and frees it. The form computes its geometry by hand
 * from font metrics instead of using a Qt layout. It is laid out first and placed second, because
 * placing needs the final size.
 */
#include "ui/dialogs/MessageDialogs.h"

#include "lib/widgets/DialogPlacement.h"
#include "lib/widgets/MosaikorApplication.h"
#include "lib/widgets/TextInk.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace {

// Layout of the form in pixels at 96 dpi.
constexpr int Margin = 12;
constexpr int IconSize = 32;
constexpr int Spacing = 12;
constexpr int ButtonWidth = 75;
constexpr int ButtonHeight = 25;

// Turns CR LF into LF, so that the measuring in LayOut and the label work on the same line breaks.
QString LinesOf(const QString& Text)
{
    QString lines = Text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return lines;
}

// The screen of the active window, where a centred message belongs; else the primary one.
QScreen* ActiveScreen()
{
    // No window is active while the program is in the background, hence the fallback. The primary
    // screen can be null as well, so both callers test the result.
    if (QWidget* active = QApplication::activeWindow())
        if (QScreen* screen = active->screen())
            return screen;
    return QGuiApplication::primaryScreen();
}

} // namespace

QString MessageTypeCaption(TMsgDlgType Type)
{
    switch (Type) {
    case mtWarning:
        return QStringLiteral("Warnung");
    case mtError:
        return QStringLiteral("Fehler");
    case mtInformation:
        return QStringLiteral("Informationen");
    case mtConfirmation:
        return QStringLiteral("Bestätigen");
    default:
        return ApplicationTitle();
    }
}

TMessageForm::TMessageForm(
    const QString& Title, const QString& Text, TMsgDlgType Type, QPoint Position)
{
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowTitle(Title.isEmpty() ? MessageTypeCaption(Type) : Title);
    // Has to come before Place, which reads the width and height that LayOut fixes at its end.
    LayOut(Title, Text, Type);
    Place(Position);
}

void TMessageForm::LayOut(const QString& Title, const QString& Text, TMsgDlgType Type)
{
    Image = new QLabel(this);
    Image->setObjectName(QStringLiteral("Image"));
    const QPixmap icon = MessageIconPixmap(Type, IconSize);
    Image->setPixmap(icon);
    Image->setGeometry(Margin, Margin, IconSize, IconSize);
    const bool hasIcon = !icon.isNull();
    Image->setVisible(hasIcon);

    Message = new QLabel(this);
    Message->setObjectName(QStringLiteral("Message"));
    Message->setTextFormat(Qt::PlainText);
    // Drawn as plain text, not through a text document: a document clips the strokes that
    // stand above its first line (the dots of an "Ö"), whatever room the label has.
    Message->setWordWrap(true);
    const QString lines = LinesOf(Text);
    Message->setText(lines);

    // Long lines wrap at half the width of the screen, as the platform's message box does.
    const QScreen* screen = ActiveScreen();
    // Half of a 1920 pixel wide work area gives 960; an area narrower than 400 still gets 200, and
    // without a screen 480 is used.
    const int wrapWidth = screen ? std::max(200, screen->availableGeometry().width() / 2) : 480;
    // Measures with the form's font, which the label inherits. A label with a font of its own
    // would need its own metrics here.
    const QFontMetrics metrics(font());
    const QRect textRect = lines.isEmpty()
        ? QRect()
        : metrics.boundingRect(QRect(0, 0, wrapWidth, 0), Qt::TextWordWrap, lines);
    const QMargins overhang = InkOverhang(metrics, lines);
    Message->setContentsMargins(overhang);
    const int textHeight = textRect.height() + overhang.top() + overhang.bottom();
    // With an icon the text starts at 12 + 32 + 12 = 56, otherwise at the margin of 12.
    const int textLeft = hasIcon ? Margin + IconSize + Spacing : Margin;
    // A short text stands level with the middle of the icon.
    const int textTop = hasIcon ? Margin + std::max(0, (IconSize - textHeight) / 2) : Margin;
    // A text 16 pixels high gets the top 12 + (32 - 16) / 2 = 20; one higher than the icon starts
    // at 12. The 2 spare pixels in the width are counted in clientWidth too, so the right margin
    // stays whole.
    Message->setGeometry(textLeft, textTop, textRect.width() + 2, textHeight);

    // The lower of icon and text decides: for the 16 pixel text the icon ends at 44 and the text
    // at 36, so the button goes to 44 + 12 = 56 and the form becomes 56 + 25 + 12 = 93 high.
    const int contentBottom = std::max(hasIcon ? Margin + IconSize : Margin, textTop + textHeight);
    int clientWidth = std::max(textLeft + textRect.width() + 2 + Margin, ButtonWidth + 2 * Margin);
    if (!Title.isEmpty())
        clientWidth = std::max(clientWidth, metrics.horizontalAdvance(Title) + 50);
    const int buttonTop = contentBottom + Spacing;

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OK"));
    OKButton->setDefault(true);
    OKButton->setGeometry((clientWidth - ButtonWidth) / 2, buttonTop, ButtonWidth, ButtonHeight);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    OKButton->setFocus();

    setFixedSize(clientWidth, buttonTop + ButtonHeight + Margin);
}

void TMessageForm::Place(QPoint Position)
{
    // Both coordinates must be negative to centre the form. A point with only a negative x, as on
    // a monitor left of the primary one, still counts as a position.
    if (Position.x() < 0 && Position.y() < 0) {
        QScreen* screen = ActiveScreen();
        if (!screen)
            return;
        const QRect area = screen->availableGeometry();
        // Adding the area's origin keeps the form on its own monitor. In an area 1920 wide, a form
        // of 300 starts 810 pixels from the left edge.
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
        return;
    }
    int x = Position.x();
    int y = Position.y();
    FitIntoWorkArea(x, y, width(), height());
    move(x, y);
}

void MessageDialog(const QString& Title, const QString& Text, TMsgDlgType Type, QPoint Position)
{
    // The form has no parent to delete it; the unique_ptr frees it, also when exec is left by an
    // exception.
    std::unique_ptr<TMessageForm> form(new TMessageForm(Title, Text, Type, Position));
    form->exec();
}

void InfoDialog(const QString& Text)
{
    MessageDialog(QString(), Text, mtInformation, DefaultDialogPos());
}

void InfoDialog(QPoint Position, const QString& Title, const QString& Text)
{
    MessageDialog(Title, Text, mtInformation, Position);
}

void ErrorDialog(const QString& Text)
{
    MessageDialog(QString(), Text, mtError, DefaultDialogPos());
}

void ErrorDialog(const QString& Title, const QString& Text)
{
    MessageDialog(Title, Text, mtError, DefaultDialogPos());
}

void ErrorDialog(QPoint Position, const QString& Text)
{
    MessageDialog(QString(), Text, mtError, Position);
}

void ErrorDialog(QPoint Position, const QString& Title, const QString& Text)
{
    MessageDialog(Title, Text, mtError, Position);
}
