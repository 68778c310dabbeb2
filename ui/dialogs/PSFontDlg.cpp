/*
 * Lets the user edit a font's family, style, point size and colour in a modal dialog that can be
 * run repeatedly. Execute copies the caller's font into PSFont and loads the controls from it.
 * Size and colour changes go into PSFont as they happen, whereas family and style are read from
 * the controls after OK. The caller's font is overwritten only then, so cancelling drops every
 * edit. The colour swatch is painted into BitMap and handed to the colour button as its icon.
 */
#include "ui/dialogs/PSFontDlg.h"

#include "lib/NumberTexts.h"
#include "lib/widgets/DialogPlacement.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColor>
#include <QColorDialog>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <optional>

QColor ColorFromColorRef(std::uint32_t ColorRef)
{
    // For example 0x00FF8000 gives red 0x00, green 0x80 and blue 0xFF, that is QColor(0, 128,
    // 255).
    return QColor(static_cast<int>(ColorRef & 0xFF), static_cast<int>((ColorRef >> 8) & 0xFF),
        static_cast<int>((ColorRef >> 16) & 0xFF));
}

std::uint32_t ColorRefFromColor(const QColor& Color)
{
    // The components are taken from the RGB form, whatever colour model the argument uses. Alpha
    // is dropped and the high byte stays 0: (0, 128, 255) becomes 0x00FF8000.
    const QColor rgb = Color.toRgb();
    return static_cast<std::uint32_t>(rgb.red()) | (static_cast<std::uint32_t>(rgb.green()) << 8)
        | (static_cast<std::uint32_t>(rgb.blue()) << 16);
}

