/*
 * Implements line edits that keep a stored number beside the text that shows it. Typed characters
 * pass through keyPressEvent and AcceptsChar; key releases and the exit step convert the text back
 * through GetValue, and SetValue writes the formatted number. The focus events are reduced to one
 * entry and one exit step. The float and range classes do their own work before they call the
 * inherited exit step, so an exception there keeps Exited from being emitted. The range class
 * clamps in SetValue, so its exit step has to test the typed number before that.
 */
#include "lib/widgets/NumberEd.h"

#include "lib/NumberTexts.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>

#include <algorithm>
#include <cmath>

namespace {

TErrorBeepHandler BeepHandler = nullptr;

// Window activation moves the keyboard focus without changing the window's active control.
bool IsActivationChange(Qt::FocusReason Reason)
{
    return Reason == Qt::ActiveWindowFocusReason || Reason == Qt::PopupFocusReason;
}

// The tolerant comparison of the range: equal within 1e-16 of the smaller magnitude, at
// least within 1e-16.
bool SameValue(long double A, long double B)
{
    // The tolerance follows the smaller magnitude but has a floor: for 100 and 101 it is 1e-14,
    // while next to a bound of 0 it is 1e-16 instead of vanishing.
    const long double epsilon = std::max(std::min(std::fabs(A), std::fabs(B)) * 1e-16L, 1e-16L);
    return std::fabs(A - B) <= epsilon;
}

bool IsControlChar(QChar Char) { return Char.category() == QChar::Other_Control; }

[[noreturn]] void ThrowNotAFloat(const QString& Text)
{
    throw EConvertError(
        QStringLiteral("'%1' ist kein gültiger Gleitkommawert").arg(Text).toStdString());
}

} // namespace

void ErrorBeep()
{
    if (BeepHandler)
        BeepHandler();
    else
        QApplication::beep();
}

void SetErrorBeepHandler(TErrorBeepHandler Handler) { BeepHandler = Handler; }

QString RangeBoundsText(long double Min, long double Max, TNumFloatFormat FloatFormat,
    std::uint16_t Digits, std::uint16_t Decimal)
{
    return FormatFloat(Min, FloatFormat, Digits, Decimal) + QStringLiteral(" .. ")
        + FormatFloat(Max, FloatFormat, Digits, Decimal);
}

EUserFloatRangeError::EUserFloatRangeError(long double Min, long double Max,
    TNumFloatFormat FloatFormat, std::uint16_t Digits, std::uint16_t Decimal)
    : EMosaikorError((QStringLiteral("Fehler bei Bereichsprüfung (")
        + RangeBoundsText(Min, Max, FloatFormat, Digits, Decimal) + QLatin1Char(')'))
                         .toStdString())
{
}

// --- TCustomNumEdit ---

TCustomNumEdit::TCustomNumEdit(QWidget* Parent)
    : QLineEdit(Parent)
{
    SetAlignment(taLeftJustify);
}

void TCustomNumEdit::SetAlignment(TAlignment Value)
{
    FAlignment = Value;
    // Qt::AlignLeft and Qt::AlignRight without AlignAbsolute swap under right-to-left.
    switch (Value) {
    case taRightJustify:
        setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        break;
    case taCenter:
        setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        break;
    default:
        setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        break;
    }
}

void TCustomNumEdit::IncrementValue(std::int32_t) { }

bool TCustomNumEdit::AcceptsChar(QChar) { return true; }

void TCustomNumEdit::DoEnter(Qt::FocusReason Reason)
{
    // A click places the caret itself; selecting everything under it would be undone anyway.
    const bool byMouse =
        Reason == Qt::MouseFocusReason || (QGuiApplication::mouseButtons() & Qt::LeftButton);
    if (FAutoSelect && !byMouse)
        selectAll();
    Q_EMIT Entered();
}

void TCustomNumEdit::DoExit() { Q_EMIT Exited(); }

void TCustomNumEdit::DoKeyUp(QKeyEvent* Event)
{
    QLineEdit::keyReleaseEvent(Event);
    Q_EMIT KeyReleased(Event->key());
}

