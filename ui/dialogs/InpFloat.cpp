/*
 * Asks the user for one floating-point number in a modal dialog and hands it back through a
 * reference. InputFloat takes the shared dialog or makes one, loads texts, format and bounds into
 * it, runs it and reads the edit only after acceptance. Closing goes through done, which asks
 * FormCloseQuery first, so a stored value outside the bounds keeps the dialog open. Once the
 * number is read, the instance is marked for deletion and the shared pointer emptied.
 */
#include "ui/dialogs/InpFloat.h"

#include "lib/GgtDummy.h"
#include "lib/NumberTexts.h"
#include "lib/widgets/DialogPlacement.h"
#include "lib/widgets/GlyphButtons.h"
#include "lib/widgets/NumberEd.h"
#include "ui/dialogs/MessageDialogs.h"

#include <QLabel>
#include <QPushButton>
#include <QRect>

#include <cstdint>

namespace {

// The form as designed, in pixels at 96 dpi.
constexpr int DesignClientWidth = 195;
constexpr int DesignClientHeight = 96;

const QString Domain = QStringLiteral("dialogs");

// The label keeps its top left corner and takes the size of its text.
void SetAutoSizedText(QLabel* Label, const QString& Text)
{
    Label->setText(Text);
    Label->adjustSize();
}

} // namespace

// A QPointer turns null by itself when the dialog is destroyed elsewhere, so the test in
// InputFloat does not meet a dangling pointer.
QPointer<TInputFloatDialog> InputFloatDialog;

TInputFloatDialog::TInputFloatDialog(QWidget* Parent)
    : QDialog(Parent)
{
    setObjectName(QStringLiteral("InputFloatDialog"));
    setWindowTitle(QStringLiteral("Dialog"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(DesignClientWidth, DesignClientHeight);

    DescLabel = new QLabel(QStringLiteral("DescLabel"), this);
    DescLabel->setObjectName(QStringLiteral("DescLabel"));
    DescLabel->setGeometry(10, 10, 48, 13);
    FloatEdit = new TFloatRangeEdit(this);
    FloatEdit->setObjectName(QStringLiteral("FloatEdit"));
    FloatEdit->setGeometry(10, 30, 96, 21);
    FloatEdit->SetDigits(5);
    FloatEdit->SetStepMultiplier(1.0L);
    FloatEdit->SetMaxValue(100.0L);
    FloatEdit->SetRangeCheck(false);
    UnitLabel = new QLabel(this);
    UnitLabel->setObjectName(QStringLiteral("UnitLabel"));
    UnitLabel->setGeometry(115, 33, 3, 13);

    OKBtn = MakeOkGlyphButton(this, QRect(10, 60, 71, 31));
    CancelBtn = MakeCancelGlyphButton(this, QRect(90, 60, 96, 31));

    setTabOrder(FloatEdit, OKBtn);
    setTabOrder(OKBtn, CancelBtn);
    FloatEdit->setFocus();

    TranslateFormTexts(this, Domain);
}

bool TInputFloatDialog::FormCloseQuery(int Result)
{
    // Cancel, Escape and the close box come with Rejected, so a value out of range does not stop
    // the user from leaving.
    if (Result != QDialog::Accepted)
        return true;
    if (FloatEdit->ValueInRange(FloatEdit->StoredValue()))
        return true;
    const QString bounds = RangeBoundsText(FloatEdit->MinValue(), FloatEdit->MaxValue(),
        FloatEdit->FloatFormat(), FloatEdit->Digits(), FloatEdit->Decimal());
    QString message =
        TranslateDomainText(Domain, QStringLiteral("Fehler: Bereichsüberschreitung (%s)"));
    // A translation has to keep the %s, or the bounds do not appear in the message.
    message.replace(QStringLiteral("%s"), bounds);
    const QPoint corner =
        FloatEdit->mapToGlobal(QPoint(0, 0)) + QPoint(FloatEdit->width(), FloatEdit->height());
    ErrorDialog(corner, message);
    return false;
}

// Accept and reject both end here. When QDialog::done is skipped, the dialog stays visible and the
// exec loop in InputFloat goes on.
void TInputFloatDialog::done(int Result)
{
    if (FormCloseQuery(Result))
        QDialog::done(Result);
}

bool InputFloat(QPoint APos, const QString& ATitle, const QString& ADesc, const QString& AUnit,
    const QString& ACancel, TNumFloatFormat AFormat, int ADigits, int ADecimal, double AMin,
    double AMax, double& AValue)
{
    if (!InputFloatDialog)
        InputFloatDialog = new TInputFloatDialog();
    TInputFloatDialog* dialog = InputFloatDialog;
    PlaceFormAtPoint(dialog, APos);
    dialog->setWindowTitle(ATitle);
    if (!ACancel.isEmpty())
        dialog->CancelBtn->setText(ACancel);
    SetAutoSizedText(dialog->DescLabel, ADesc);
    SetAutoSizedText(dialog->UnitLabel, AUnit);

    TFloatRangeEdit* edit = dialog->FloatEdit;
    edit->SetFloatFormat(AFormat);
    edit->SetDigits(static_cast<std::uint16_t>(ADigits));
    edit->SetDecimal(static_cast<std::uint16_t>(ADecimal));
    // The bounds get the decimals of the edit: with ADecimal 1, an AMax of 9.96 becomes 10.
    edit->SetMinValue(RoundToDecimals(ADecimal, AMin));
    edit->SetMaxValue(RoundToDecimals(ADecimal, AMax));
    // Leaving the edit then clamps silently; the close test reports what Enter confirmed.
    edit->SetRangeCheck(false);
    // Set after format and bounds, so that the start value meets this call's limits, not those of
    // an earlier one.
    edit->SetValue(AValue);
    edit->setFocus();

    bool result = false;
    if (dialog->exec() == QDialog::Accepted) {
        // A text that does not convert, or that no double holds, throws here and keeps the
        // instance for the next call.
        AValue = edit->DoubleValue();
        result = true;
    }
    // Deletion waits for the event loop; emptying the pointer at once keeps a later call from
    // picking up the dying dialog.
    dialog->deleteLater();
    InputFloatDialog = nullptr;
    return result;
}
