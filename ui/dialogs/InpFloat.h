#pragma once

// The number input dialog: a description, an edit for one real number with its unit beside
// it, OK and cancel. InputFloat fills the shared dialog instance, shows it and releases it.

#include "lib/widgets/FloatTexts.h"

#include <QDialog>
#include <QPoint>
#include <QPointer>
#include <QString>

class QLabel;
class QPushButton;
class TFloatRangeEdit;

class TInputFloatDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TInputFloatDialog(QWidget* Parent = nullptr);

    // Asked whenever the dialog is about to close: closing with OK is refused while the
    // edit's stored value lies outside its bounds; the range message is then shown at the
    // edit's lower right corner and the dialog stays open.
    bool FormCloseQuery(int Result);

    void done(int Result) override;

    QLabel* DescLabel = nullptr;
    TFloatRangeEdit* FloatEdit = nullptr;
    QLabel* UnitLabel = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
};

// The shared instance. The program makes one at start; InputFloat makes one (without a
// parent, owned by the application) when it is empty, and releases it (deleteLater) and
// empties it after each use. Every call after the first therefore builds a fresh dialog.
extern QPointer<TInputFloatDialog> InputFloatDialog;

/**
 * Asks for one real number. Returns true when the dialog was closed with OK; only then is
 * AValue changed, to the value of the edit's text.
 *   APos: the top left corner (a negative coordinate centres the dialog); ATitle: the caption,
 *   set also when empty; ADesc, AUnit: the description and the unit text; ACancel: the
 *   cancel button's caption, empty keeps "Abbrechen"; AFormat, ADigits, ADecimal: the edit's
 *   format; AMin, AMax: the bounds, rounded to ADecimal decimals (equal bounds: no range);
 *   AValue: shown at the start, brought into the bounds.
 *
 *     double distance = 12;
 *     InputFloat(pos, "Mosaikor", "Abstände:", "cm", "", ffFixed, 4, 1, 0, 10, distance);
 *     // shows "10,0"; OK without typing sets distance to 10
 *
 * Throws EConvertError when the edit's text does not convert at OK; AValue is then unchanged
 * and the instance is kept (not released), so that the next call reuses it.
 */
bool InputFloat(QPoint APos, const QString& ATitle, const QString& ADesc, const QString& AUnit,
    const QString& ACancel, TNumFloatFormat AFormat, int ADigits, int ADecimal, double AMin,
    double AMax, double& AValue);