void TCustomNumEdit::keyPressEvent(QKeyEvent* Event)
{
    // Shortcuts (Ctrl+V, Alt+letter) and control keys are no typed characters.
    const bool shortcut =
        Event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (!shortcut) {
        const QString text = Event->text();
        for (const QChar c : text) {
            if (!IsControlChar(c) && !AcceptsChar(c)) {
                // Accepted although dropped, so that the key does not travel on to the parent
                // widget.
                Event->accept();
                return;
            }
        }
    }
    QLineEdit::keyPressEvent(Event);
}

void TCustomNumEdit::keyReleaseEvent(QKeyEvent* Event) { DoKeyUp(Event); }

void TCustomNumEdit::focusInEvent(QFocusEvent* Event)
{
    // QLineEdit selects everything when tabbed into; without AutoSelect that is not wanted.
    const bool hadSelection = hasSelectedText();
    QLineEdit::focusInEvent(Event);
    // Only a selection that the base class has just made is undone; one that stood before the
    // focus came is kept.
    if (!FAutoSelect && !hadSelection && hasSelectedText())
        deselect();
    // Coming back to an active window whose active control we still are is no entry.
    if (IsActivationChange(Event->reason()) && FEntered)
        return;
    FEntered = true;
    DoEnter(Event->reason());
}

void TCustomNumEdit::focusOutEvent(QFocusEvent* Event)
{
    QLineEdit::focusOutEvent(Event);
    // The second test also covers hiding: hideEvent clears FEntered, so a focus loss that arrives
    // after it runs no exit step.
    if (IsActivationChange(Event->reason()) || !FEntered)
        return;
    // Cleared before the exit step, which may throw or take the focus back: the focus-in that
    // follows then counts as a new entry.
    FEntered = false;
    DoExit();
}

void TCustomNumEdit::hideEvent(QHideEvent* Event)
{
    // A hidden window shown again (a dialog reused) enters its first control afresh.
    FEntered = false;
    QLineEdit::hideEvent(Event);
}

// --- TFloatEdit ---

TFloatEdit::TFloatEdit(QWidget* Parent)
    : TCustomNumEdit(Parent)
{
    // Shows the initial zero in the default format. During construction the call reaches this
    // class's SetValue, even when a TFloatRangeEdit is being built.
    SetValue(0.0L);
    setModified(false);
}

void TFloatEdit::SetDigits(std::uint16_t Value)
{
    if (Value == FDigits)
        return;
    FDigits = Value;
    // The text is rewritten from the stored value, here and in the other format setters, so typed
    // text that no key release or exit has stored yet is replaced.
    SetValue(FValue);
}

void TFloatEdit::SetDecimal(std::uint16_t Value)
{
    if (Value == FDecimal)
        return;
    FDecimal = Value;
    SetValue(FValue);
}

void TFloatEdit::SetFloatFormat(TNumFloatFormat Value)
{
    if (Value == FFloatFormat)
        return;
    FFloatFormat = Value;
    SetValue(FValue);
}

void TFloatEdit::SetThSeparator(QChar Value)
{
    if (Value == FThSep)
        return;
    FThSep = Value;
    SetValue(FValue);
}

void TFloatEdit::IncrementValue(std::int32_t Delta)
{
    // Steps from the stored value, not from the text: with 2.5 stored and a multiplier of 0.1, a
    // Delta of -3 gives 2.2. SetValue is virtual, so a range edit clamps the result.
    SetValue(FValue + static_cast<long double>(Delta) * FMult);
}

long double TFloatEdit::GetValue() const
{
    const QString current = text();
    if (current.isEmpty())
        return FValue;
    if (current.size() == 1
        && (current[0] == QLatin1Char(' ') || current[0] == QLatin1Char('+')
            || current[0] == QLatin1Char('-')))
        return FValue;
    long double result = FValue;
    bool converted = false;
    if (FFloatFormat == ffPrefix) {
        // The prefix parser fills a double, so this format carries double precision at most; the
        // other branch converts straight into the long double.
        double prefixed = 0.0;
        converted = TryParsePrefixed(current, QChar(), prefixed);
        result = prefixed;
    } else {
        converted = TryTextToFloat(StripSpaces(current), result);
    }
    if (!converted)
        ThrowNotAFloat(current);
    return result;
}

