// The whole-number edit of the main window driven like a user: a value outside its range is
// refused with the beep and the range message, whether a digit too many is typed or a value
// below the range is confirmed or left.
#include "lib/widgets/SpinEdit.h"

#include "lib/widgets/NumberEd.h"
#include "widgets/WidgetTestHelper.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

int BeepCount = 0;

void CountBeep() { ++BeepCount; }

TEST(SpinEditTest, AValueOutsideTheRangeIsRefusedWithTheRange)
{
    const struct
    {
        const char* Name;
        int Min, Max, Start;
        const char* Keys;
        Qt::Key Then; // Qt::Key_unknown: nothing; Key_Tab: leave the edit; Key_Return: Enter
        int Value;
        const char* Message; // "" for none
    } cases[] = {
        // The copies: the third digit of "300" is refused, 30 stays.
        { "digit too many", 1, 255, 1, "300", Qt::Key_unknown, 30,
            "Fehler bei Bereichsprüfung (1 .. 255)" },
        { "largest value", 1, 255, 1, "255", Qt::Key_unknown, 255, "" },
        // The thumbnails per row: 0 gives the last good value back, with a word.
        { "zero left", 1, 10, 2, "0", Qt::Key_Tab, 2, "Fehler bei Bereichsprüfung (1 .. 10)" },
        { "zero confirmed", 1, 10, 2, "0", Qt::Key_Return, 2,
            "Fehler bei Bereichsprüfung (1 .. 10)" },
        { "in range left", 1, 10, 2, "7", Qt::Key_Tab, 7, "" },
    };
    SetErrorBeepHandler(&CountBeep);
    for (const auto& c : cases) {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* edit = new TSpinEdit(&window);
        edit->setRange(c.Min, c.Max);
        edit->setValue(c.Start);
        auto* other = new QPushButton(QStringLiteral("Weiter"), &window);
        layout->addWidget(edit);
        layout->addWidget(other);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        edit->setFocus(Qt::TabFocusReason);
        edit->selectAll();
        BeepCount = 0;
        widgettest::TModalCollector collector;
        QTest::keyClicks(edit, QString::fromLatin1(c.Keys));
        if (c.Then == Qt::Key_Tab)
            other->setFocus(Qt::TabFocusReason);
        else if (c.Then != Qt::Key_unknown)
            QTest::keyClick(edit, c.Then);
        const QString message = QString::fromUtf8(c.Message);
        if (!message.isEmpty()) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !collector.Shown().empty(); }, 5000));
        }
        EXPECT_EQ(edit->value(), c.Value) << c.Name;
        EXPECT_EQ(collector.Texts().join(QLatin1Char('|')), message) << c.Name;
        EXPECT_EQ(BeepCount, message.isEmpty() ? 0 : 1) << c.Name;
    }
    SetErrorBeepHandler(nullptr);
}

} // namespace
