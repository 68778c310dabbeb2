/*
 * Lets the user edit page margins, and optionally a paper feed, in a fixed-size form laid out by
 * hand in pixels. The constructor builds every widget once; each call then fills the edits, sets
 * the height, runs the dialog modally and reads the edits back after OK. The Execute overloads
 * form a chain: the one for integer hundredths converts to centimetres and calls the one for
 * margins alone, which calls the full one with the feed row hidden. Since the widgets outlive a
 * call, the full Execute sets values, height, visibility and focus anew each time.
 */
#include "ui/dialogs/Randdlg.h"

#include "lib/GgtDummy.h"
#include "lib/widgets/DialogPlacement.h"
#include "lib/widgets/GlyphButtons.h"
#include "lib/widgets/NumberEd.h"
#include "lib/widgets/TextInk.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRect>

#include <algorithm>
#include <cmath>

namespace {

// The form as designed, in pixels at 96 dpi.
constexpr int DesignClientWidth = 316;
constexpr int DesignClientHeight = 171;
// Both heights are chosen to fit what stands above the buttons, which SetClientHeight puts 37
// pixels above the lower edge. At 165 they start at 128, just under the feed edit, which ends at
// 126; at 135 they start at 98, just under the group box, which ends at 96.
constexpr int HeightWithFeed = 165;
constexpr int HeightWithoutFeed = 135;
// The buttons are anchored to the lower right corner: their distance from the bottom edge.
constexpr int ButtonBottomDistance = DesignClientHeight - 134;

QLabel* MakeLabel(QWidget* Parent, const char* Name, const QString& Text, int Left, int Top,
    int Width, int Height)
{
    // The parent owns the label, and Left and Top count from that parent's corner, so the same
    // numbers mean different places in the group box and in the dialog.
    auto* label = new QLabel(Text, Parent);
    label->setObjectName(QLatin1String(Name));
    // The designed width is that of the text in the designed face; where the text needs more
    // in the face here ("cm"), the label grows to the right, as a label sized to its text does.
    const int textWidth = TextWidthWithInk(label->fontMetrics(), Text);
    label->setGeometry(Left, Top, std::max(Width, textWidth), Height);
    return label;
}

TFloatEdit* MakeEdit(QWidget* Parent, const char* Name, int Left, int Top)
{
    auto* edit = new TFloatEdit(Parent);
    edit->setObjectName(QLatin1String(Name));
    edit->setGeometry(Left, Top, 51, 21);
    edit->SetDigits(6);
    edit->SetStepMultiplier(1.0L);
    return edit;
}

// Hundredths of a centimetre to centimetres and back, the way back to the nearest integer
// with ties to even.
double FromHundredths(std::int32_t Value) { return static_cast<double>(Value) / 100.0; }

// Rounding rather than cutting off matters because centimetres are seldom exact in binary: 0.29 *
// 100 comes out slightly below 29 and would be cut to 28. A true tie goes to the even neighbour,
// so 0.125 gives 12 and 0.375 gives 38.
std::int32_t ToHundredths(double Value)
{
    return static_cast<std::int32_t>(std::nearbyint(Value * 100.0));
}

} // namespace

