#pragma once

// The choice dialog: a question with any number of answer buttons, a cancel button and an
// optional check box; it sizes itself to its text. Made for one use (ShowSelectDialog) or
// kept and run again: Execute frees the buttons it made.

#include "lib/widgets/DialogIcons.h"

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

class QCheckBox;
class QFontMetrics;
class QLabel;
class QPushButton;

// Font styles of the message, as a set of these bits.
enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;

// A * B / C rounded to the nearest integer, halves away from zero; -1 when C is 0.
int MulDiv(int A, int B, int C);

// The number of lines of Text: 1 plus the number of CR LF pairs.
int LineCount(const QString& Text);

// The width in pixels of the widest line of Text (lines end at CR LF) in the font of
// Metrics; 0 for an empty text.
int MaxLineWidth(const QString& Text, const QFontMetrics& Metrics);

// Where the parts of the choice dialog go. Pure arithmetic, so that it can be checked for
// any resolution: ButtonWidth and the constants 70, 50 and 10 are scaled from 96 dpi to Dpi;
// FontHeight is the label font's height in pixels at Dpi.
struct TSelectLayout
{
    int ClientWidth = 0;
    int ClientHeight = 0;
    QRect Label;
    bool OptionShown = false;
    QRect Option;
    std::vector<QRect> Buttons; // the answers, then the cancel button
};
TSelectLayout ComputeSelectLayout(int TextWidth, bool Bold, int Lines, int FontHeight, int Dpi,
    int ButtonWidth, int AnswerCount, bool HasOption);

class TSelectDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TSelectDialog(QWidget* Parent = nullptr);

    // Shows the question modally and returns -1 when it was cancelled (cancel button,
    // Escape, close box), else the index of the chosen answer in AButtons, plus 256 when the
    // check box was ticked.
    //   APos: top left corner (a negative coordinate centres the dialog); ATitle: the caption;
    //   ACaption: the message, lines separated by CR LF; DlgType: the icon;
    //   ACaptionFormat: the message's font styles; AOption: the check box's text, empty for
    //   none; ButtonWidth: px at 96 dpi, 0 for 105; PreSelection: bits 0..7 the button with
    //   the focus (the number of answers means the cancel button), bit 8 ticks the box, a
    //   negative value focuses the cancel button; DefaultButton: the cancel button's
    //   caption, empty for "Abbrechen".
    int Execute(QPoint APos, const QString& ATitle, const QString& ACaption, TMsgDlgType DlgType,
        TFontStyles ACaptionFormat, const QStringList& AButtons, const QString& AOption,
        int ButtonWidth, int PreSelection, const QString& DefaultButton);

    QLabel* lbCaption = nullptr;
    QLabel* imgIcon = nullptr;
    QCheckBox* cbOption = nullptr;
    std::array<QPixmap, 4> ilIcons; // warning, error, information, confirmation

    std::vector<QPushButton*> Buttons; // the buttons of the running call
    int Selection = -1; // the tag of the button that closed the dialog, -1 otherwise

protected:
    void showEvent(QShowEvent* Event) override;
    // Enter presses the focused answer or cancel button and nothing else: on the check box
    // it does not pick an answer the user has not chosen.
    void keyPressEvent(QKeyEvent* Event) override;

private:
    void MakeButtons(
        const TSelectLayout& Layout, const QStringList& AButtons, const QString& DefaultButton);
    void FreeButtons();

    QWidget* FFirstFocus = nullptr;
};

// Makes a TSelectDialog, runs Execute centred (DefaultDialogPos), frees it and returns the
// result.
int ShowSelectDialog(const QString& ATitle, const QString& ACaption, TMsgDlgType DlgType,
    TFontStyles ACaptionFormat, const QStringList& AButtons, const QString& AOption,
    int ButtonWidth, int PreSelection, const QString& DefaultButton);
