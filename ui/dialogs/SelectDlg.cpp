/*
 * Asks a question with a variable set of answer buttons and returns the choice as one number.
 * Execute measures the message, has ComputeSelectLayout turn the measurements into rectangles,
 * applies these to the widgets and lets MakeButtons create the buttons for this call. During the
 * modal loop a clicked button stores its tag in Selection, from which Execute builds the result
 * before it frees the buttons. The label, icon and check box are kept between calls, so each call
 * sets their state again.
 */
#include "ui/dialogs/SelectDlg.h"

#include "lib/GgtDummy.h"
#include "lib/widgets/DialogPlacement.h"
#include "lib/widgets/MosaikorApplication.h"
#include "ui/dialogs/MessageDialogs.h"

#include <QCheckBox>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

// The design of the form in pixels at 96 dpi.
constexpr int DesignClientWidth = 385;
// The form has this size only until the first Execute, which replaces it with the computed one.
constexpr int DesignClientHeight = 145;
// This and the option's height are used as plain pixels at every resolution; ComputeSelectLayout
// does not scale them.
constexpr int LabelTop = 10;
constexpr int OptionHeight = 26;
constexpr int LabelFontPoints = 8;

const QString CrLf = QStringLiteral("\r\n");

// At 96 dpi the value is unchanged; at 120 dpi a button width of 105 becomes 131.
int ScaleToDpi(int Value, int Dpi) { return MulDiv(Value, Dpi, 96); }

} // namespace

// The product is formed in 64 bits so that it cannot overflow before the division. Sign and
// magnitude are handled apart, because adding half the divisor rounds away from zero only for
// positive numbers: MulDiv(-5, 1, 2) computes (5 + 1) / 2 = 3 and returns -3.
int MulDiv(int A, int B, int C)
{
    if (C == 0)
        return -1;
    const long long product = static_cast<long long>(A) * B;
    const bool negative = (product < 0) != (C < 0);
    const long long magnitude = std::llabs(product);
    const long long divisor = std::llabs(static_cast<long long>(C));
    const long long quotient = (magnitude + divisor / 2) / divisor;
    return static_cast<int>(negative ? -quotient : quotient);
}

// An empty text counts as one line, and a CR LF at the very end adds an empty one. A lone line
// feed is not counted.
int LineCount(const QString& Text) { return 1 + static_cast<int>(Text.count(CrLf)); }

int MaxLineWidth(const QString& Text, const QFontMetrics& Metrics)
{
    int widest = 0;
    for (const QString& line : Text.split(CrLf))
        widest = std::max(widest, Metrics.horizontalAdvance(line));
    return widest;
}

// Works downwards: first the width and the label, then the optional check box, then rows of three
// buttons, with y as the top of the next part. The numbers in the comments below are for 96 dpi, a
// font height of 11 and the default button width.
TSelectLayout ComputeSelectLayout(int TextWidth, bool Bold, int Lines, int FontHeight, int Dpi,
    int ButtonWidth, int AnswerCount, bool HasOption)
{
    TSelectLayout layout;
    const int bw = ScaleToDpi(ButtonWidth == 0 ? 105 : ButtonWidth, Dpi);
    // The least width holds three buttons beside each other: 70 + 3 * 105 = 385.
    int w = ScaleToDpi(70, Dpi) + 3 * bw;
    const int l = ScaleToDpi(50, Dpi);
    const int m = ScaleToDpi(10, Dpi);

    // The caller measures the text in a regular face, so a bold message gets a quarter more: 200
    // becomes 250.
    int tw = TextWidth;
    if (Bold)
        tw = MulDiv(tw, 5, 4);
    const int labelHeight = Lines * MulDiv(FontHeight, 12, 10);
    // Either the label stretches to the form or the form to the label. With 385 - 50 - 10 = 325
    // pixels free, a text of 200 gets a label of 325, while one of 400 widens the form to 460.
    if (w - l - m > tw)
        tw = w - l - m;
    else
        w = tw + l + m;
    layout.Label = QRect(l, LabelTop, tw, labelHeight);

    int y = LabelTop + labelHeight + 15;
    const int bh = MulDiv(FontHeight, 24, 10);
    layout.ClientWidth = w;

    layout.OptionShown = HasOption;
    // The box starts 5 pixels above y and y moves on by its full height, which leaves a gap of 5
    // pixels between the box and the first buttons.
    if (HasOption) {
        layout.Option = QRect(l, y - 5, w - l - 10, OptionHeight);
        y += OptionHeight;
    }

    // The extra one is the cancel button, so there is a button even without answers. Taking n - 1
    // leaves one to three buttons for the last row: n = 3 gives no full row and a last row of 3, n
    // = 4 one full row and a last row of 1.
    const int n = std::max(0, AnswerCount) + 1;
    const int rows = (n - 1) / 3;
    const int lastRow = n - 3 * rows;
    // Left edge of a full row, counted back from the right: 385 - 330 - 5 = 50, so the third
    // button ends at 375.
    const int x0 = layout.ClientWidth - 3 * (bw + 5) - 5;
    const int rowStep = MulDiv(bh, 30, 26);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < 3; ++c)
            layout.Buttons.emplace_back(x0 + c * (bw + 5), y, bw, bh);
        y += rowStep;
    }
    // The last row is flush right.
    for (int c = 0; c < lastRow; ++c)
        layout.Buttons.emplace_back(x0 + (3 - lastRow + c) * (bw + 5), y, bw, bh);
    layout.ClientHeight = y + rowStep + 5;
    return layout;
}

