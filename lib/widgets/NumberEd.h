#pragma once

#include "lib/Errors.h"
#include "lib/widgets/FloatTexts.h"

#include <QLineEdit>

#include <cstdint>

class QFocusEvent;
class QHideEvent;
class QKeyEvent;

// Sounds the error beep of the edits (QApplication::beep). Tests may count the beeps through
// SetErrorBeepHandler; a null handler restores the real beep.
void ErrorBeep();
using TErrorBeepHandler = void (*)();
void SetErrorBeepHandler(TErrorBeepHandler Handler);

// Raised when a float range edit is left with a value outside its bounds. Carries only its
// message: "Fehler bei Bereichsprüfung (<Min> .. <Max>)" with both bounds in the edit's format.
class EUserFloatRangeError : public EMosaikorError
{
public:
    EUserFloatRangeError(long double Min, long double Max, TNumFloatFormat FloatFormat,
        std::uint16_t Digits, std::uint16_t Decimal);
};

// "<Min> .. <Max>", each bound written in FloatFormat without grouping: the bounds of the
// range messages of the edit and of the number input dialog.
QString RangeBoundsText(long double Min, long double Max, TNumFloatFormat FloatFormat,
    std::uint16_t Digits, std::uint16_t Decimal);

/**
 * A single-line edit for numbers. It filters typed characters through AcceptsChar, selects
 * its text when the focus comes by keyboard or program (AutoSelect), and runs its entry and
 * exit steps only when the focus moves between controls: a window losing or regaining
 * activation (a message box on top, the dialog closing) is neither an exit nor an entry.
 *
 * The exit and key-release steps of the descendants may throw EMosaikorError (a text that does
 * not convert, a range error); the exception leaves the event handler and reaches the
 * application's default error report. Entered, Exited and KeyReleased are then not emitted.
 */
class TCustomNumEdit : public QLineEdit
{
    Q_OBJECT

public:
    enum TAlignment { taLeftJustify, taRightJustify, taCenter };

    explicit TCustomNumEdit(QWidget* Parent = nullptr);

    TAlignment Alignment() const { return FAlignment; }
    // Mirrored under right-to-left reading.
    void SetAlignment(TAlignment Value);
    bool AutoSelect() const { return FAutoSelect; }
    void SetAutoSelect(bool Value) { FAutoSelect = Value; }

    // Steps the value by Delta; this class does nothing.
    virtual void IncrementValue(std::int32_t Delta);

Q_SIGNALS:
    void Entered();
    void Exited();
    void KeyReleased(int Key);

protected:
    // Asked for every typed printable character; false drops it. This class accepts all.
    virtual bool AcceptsChar(QChar Key);
    // The entry step: selects all text when AutoSelect is set, then emits Entered.
    virtual void DoEnter(Qt::FocusReason Reason);
    // The exit step: emits Exited. Descendants read their text first and may throw.
    virtual void DoExit();
    // The key-release step: emits KeyReleased. Descendants read their text first and may throw.
    virtual void DoKeyUp(QKeyEvent* Event);

    void keyPressEvent(QKeyEvent* Event) override;
    void keyReleaseEvent(QKeyEvent* Event) override;
    void focusInEvent(QFocusEvent* Event) override;
    void focusOutEvent(QFocusEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;

private:
    TAlignment FAlignment = taLeftJustify;
    bool FAutoSelect = true;
    // True from the entry step to the exit step: the edit is its window's active control.
    bool FEntered = false;
};

/**
 * An edit that holds one real number: the stored value and the text that shows it in
 * FloatFormat with Digits significant digits, Decimal decimals and the grouping character
 * ThSeparator (QChar() for none). Writing Value sets both; every key release and the exit copy
 * the text into the stored value; reading Value converts the text afresh.
 *
 * Value() and the key-release and exit steps throw EConvertError ("'<text>' ist kein gültiger
 * Gleitkommawert") when the text does not convert; the stored value then keeps its last good
 * value and the text stays as typed.
 */
class TFloatEdit : public TCustomNumEdit
{
    Q_OBJECT

public:
    explicit TFloatEdit(QWidget* Parent = nullptr);

    std::uint16_t Digits() const { return FDigits; }
    void SetDigits(std::uint16_t Value);
    std::uint16_t Decimal() const { return FDecimal; }
    void SetDecimal(std::uint16_t Value);
    long double StepMultiplier() const { return FMult; }
    void SetStepMultiplier(long double Value) { FMult = Value; }
    TNumFloatFormat FloatFormat() const { return FFloatFormat; }
    void SetFloatFormat(TNumFloatFormat Value);
    QChar ThSeparator() const { return FThSep; }
    void SetThSeparator(QChar Value);

    // Converts the current text; throws EConvertError. A text of one blank, "+" or "-" and
    // the empty text give the stored value.
    long double Value() const { return GetValue(); }
    // Value() for a caller that keeps a double: a text whose value lies beyond the finite
    // doubles ("1e999") throws EConvertError like any other text that does not convert.
    double DoubleValue() const;
    // The value as of the last write, key release or exit.
    long double StoredValue() const { return FValue; }

    void IncrementValue(std::int32_t Delta) override;

    virtual long double GetValue() const;
    // Stores X and shows it; sets the modified flag when the stored value changed.
    virtual void SetValue(long double X);

protected:
    bool AcceptsChar(QChar Key) override;
    void DoExit() override;
    void DoKeyUp(QKeyEvent* Event) override;

    // For descendants that store a value without showing it.
    void StoreValue(long double X) { FValue = X; }

private:
    std::uint16_t FDigits = 10;
    std::uint16_t FDecimal = 2;
    long double FMult = 1.0L;
    long double FValue = 0.0L;
    TNumFloatFormat FFloatFormat = ffFixed;
    QChar FThSep;
};

/**
 * A float edit with bounds: every written value is clamped into MinValue..MaxValue (equal
 * bounds mean no range). With RangeCheck set, leaving the edit with a value outside the bounds
 * beeps, gives the focus back, leaves the text as typed and throws EUserFloatRangeError.
 */
class TFloatRangeEdit : public TFloatEdit
{
    Q_OBJECT

public:
    explicit TFloatRangeEdit(QWidget* Parent = nullptr);

    long double MinValue() const { return FMinValue; }
    void SetMinValue(long double Value);
    long double MaxValue() const { return FMaxValue; }
    void SetMaxValue(long double Value);
    bool RangeError() const { return FRangeError; }
    bool RangeCheck() const { return FRangeCheck; }
    void SetRangeCheck(bool Value) { FRangeCheck = Value; }

    // The range test; sets RangeError to the negation of its result.
    bool ValueInRange(long double X);

    void SetValue(long double X) override;

protected:
    void DoExit() override;

private:
    long double FMinValue = 0.0L;
    long double FMaxValue = 100.0L;
    bool FRangeError = false;
    bool FRangeCheck = true;
};
