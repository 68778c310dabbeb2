#pragma once

// The dialog in which the user chooses the caption font: one of the four PostScript
// families, bold and italic, the size in points and a colour. It edits a TPSFont; one
// instance lives as long as the program.

#include "job/settings/JobSettings.h"

#include <QDialog>
#include <QImage>
#include <QPoint>

#include <array>
#include <cstdint>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QColor;
class QColorDialog;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QString;
class QToolButton;

// A Windows colour word (red in the low byte, then green, then blue; the high byte is
// ignored) as a QColor, and back.
QColor ColorFromColorRef(std::uint32_t ColorRef);
std::uint32_t ColorRefFromColor(const QColor& Color);

class TPSFontDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TPSFontDialog(QWidget* Parent = nullptr);

    // Shows the dialog modally with APSFont, its top left corner at APos (a negative
    // coordinate centres it), kept in the work area. On OK writes the edited font back into
    // APSFont and returns true; otherwise leaves APSFont as it was and returns false.
    bool Execute(QPoint APos, TPSFont& APSFont);

    // Paints the colour swatch into BitMap: white, and inside it a one-pixel black outline
    // filled with Colour (a Windows colour word).
    void PaintColorGlyph(int Width, int Height, std::uint32_t Colour);

    QGroupBox* FontRG = nullptr;
    std::array<QRadioButton*, 4> FontItems {}; // the items of FontRG, in table order
    QFrame* Panel1 = nullptr;
    QCheckBox* BoldCB = nullptr;
    QCheckBox* ItalCB = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* SizeCB = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label2 = nullptr;
    QToolButton* ColorBtn = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QColorDialog* FarbDialog = nullptr;

    QImage BitMap; // the colour swatch, 76 x 16
    TPSFont PSFont; // the working copy

    // Sounds the plain message beep when a size is refused; tests may listen here.
    std::function<void()> BeepHandler;

    // The item index of FontRG, -1 when none is selected.
    int FontIndex() const;

private:
    void FormCreate();
    void ColorBtnClick();
    void SizeCBChange(const QString& Text);
    void ShowGlyph();

    QButtonGroup* FFontGroup = nullptr;
};
