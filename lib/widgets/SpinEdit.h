#pragma once

// The whole-number edit with up and down buttons of the main window (copies, thumbnails per
// row or column). A value outside its range is refused as the float range edits refuse one:
// with the error beep and "Fehler bei Bereichsprüfung (<Min> .. <Max>)", so that a digit too
// many ("300" for at most 255) or a "0" is not dropped or undone without a word.

#include <QSpinBox>

class QFocusEvent;
class QKeyEvent;

/**
 * A QSpinBox that says its range where it refuses a value: a typed digit that would take the
 * text beyond the range (the digit is dropped, as before), and Enter or leaving the edit with
 * a text below the range (the last good value comes back). The refusal is EUserFloatRangeError,
 * thrown from the event handler after the spin box has done its part, so that the application's
 * default error report shows it; the key or focus change goes no further.
 */
class TSpinEdit : public QSpinBox
{
    Q_OBJECT

public:
    explicit TSpinEdit(QWidget* Parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* Event) override;
    void focusOutEvent(QFocusEvent* Event) override;

private:
    // Whether Text is a whole number outside the range.
    bool OutOfRange(const QString& Text) const;
    // Beeps and throws the range error.
    [[noreturn]] void RefuseValue() const;
};