TRandDialog::TRandDialog(QWidget* Parent)
    : QDialog(Parent)
{
    setObjectName(QStringLiteral("RandDialog"));
    setWindowTitle(QStringLiteral("Papierränder"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(DesignClientWidth, DesignClientHeight);
    // Child widgets inherit this palette, so the labels are drawn in black whatever text colour
    // the desktop's own palette has.
    QPalette black = palette();
    black.setColor(QPalette::WindowText, Qt::black);
    setPalette(black);

    GroupBox1 = new QGroupBox(QStringLiteral("Ränder der Druckseite"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(5, 5, 306, 91);
    // The margin labels and edits are children of the group box, so their positions are relative
    // to it; moving the box moves them along.
    Label1 = MakeLabel(GroupBox1, "Label1", QStringLiteral("Oben:"), 15, 30, 30, 13);
    ObenEdit = MakeEdit(GroupBox1, "ObenEdit", 60, 25);
    Label8 = MakeLabel(GroupBox1, "Label8", QStringLiteral("cm"), 115, 30, 13, 13);
    Label2 = MakeLabel(GroupBox1, "Label2", QStringLiteral("Unten:"), 15, 65, 33, 13);
    UntenEdit = MakeEdit(GroupBox1, "UntenEdit", 60, 60);
    Label3 = MakeLabel(GroupBox1, "Label3", QStringLiteral("cm"), 115, 65, 13, 13);
    Label4 = MakeLabel(GroupBox1, "Label4", QStringLiteral("Links:"), 155, 30, 27, 13);
    LinksEdit = MakeEdit(GroupBox1, "LinksEdit", 210, 25);
    Label5 = MakeLabel(GroupBox1, "Label5", QStringLiteral("cm"), 265, 30, 13, 13);
    Label6 = MakeLabel(GroupBox1, "Label6", QStringLiteral("Rechts:"), 155, 65, 37, 13);
    RechtsEdit = MakeEdit(GroupBox1, "RechtsEdit", 210, 60);
    Label7 = MakeLabel(GroupBox1, "Label7", QStringLiteral("cm"), 265, 65, 13, 13);

    // The feed row belongs to the dialog itself, below the group box, so that Execute can hide its
    // three widgets without touching the margins.
    EinzugLabel = MakeLabel(this, "EinzugLabel", QStringLiteral("Papiereinzug:"), 5, 110, 65, 13);
    EinzugEdit = MakeEdit(this, "EinzugEdit", 90, 105);
    EinzugEinheit = MakeLabel(this, "EinzugEinheit", QStringLiteral("cm"), 145, 110, 13, 13);

    OKBtn = MakeOkGlyphButton(this, QRect(139, 134, 76, 31));
    CancelBtn = MakeCancelGlyphButton(this, QRect(225, 134, 86, 31));

    // Row by row, as the eye reads the form.
    setTabOrder(ObenEdit, LinksEdit);
    setTabOrder(LinksEdit, UntenEdit);
    setTabOrder(UntenEdit, RechtsEdit);
    setTabOrder(RechtsEdit, EinzugEdit);
    setTabOrder(EinzugEdit, OKBtn);
    setTabOrder(OKBtn, CancelBtn);
    ObenEdit->setFocus();

    TranslateFormTexts(this, QStringLiteral("dialogs"));
}

// The new button position is worked out from Height alone, not from the old position, so repeated
// calls in either direction do not add up an offset. The width and the buttons' horizontal
// positions stay as the constructor set them.
void TRandDialog::SetClientHeight(int Height)
{
    setFixedSize(width(), Height);
    for (QPushButton* button : { OKBtn, CancelBtn })
        button->move(button->x(), Height - ButtonBottomDistance);
}

bool TRandDialog::Execute(
    QPoint APos, const QString& ATitle, bool ShowEzg, TFRect& Rand, double& Einzug)
{
    PlaceFormAtPoint(this, APos);
    if (!ATitle.isEmpty())
        setWindowTitle(ATitle);
    ObenEdit->SetValue(Rand.Top);
    UntenEdit->SetValue(Rand.Bottom);
    LinksEdit->SetValue(Rand.Left);
    RechtsEdit->SetValue(Rand.Right);
    SetClientHeight(ShowEzg ? HeightWithFeed : HeightWithoutFeed);
    // The casts give the list one element type, since the edit and the labels are of different
    // classes.
    for (QWidget* feed : { static_cast<QWidget*>(EinzugEdit), static_cast<QWidget*>(EinzugLabel),
             static_cast<QWidget*>(EinzugEinheit) })
        feed->setVisible(ShowEzg);
    // The feed edit is filled even while hidden, because its value is read back on OK in either
    // case; otherwise a value from an earlier call would end up in Einzug.
    EinzugEdit->SetValue(Einzug);
    // The focus would otherwise stay where the previous call left it.
    ObenEdit->setFocus();
    if (exec() != QDialog::Accepted)
        return false;
    Rand.Top = ObenEdit->DoubleValue();
    Rand.Bottom = UntenEdit->DoubleValue();
    Rand.Left = LinksEdit->DoubleValue();
    Rand.Right = RechtsEdit->DoubleValue();
    Einzug = EinzugEdit->DoubleValue();
    return true;
}

bool TRandDialog::Execute(QPoint APos, const QString& ATitle, TFRect& Rand)
{
    // Stands in for the feed the full Execute insists on; what comes back in it is dropped.
    double einzug = 0.0;
    return Execute(APos, ATitle, false, Rand, einzug);
}

bool TRandDialog::Execute(QPoint APos, const QString& ATitle, TRect& Rand)
{
    // The full Execute writes its margins one by one, so it works on this copy, and Rand is
    // touched only after all the edits have been read. A margin of 254 is shown as 2.54 and, left
    // unedited, comes back as 254.
    TFRect margins;
    margins.Left = FromHundredths(Rand.Left);
    margins.Top = FromHundredths(Rand.Top);
    margins.Right = FromHundredths(Rand.Right);
    margins.Bottom = FromHundredths(Rand.Bottom);
    if (!Execute(APos, ATitle, margins))
        return false;
    Rand.Left = ToHundredths(margins.Left);
    Rand.Top = ToHundredths(margins.Top);
    Rand.Right = ToHundredths(margins.Right);
    Rand.Bottom = ToHundredths(margins.Bottom);
    return true;
}
