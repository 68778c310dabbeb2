#pragma once

// A key pressed and released the way a desktop delivers it: the release goes to the widget
// that has the focus after the press (Tab moved it on, Enter closed the dialog), not to the
// widget that got the press, as QTest::keyClick would have it.

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace widgettest {

inline void KeyClickAsUser(
    QWidget* Widget, Qt::Key Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier)
{
    QTest::keyPress(Widget, Key, Modifiers);
    if (QWidget* focus = QApplication::focusWidget())
        QTest::keyRelease(focus, Key, Modifiers);
}

} // namespace widgettest