TPSFontDialog::TPSFontDialog(QWidget* Parent)
    : QDialog(Parent)
{
    setObjectName(QStringLiteral("PSFontDialog"));
    setWindowTitle(QStringLiteral("Postscript Schriftart"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(315, 167);

    FontRG = new QGroupBox(QStringLiteral("Schriftart"), this);
    FontRG->setObjectName(QStringLiteral("FontRG"));
    FontRG->setGeometry(10, 10, 121, 116);
    FFontGroup = new QButtonGroup(this);
    // The button id equals the index into PSFontTable and FontItems. FontIndex returns this id and
    // Execute stores it as PSFontTyp, so the three orders must stay the same.
    for (int i = 0; i < 4; ++i) {
        auto* item = new QRadioButton(
            QString::fromLatin1(PSFontTable[static_cast<std::size_t>(i)].PSName[0]), FontRG);
        item->setGeometry(8, 18 + i * 23, 105, 19);
        FFontGroup->addButton(item, i);
        FontItems[static_cast<std::size_t>(i)] = item;
    }

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(135, 15, 171, 111);
    // An outer lowered and an inner raised bevel: an etched frame.
    Panel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Panel1->setLineWidth(1);

    BoldCB = new QCheckBox(QStringLiteral("fett"), Panel1);
    BoldCB->setObjectName(QStringLiteral("BoldCB"));
    BoldCB->setGeometry(15, 15, 51, 17);
    ItalCB = new QCheckBox(QStringLiteral("kursiv"), Panel1);
    ItalCB->setObjectName(QStringLiteral("ItalCB"));
    ItalCB->setGeometry(80, 15, 66, 17);

    Label1 = new QLabel(QStringLiteral("Größe:"), Panel1);
    Label1->setGeometry(12, 50, 33, 13);
    SizeCB = new QComboBox(Panel1);
    SizeCB->setObjectName(QStringLiteral("SizeCB"));
    SizeCB->setEditable(true);
    // Typed sizes are not added to the list.
    SizeCB->setInsertPolicy(QComboBox::NoInsert);
    // No completion from the list: typing "1" means 1, not 10.
    SizeCB->setCompleter(nullptr);
    SizeCB->addItems({ QStringLiteral("6"), QStringLiteral("8"), QStringLiteral("10"),
        QStringLiteral("12"), QStringLiteral("14"), QStringLiteral("18"), QStringLiteral("24"),
        QStringLiteral("36"), QStringLiteral("48"), QStringLiteral("60"), QStringLiteral("72"),
        QStringLiteral("96"), QStringLiteral("120") });
    SizeCB->setGeometry(75, 45, 61, 21);
    // Filling the empty list makes its first entry current, so the start size is set afterwards.
    // The change signal is connected only further down, so this text does not reach SizeCBChange.
    SizeCB->setEditText(QStringLiteral("10"));
    Label1->setBuddy(SizeCB);
    Label3 = new QLabel(QStringLiteral("pt"), Panel1);
    Label3->setGeometry(144, 50, 10, 13);

    Label2 = new QLabel(QStringLiteral("Farbe:"), Panel1);
    Label2->setGeometry(14, 83, 32, 13);
    ColorBtn = new QToolButton(Panel1);
    ColorBtn->setObjectName(QStringLiteral("ColorBtn"));
    ColorBtn->setGeometry(70, 75, 86, 26);
    // The button takes no keyboard focus and is therefore left out of the tab order below.
    ColorBtn->setFocusPolicy(Qt::NoFocus);
    ColorBtn->setIconSize(QSize(76, 16));
    ColorBtn->setToolButtonStyle(Qt::ToolButtonIconOnly);

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setGeometry(144, 135, 75, 25);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Abbrechen"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setGeometry(229, 135, 75, 25);
    // With the focus on it, Enter presses "Abbrechen", not the default "OK".
    CancelBtn->setAutoDefault(true);

    FarbDialog = new QColorDialog(this);
    FarbDialog->setObjectName(QStringLiteral("FarbDialog"));

    // The visual order: the font family, then the panel from top left, then the buttons.
    QWidget::setTabOrder(FontItems[3], BoldCB);
    QWidget::setTabOrder(BoldCB, ItalCB);
    QWidget::setTabOrder(ItalCB, SizeCB);
    QWidget::setTabOrder(SizeCB, OKBtn);
    QWidget::setTabOrder(OKBtn, CancelBtn);

    // Set before the size signal is connected; SizeCBChange also accepts an empty handler and then
    // stays silent.
    BeepHandler = [] { QApplication::beep(); };

    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ColorBtn, &QToolButton::clicked, this, [this] { ColorBtnClick(); });
    connect(SizeCB, &QComboBox::editTextChanged, this,
        [this](const QString& Text) { SizeCBChange(Text); });

    FormCreate();
}

void TPSFontDialog::FormCreate()
{
    if (BitMap.isNull())
        BitMap = QImage(76, 16, QImage::Format_ARGB32);
    // The pixels of a new QImage are undefined until they are filled.
    BitMap.fill(Qt::transparent);
}

int TPSFontDialog::FontIndex() const { return FFontGroup->checkedId(); }

void TPSFontDialog::PaintColorGlyph(int Width, int Height, std::uint32_t Colour)
{
    if (BitMap.width() != Width || BitMap.height() != Height) {
        BitMap = QImage(Width, Height, QImage::Format_ARGB32);
        BitMap.fill(Qt::transparent);
    }
    QPainter painter(&BitMap);
    // Rectangles as the Windows canvas has them: right and bottom edges excluded.
    painter.fillRect(QRect(0, 0, Width - 1, Height - 1), Qt::white);
    // For 76 x 16 the white covers columns 0 to 74, the black 2 to 72 and the colour 3 to 71. That
    // leaves two white pixels and one black pixel on each side, while the last column and row stay
    // transparent.
    painter.fillRect(QRect(2, 2, Width - 5, Height - 5), Qt::black);
    painter.fillRect(QRect(3, 3, Width - 7, Height - 7), ColorFromColorRef(Colour));
}

// The icon gets a copy of the image, so this must be called again after each repainting of BitMap.
void TPSFontDialog::ShowGlyph() { ColorBtn->setIcon(QIcon(QPixmap::fromImage(BitMap))); }

bool TPSFontDialog::Execute(QPoint APos, TPSFont& APSFont)
{
    PlaceFormAtPoint(this, APos);
    // All edits go to this copy. It must be filled before the controls are loaded, since setting
    // the size text can already call SizeCBChange, which writes to it.
    PSFont = APSFont;

    const int lastItem = static_cast<int>(FontItems.size()) - 1;
    // A family number beyond the table selects the last item: 7 becomes 3. One button is thus
    // always checked, and FontIndex gives a valid index further down.
    FontItems[static_cast<std::size_t>(std::min<int>(PSFont.PSFontTyp, lastItem))]->setChecked(
        true);

    switch (PSFont.PSStyle) {
    case 0:
    case 1:
    case 2:
    case 3:
        // Bit 2 stands for bold and bit 1 for italic, so style 3 checks both boxes and style 2
        // only bold.
        BoldCB->setChecked((PSFont.PSStyle & 2) != 0);
        ItalCB->setChecked((PSFont.PSStyle & 1) != 0);
        break;
    default:
        // Keep the boxes as the last call left them.
        break;
    }

    SizeCB->setEditText(QString::number(PSFont.PSSize));
    PaintColorGlyph(76, 16, PSFont.PSColor);
    ShowGlyph();
    FontItems[static_cast<std::size_t>(FontIndex())]->setFocus();

    if (exec() != QDialog::Accepted)
        return false;
    // Size and colour are already in PSFont at this point; only family and style are still to be
    // collected. Bold without italic gives 2 * 1 + 0 = 2, the reverse of the split above.
    PSFont.PSFontTyp = static_cast<std::uint16_t>(FontIndex());
    PSFont.PSStyle = static_cast<std::uint16_t>(
        2 * (BoldCB->isChecked() ? 1 : 0) + (ItalCB->isChecked() ? 1 : 0));
    APSFont = PSFont;
    return true;
}

// Runs at every change of the text, typed, picked from the list or set by code, so PSSize follows
// the edit without waiting for OK.
void TPSFontDialog::SizeCBChange(const QString& Text)
{
    const std::optional<int> size = StandardStrToInt(Text);
    if (size) {
        // Only the low 16 bits are kept, so 65546 would be stored as 10.
        PSFont.PSSize = static_cast<std::uint16_t>(static_cast<unsigned>(*size) & 0xFFFFu);
        return;
    }
    if (BeepHandler)
        BeepHandler();
    // PSSize still holds the last accepted number. Putting it back triggers this method again, but
    // that text converts, so the nested call stores the same size and ends without a beep.
    const QString last = QString::number(PSFont.PSSize);
    SizeCB->setEditText(last);
}

void TPSFontDialog::ColorBtnClick()
{
    FarbDialog->setCurrentColor(ColorFromColorRef(PSFont.PSColor));
    if (FarbDialog->exec() != QDialog::Accepted)
        return;
    // Reached only after the colour dialog was accepted. The new colour shows in the swatch at
    // once, but gets to the caller only when the font dialog is closed with OK as well.
    PSFont.PSColor = ColorRefFromColor(FarbDialog->selectedColor());
    PaintColorGlyph(76, 16, PSFont.PSColor);
    ShowGlyph();
}