TSelectDialog::TSelectDialog(QWidget* Parent)
    : QDialog(Parent)
{
    setObjectName(QStringLiteral("SelectDialog"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(DesignClientWidth, DesignClientHeight);

    cbOption = new QCheckBox(this);
    cbOption->setObjectName(QStringLiteral("cbOption"));
    cbOption->setGeometry(50, 50, 97, 26);

    lbCaption = new QLabel(this);
    lbCaption->setObjectName(QStringLiteral("lbCaption"));
    lbCaption->setWordWrap(true);
    // Keeps a message that contains markup characters from being read as rich text.
    lbCaption->setTextFormat(Qt::PlainText);
    lbCaption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbCaption->move(50, LabelTop);

    imgIcon = new QLabel(this);
    imgIcon->setObjectName(QStringLiteral("imgIcon"));
    imgIcon->setGeometry(5, 15, 32, 32);

    // The array index is the numeric value of the dialog type, which Execute relies on when it
    // picks the icon.
    for (int i = 0; i < 4; ++i)
        ilIcons[static_cast<std::size_t>(i)] = MessageIconPixmap(static_cast<TMsgDlgType>(i), 32);

    TranslateFormTexts(this, QStringLiteral("dialogs"));
}

int TSelectDialog::Execute(QPoint APos, const QString& ATitle, const QString& ACaption,
    TMsgDlgType DlgType, TFontStyles ACaptionFormat, const QStringList& AButtons,
    const QString& AOption, int ButtonWidth, int PreSelection, const QString& DefaultButton)
{
    PlaceFormAtPoint(this, APos);
    setWindowTitle(ATitle);

    // The resolution of the monitor the dialog lands on; with Qt's high-DPI scaling this is
    // 96 unless the desktop asks for larger fonts.
    const QScreen* target = QGuiApplication::screenAt(APos);
    if (!target)
        target = screen();
    const int dpi = target ? qRound(target->logicalDotsPerInchY()) : 96;

    QFont labelFont(DialogFontFamily());
    labelFont.setPointSize(LabelFontPoints);
    const int fontHeight = MulDiv(LabelFontPoints, dpi, 72);
    // Measured in the dialog's own font, not in the label's; ComputeSelectLayout makes the
    // allowance for bold.
    const int textWidth = MaxLineWidth(ACaption, QFontMetrics(font()));
    labelFont.setBold((ACaptionFormat & fsBold) != 0);
    labelFont.setItalic((ACaptionFormat & fsItalic) != 0);
    labelFont.setUnderline((ACaptionFormat & fsUnderline) != 0);
    labelFont.setStrikeOut((ACaptionFormat & fsStrikeOut) != 0);
    lbCaption->setFont(labelFont);

    const TSelectLayout layout =
        ComputeSelectLayout(textWidth, (ACaptionFormat & fsBold) != 0, LineCount(ACaption),
            fontHeight, dpi, ButtonWidth, static_cast<int>(AButtons.size()), !AOption.isEmpty());
    lbCaption->setGeometry(layout.Label);
    QString lines = ACaption;
    lines.replace(CrLf, QStringLiteral("\n"));
    lbCaption->setText(lines);

    // Cleared also when the box stays hidden, since a tick left from an earlier call would add 256
    // to the result.
    cbOption->setChecked(false);
    if (layout.OptionShown) {
        cbOption->setGeometry(layout.Option);
        cbOption->setText(AOption);
        // A negative PreSelection must be ruled out first: -1 has all bits set, bit 8 included.
        cbOption->setChecked(PreSelection > 0 && (PreSelection & 256) != 0);
        cbOption->show();
    } else {
        cbOption->hide();
    }

    if (DlgType >= mtWarning && DlgType <= mtConfirmation) {
        imgIcon->setPixmap(ilIcons[static_cast<std::size_t>(DlgType)]);
        imgIcon->show();
    } else {
        imgIcon->hide();
    }

    // Must follow the showing or hiding of the check box, which decides where the tab order
    // starts.
    MakeButtons(layout, AButtons, DefaultButton);
    setFixedSize(layout.ClientWidth, layout.ClientHeight);
    // Placed with the design size; the grown dialog must not stick out of the work area.
    if (APos.x() >= 0 && APos.y() >= 0)
        FitFormIntoWorkArea(this);

    // Escape and the close box run no button handler, so this value is what they return.
    Selection = -1;

    // 258, for instance, ticks the box and focuses button 2. A number beyond the cancel button
    // falls back to the cancel button, and 0 skips the masking and means the first button.
    int focus = PreSelection;
    if (focus > 0) {
        focus &= 0xFF;
        if (focus > AButtons.size())
            focus = -1;
    }
    // Set after MakeButtons, which clears it; showEvent applies it once exec shows the dialog.
    FFirstFocus = focus < 0 ? Buttons.back() : Buttons[static_cast<std::size_t>(focus)];

    exec();

    int result = Selection;
    // Answer 2 with the box ticked gives 258; a cancelled dialog stays at -1 even with a tick.
    if (result >= 0 && cbOption->isChecked())
        result += 256;
    FreeButtons();
    return result;
}

// Expects one rectangle for each answer plus a last one for cancel, as ComputeSelectLayout
// delivers them.
void TSelectDialog::MakeButtons(
    const TSelectLayout& Layout, const QStringList& AButtons, const QString& DefaultButton)
{
    FreeButtons();
    const int n = static_cast<int>(Layout.Buttons.size());
    // Asks for isHidden because the dialog is not on screen yet, and until then isVisible is false
    // for a shown child too.
    QWidget* previous = cbOption->isHidden() ? nullptr : cbOption;
    for (int i = 0; i < n; ++i) {
        const bool isCancel = i == n - 1;
        QString caption;
        if (!isCancel)
            caption = AButtons[i];
        else if (!DefaultButton.isEmpty())
            caption = DefaultButton;
        else
            caption = TranslateDomainText(QStringLiteral("dialogs"), QStringLiteral("Abbrechen"));
        auto* button = new QPushButton(caption, this);
        button->setObjectName(QStringLiteral("Button%1").arg(i));
        button->setGeometry(Layout.Buttons[static_cast<std::size_t>(i)]);
        button->setFocusPolicy(Qt::StrongFocus);
        button->setAutoDefault(true);
        const int tag = isCancel ? -1 : i;
        // The tag is captured by value for each button and stored before the dialog closes, so
        // that Execute finds it when exec returns.
        connect(button, &QPushButton::clicked, this, [this, tag] {
            Selection = tag;
            if (tag < 0)
                reject();
            else
                accept();
        });
        button->show();
        if (previous)
            setTabOrder(previous, button);
        previous = button;
        Buttons.push_back(button);
    }
}

// Runs before new buttons are made and after the dialog has closed; with no buttons it does
// nothing. FFirstFocus points at one of the deleted buttons and must go with them, as showEvent
// tests it.
void TSelectDialog::FreeButtons()
{
    for (QPushButton* button : Buttons)
        delete button;
    Buttons.clear();
    FFirstFocus = nullptr;
}

void TSelectDialog::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    if (FFirstFocus)
        FFirstFocus->setFocus(Qt::OtherFocusReason);
}

void TSelectDialog::keyPressEvent(QKeyEvent* Event)
{
    const bool enter = Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter;
    // The Enter key of the number pad carries the keypad modifier, so that one is let through.
    // Other keys, Escape among them, and Enter with a modifier such as Ctrl keep QDialog's
    // handling.
    if (!enter || Event->modifiers() & ~Qt::KeypadModifier) {
        QDialog::keyPressEvent(Event);
        return;
    }
    QWidget* focus = focusWidget();
    for (QPushButton* button : Buttons) {
        if (button == focus) {
            button->click();
            return;
        }
    }
    // Ends the key here, since QDialog would click its default button on Enter.
    Event->accept();
}

int ShowSelectDialog(const QString& ATitle, const QString& ACaption, TMsgDlgType DlgType,
    TFontStyles ACaptionFormat, const QStringList& AButtons, const QString& AOption,
    int ButtonWidth, int PreSelection, const QString& DefaultButton)
{
    // The dialog has no parent to delete it, so the pointer does so once Execute has returned the
    // result.
    auto dialog = std::make_unique<TSelectDialog>();
    return dialog->Execute(DefaultDialogPos(), ATitle, ACaption, DlgType, ACaptionFormat, AButtons,
        AOption, ButtonWidth, PreSelection, DefaultButton);
}
