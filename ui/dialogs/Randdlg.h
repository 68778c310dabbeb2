#pragma once

// The margins dialog: the four margins of the printed page in centimetres and, optionally,
// the paper feed. One instance is made at program start and reused by every Execute; its
// caption, height and paper feed row carry over from one call to the next.

#include "job/settings/JobSettings.h"

#include <QDialog>
#include <QPoint>
#include <QString>

#include <cstdint>

class QGroupBox;
class QLabel;
class QPushButton;
class TFloatEdit;

// The platform's rectangle of 32-bit integers; the margins in hundredths of a centimetre.
struct TRect
{
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;
};

class TRandDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TRandDialog(QWidget* Parent = nullptr);

    // Shows the margins of Rand and, when ShowEzg, the paper feed Einzug, with the dialog's
    // top left corner at APos (a negative coordinate centres it) and the caption ATitle (empty
    // keeps the last one). Returns true when closed with OK; only then are Rand and Einzug
    // read back, in the order Top, Bottom, Left, Right, Einzug. Throws EConvertError when an
    // edit's text does not convert at that moment; the values read before it are written.
    bool Execute(QPoint APos, const QString& ATitle, bool ShowEzg, TFRect& Rand, double& Einzug);
    // The margins alone.
    bool Execute(QPoint APos, const QString& ATitle, TFRect& Rand);
    // Margins in hundredths of a centimetre; on OK rounded back to the nearest integer (ties to
    // even). On cancel or an exception Rand is left as it was.
    bool Execute(QPoint APos, const QString& ATitle, TRect& Rand);

    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label1 = nullptr;
    TFloatEdit* ObenEdit = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label2 = nullptr;
    TFloatEdit* UntenEdit = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    TFloatEdit* LinksEdit = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    TFloatEdit* RechtsEdit = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* EinzugLabel = nullptr;
    TFloatEdit* EinzugEdit = nullptr;
    QLabel* EinzugEinheit = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

private:
    // The client height, with the OK and cancel buttons kept at the lower right corner.
    void SetClientHeight(int Height);
};
