/*
 * Lets QSpinBox handle the key or the loss of focus first, then checks the text against the range
 * and throws if a value was refused. The text is copied beforehand because the spin box may
 * correct it.
 */
#include "lib/widgets/SpinEdit.h"

#include "lib/widgets/NumberEd.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

TSpinEdit::TSpinEdit(QWidget* Parent)
    : QSpinBox(Parent)
{
}

bool TSpinEdit::OutOfRange(const QString& Text) const
{
    bool number = false;
    const int value = locale().toInt(Text.trimmed(), &number);
    return number && (value < minimum() || value > maximum());
}

void TSpinEdit::RefuseValue() const
{
    ErrorBeep();
    // Whole numbers: the bounds without decimals.
    throw EUserFloatRangeError(minimum(), maximum(), ffFixed, 10, 0);
}

void TSpinEdit::keyPressEvent(QKeyEvent* Event)
{
    QLineEdit* edit = lineEdit();
    const QString before = edit->text();
    const bool enter = Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter;
    const QString typed = Event->text();
    const bool digit = typed.size() == 1 && typed.at(0).isDigit();
    // The text the key would give: the typed digit in place of the selection or at the cursor.
    QString wanted = before;
    if (digit) {
        if (edit->hasSelectedText())
            wanted.replace(edit->selectionStart(), edit->selectedText().size(), typed);
        else
            wanted.insert(edit->cursorPosition(), typed);
    }
    QSpinBox::keyPressEvent(Event);
    // A digit counts as refused only if the text did not change: with a maximum of 255, a 0 typed
    // after "30" would give "300"; the text stays "30" and the error is raised. Enter is judged by
    // the text before the correction.
    if ((enter && OutOfRange(before)) || (digit && edit->text() == before && OutOfRange(wanted)))
        RefuseValue();
}

void TSpinEdit::focusOutEvent(QFocusEvent* Event)
{
    const QString before = lineEdit()->text();
    QSpinBox::focusOutEvent(Event);
    if (OutOfRange(before))
        RefuseValue();
}