double TFloatEdit::DoubleValue() const
{
    const double value = static_cast<double>(GetValue());
    // Tested after the cast: a number can be finite as a long double and become infinite only as a
    // double.
    if (!std::isfinite(value))
        ThrowNotAFloat(text());
    return value;
}

void TFloatEdit::SetValue(long double X)
{
    const bool changed = X != FValue;
    if (changed)
        FValue = X;
    // The stored value keeps its full precision while the text is rounded: 1.2345 shows two
    // decimals by default, and the next key release or exit stores what the text says.
    setText(GroupDigits(FormatFloat(X, FFloatFormat, FDigits, FDecimal), FThSep));
    // QLineEdit::setText clears the modified flag, so it can only be set afterwards; writing an
    // unchanged value leaves it cleared.
    if (changed)
        setModified(true);
}

bool TFloatEdit::AcceptsChar(QChar Key)
{
    // This filters single characters, not the syntax: a misplaced sign or a second "e" can be
    // typed, and pasted text does not come through here. Both are left to the conversion in
    // GetValue.
    if (Key.unicode() <= 0x20 || (Key >= QLatin1Char('0') && Key <= QLatin1Char('9'))
        || Key == QLatin1Char('+') || Key == QLatin1Char('-') || Key == QLatin1Char('E')
        || Key == QLatin1Char('e') || Key == LocaleDecimalSeparator())
        return true;
    ErrorBeep();
    return false;
}

void TFloatEdit::DoExit()
{
    SetValue(GetValue());
    TCustomNumEdit::DoExit();
}

void TFloatEdit::DoKeyUp(QKeyEvent* Event)
{
    // Stored before the signal goes out, so a slot of KeyReleased finds the typed number in
    // StoredValue. Nothing clamps here: a range edit can hold a number outside its bounds while
    // the user types.
    FValue = GetValue();
    TCustomNumEdit::DoKeyUp(Event);
}

// --- TFloatRangeEdit ---

TFloatRangeEdit::TFloatRangeEdit(QWidget* Parent)
    : TFloatEdit(Parent)
{
}

void TFloatRangeEdit::SetMinValue(long double Value)
{
    FMinValue = Value;
    // Writing the stored value again pulls it into the new bounds: with 5 stored and a maximum of
    // 100, a new minimum of 10 turns it into 10 at once.
    SetValue(StoredValue());
}

void TFloatRangeEdit::SetMaxValue(long double Value)
{
    FMaxValue = Value;
    SetValue(StoredValue());
}

bool TFloatRangeEdit::ValueInRange(long double X)
{
    bool inside = true;
    if (FMinValue != FMaxValue) {
        const bool below = X < FMinValue && !SameValue(X, FMinValue);
        const bool above = X > FMaxValue && !SameValue(X, FMaxValue);
        inside = !below && !above;
    }
    FRangeError = !inside;
    return inside;
}

void TFloatRangeEdit::SetValue(long double X)
{
    if (FMinValue != FMaxValue) {
        // A value that lies outside by no more than the tolerance is kept as it is, not moved onto
        // the bound.
        if (X < FMinValue && !SameValue(X, FMinValue))
            X = FMinValue;
        else if (X > FMaxValue && !SameValue(X, FMaxValue))
            X = FMaxValue;
    }
    TFloatEdit::SetValue(X);
}

void TFloatRangeEdit::DoExit()
{
    const long double typed = GetValue();
    // Stored without clamping, so StoredValue gives the number as typed even when the range error
    // follows.
    StoreValue(typed);
    // Tested before SetValue can clamp: in 0..100 a typed 150 raises the error. With the range
    // check off the same 150 silently becomes 100 below.
    if (FRangeCheck && !ValueInRange(typed)) {
        ErrorBeep();
        // Has to precede the throw, which ends the function.
        setFocus(Qt::OtherFocusReason);
        throw EUserFloatRangeError(FMinValue, FMaxValue, FloatFormat(), Digits(), Decimal());
    }
    // Clamps and shows the number; the inherited step then converts the new text once more and
    // emits Exited.
    SetValue(GetValue());
    TFloatEdit::DoExit();
}
