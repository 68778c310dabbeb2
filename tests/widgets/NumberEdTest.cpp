// The float edits driven like a user: typed keys, focus moving by Tab and by mouse, Enter on
// a default button. German settings unless a case says otherwise.
#include "widgets/GermanLocale.h"
#include "widgets/WidgetTestHelper.h"

#include "lib/widgets/NumberEd.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

// CountBeep is a free function with no object to count in, so the counter lives at file scope.
// SetUp puts it back to 0, which lets each test compare it with absolute numbers.
int BeepCount = 0;

void CountBeep() { ++BeepCount; }

// A window with the edit under test and a button to move the focus to, shown and active.
template <typename TEdit> class TEditWindow
{
public:
    // Edit and Other are children of Window and are deleted with it. Edit is created first, which
    // puts it before the button in Qt's default tab order, so Tab leads from it to Other. The
    // window has to be active before setFocus, since no widget has the keyboard focus without an
    // active window.
    TEditWindow()
    {
        auto* layout = new QVBoxLayout(&Window);
        Edit = new TEdit(&Window);
        Other = new QPushButton(QStringLiteral("Weiter"), &Window);
        layout->addWidget(Edit);
        layout->addWidget(Other);
        Window.show();
        Window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&Window));
        Edit->setFocus(Qt::TabFocusReason);
    }

    // Replaces the whole text by typing, as a user who selected it all would.
    void Type(const QString& Keys) { widgettest::TypeOver(Edit, Keys); }

    // After a message the window gets its activation back, as a desktop's window manager
    // gives it (the offscreen platform has none).
    void WaitActive()
    {
        Window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&Window));
    }

    // Leaves the edit with the Tab key, to the button.
    void TabAway() { widgettest::KeyClickAsUser(Edit, Qt::Key_Tab); }

    QWidget Window;
    TEdit* Edit = nullptr;
    QPushButton* Other = nullptr;
};

class NumberEdTest : public testing::Test
{
protected:
    void SetUp() override
    {
        BeepCount = 0;
        SetErrorBeepHandler(&CountBeep);
    }
    void TearDown() override { SetErrorBeepHandler(nullptr); }
};

// Other tests build on these values without setting them: the range tests on the minimum of 0 and
// the range check being on, the format tests on 10 digits, 2 decimals and ffFixed.
TEST_F(NumberEdTest, StartsWithTheCreationValues)
{
    TFloatRangeEdit edit;
    EXPECT_EQ(edit.Alignment(), TCustomNumEdit::taLeftJustify);
    EXPECT_EQ(edit.FloatFormat(), ffFixed);
    EXPECT_EQ(edit.Digits(), 10);
    EXPECT_EQ(edit.Decimal(), 2);
    EXPECT_TRUE(edit.ThSeparator().isNull());
    EXPECT_EQ(edit.StepMultiplier(), 1.0L);
    EXPECT_EQ(edit.StoredValue(), 0.0L);
    EXPECT_EQ(edit.MinValue(), 0.0L);
    EXPECT_EQ(edit.MaxValue(), 100.0L);
    EXPECT_TRUE(edit.RangeCheck());
    EXPECT_FALSE(edit.RangeError());
    EXPECT_TRUE(edit.AutoSelect());
    EXPECT_EQ(edit.text(), QStringLiteral("0,00"));
    EXPECT_FALSE(edit.isModified());
}

TEST_F(NumberEdTest, LeavingRewritesTheTextInTheEditsFormat)
{
    TEditWindow<TFloatEdit> w;
    w.Edit->SetDigits(6);
    QSignalSpy exited(w.Edit, &TCustomNumEdit::Exited);
    w.Type(QStringLiteral("2"));
    // While the edit has the focus the text stays as typed, yet the stored value already follows
    // the keys; only the exit turns "2" into "2,00".
    EXPECT_EQ(w.Edit->text(), QStringLiteral("2"));
    EXPECT_EQ(w.Edit->StoredValue(), 2.0L);
    w.TabAway();
    EXPECT_TRUE(w.Other->hasFocus());
    EXPECT_EQ(w.Edit->text(), QStringLiteral("2,00"));
    EXPECT_EQ(exited.count(), 1);

    // Clicking another control moves the focus first, so the edit's exit runs before it.
    w.Edit->setFocus(Qt::TabFocusReason);
    w.Type(QStringLiteral("1,5"));
    QString textAtClick;
    QObject::connect(w.Other, &QPushButton::clicked, [&] { textAtClick = w.Edit->text(); });
    QTest::mouseClick(w.Other, Qt::LeftButton);
    EXPECT_EQ(textAtClick, QStringLiteral("1,50"));
    EXPECT_EQ(w.Edit->Value(), 1.5L);
}

TEST_F(NumberEdTest, GermanSettingsTakeTheCommaAndRefuseThePoint)
{
    TEditWindow<TFloatEdit> w;
    w.Type(QStringLiteral("1"));
    QTest::keyClicks(w.Edit, QStringLiteral("."));
    EXPECT_EQ(BeepCount, 1);
    EXPECT_EQ(w.Edit->text(), QStringLiteral("1"));
    QTest::keyClicks(w.Edit, QStringLiteral(",5"));
    EXPECT_EQ(w.Edit->StoredValue(), 1.5L);
    // Letters are refused too; control keys and the blank pass.
    QTest::keyClicks(w.Edit, QStringLiteral("x"));
    EXPECT_EQ(BeepCount, 2);
    QTest::keyClick(w.Edit, Qt::Key_Backspace);
    EXPECT_EQ(w.Edit->text(), QStringLiteral("1,"));
    EXPECT_EQ(BeepCount, 2);

    // Pasted text is not filtered, and "1.5" does not convert under German settings.
    QApplication::clipboard()->setText(QStringLiteral("1.5"));
    w.Edit->selectAll();
    // The collector has to exist before the paste, because the report is modal: its event loop
    // runs inside the key click, and the collector's timer is what closes it.
    widgettest::TModalCollector reports;
    QTest::keyClick(w.Edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(w.Edit->text(), QStringLiteral("1.5"));
    EXPECT_THROW(w.Edit->Value(), EConvertError);
    // Reported at the key releases of the paste, as for any typed key.
    EXPECT_FALSE(reports.Shown().empty());
    for (const QString& text : reports.Texts())
        EXPECT_EQ(text, QStringLiteral("'1.5' ist kein gültiger Gleitkommawert"));
}

TEST_F(NumberEdTest, ConversionErrorAtKeyReleaseKeepsTheTextAndTheLastGoodValue)
{
    TEditWindow<TFloatEdit> w;
    QSignalSpy keyUps(w.Edit, &TCustomNumEdit::KeyReleased);
    widgettest::TModalCollector reports;
    w.Type(QStringLiteral("1"));
    const int keyUpsBefore = static_cast<int>(keyUps.count());
    QTest::keyClicks(w.Edit, QStringLiteral("e"));
    // "1e" is only the start of a number, so the conversion fails at the release of "e" and the
    // stored value stays at the 1 from the key before.
    EXPECT_EQ(
        reports.Texts(), QStringList { QStringLiteral("'1e' ist kein gültiger Gleitkommawert") });
    EXPECT_EQ(w.Edit->text(), QStringLiteral("1e"));
    EXPECT_EQ(w.Edit->StoredValue(), 1.0L);
    // The rest of the key-up handling is skipped; the focus stays where it was.
    EXPECT_EQ(keyUps.count(), keyUpsBefore);
    w.WaitActive();
    EXPECT_TRUE(w.Edit->hasFocus());
    // The "3" completes "1e3", which converts to 1000 without a second report.
    QTest::keyClicks(w.Edit, QStringLiteral("3"));
    EXPECT_EQ(w.Edit->StoredValue(), 1000.0L);
    EXPECT_EQ(reports.Shown().size(), 1u);
}

// Type empties the edit with Backspace before the sign or blank arrives, so the stored 3 and the
// lack of reports cover the empty text in between as well. Value() falls back on the stored 3 here
// instead of throwing.
TEST_F(NumberEdTest, ALoneSignOrBlankIsNoErrorAndKeepsTheStoredValue)
{
    for (const QString& alone : { QStringLiteral("-"), QStringLiteral("+"), QStringLiteral(" ") }) {
        TEditWindow<TFloatEdit> w;
        w.Edit->SetValue(3.0L);
        widgettest::TModalCollector reports;
        w.Type(alone);
        EXPECT_EQ(w.Edit->text(), alone);
        EXPECT_EQ(w.Edit->StoredValue(), 3.0L);
        EXPECT_EQ(w.Edit->Value(), 3.0L);
        EXPECT_TRUE(reports.Shown().empty()) << reports.Texts().join('|').toStdString();
    }
}

// Unlike a range error, which keeps the focus in the edit, a text that does not convert lets the
// focus go to the button. The first report comes from the key release of "e", the second from the
// exit.
TEST_F(NumberEdTest, ConversionErrorOnLeavingSkipsTheExitAndDoesNotForceTheFocusBack)
{
    TEditWindow<TFloatEdit> w;
    w.Edit->SetValue(4.0L);
    QSignalSpy exited(w.Edit, &TCustomNumEdit::Exited);
    widgettest::TModalCollector reports;
    w.Type(QStringLiteral("4e"));
    ASSERT_EQ(reports.Shown().size(), 1u);
    w.WaitActive();
    QTest::mouseClick(w.Other, Qt::LeftButton);
    w.WaitActive();
    EXPECT_EQ(reports.Texts(),
        (QStringList { QStringLiteral("'4e' ist kein gültiger Gleitkommawert"),
            QStringLiteral("'4e' ist kein gültiger Gleitkommawert") }));
    EXPECT_EQ(w.Edit->text(), QStringLiteral("4e"));
    EXPECT_EQ(w.Edit->StoredValue(), 4.0L);
    EXPECT_EQ(exited.count(), 0);
    EXPECT_TRUE(w.Other->hasFocus());
}

TEST_F(NumberEdTest, GroupingWithABlankReadsBackAnyOtherCharacterDoesNot)
{
    TFloatEdit edit;
    edit.SetDigits(10);
    edit.SetDecimal(1);
    edit.SetThSeparator(QLatin1Char(' '));
    edit.SetValue(1234567.5L);
    EXPECT_EQ(edit.text(), QStringLiteral("1 234 567,5"));
    EXPECT_EQ(edit.Value(), 1234567.5L);
    // Changing the separator rewrites the text from the stored value. The point is now the edit's
    // own group separator, but reading back still refuses it.
    edit.SetThSeparator(QLatin1Char('.'));
    EXPECT_EQ(edit.text(), QStringLiteral("1.234.567,5"));
    EXPECT_THROW(edit.Value(), EConvertError);
}

TEST_F(NumberEdTest, DoubleValueRefusesWhatNoDoubleHolds)
{
    TFloatEdit edit;
    const struct
    {
        const char* Text;
        bool Converts;
        double Value;
    } cases[] = {
        { "1,5", true, 1.5 },
        { "1e308", true, 1e308 },
        { "-1e308", true, -1e308 },
        { "1e-400", true, 0.0 }, // too small to hold: nought, as a double has it
        { "1e999", false, 0.0 }, // a long double holds it, a double does not
        { "-2E400", false, 0.0 },
        { "1e", false, 0.0 },
    };
    for (const auto& row : cases) {
        edit.setText(QString::fromLatin1(row.Text));
        if (row.Converts) {
            EXPECT_EQ(edit.DoubleValue(), row.Value) << row.Text;
            continue;
        }
        // EXPECT_THROW would check only the type. The message counts too: a number too large for a
        // double, such as "1e999", is reported in the same words as the malformed "1e".
        try {
            edit.DoubleValue();
            ADD_FAILURE() << row.Text << " converted";
        } catch (const EConvertError& error) {
            EXPECT_EQ(QString::fromStdString(error.what()),
                QStringLiteral("'%1' ist kein gültiger Gleitkommawert").arg(row.Text))
                << row.Text;
        }
    }
}

// ffNumber groups the thousands although no ThSeparator is set, so 1234.5 becomes "1.234,50" and
// the point stops the conversion. 12.5 has no thousands to group and converts.
TEST_F(NumberEdTest, NumberAndCurrencyTextsDoNotReadBack)
{
    TFloatEdit edit;
    edit.SetValue(1234.5L);
    edit.SetFloatFormat(ffNumber);
    EXPECT_EQ(edit.text(), QStringLiteral("1.234,50"));
    EXPECT_THROW(edit.Value(), EConvertError);
    edit.SetFloatFormat(ffCurrency);
    EXPECT_THROW(edit.Value(), EConvertError);
    // Without a thousands separator an ffNumber text reads back.
    edit.SetFloatFormat(ffNumber);
    edit.SetValue(12.5L);
    EXPECT_EQ(edit.Value(), 12.5L);
}

// The letter stands for a power of ten: "1,5 k" is 1.5 times 1000. When writing, Digits counts the
// significant digits, so 1500 with 4 digits becomes "1,500 k".
TEST_F(NumberEdTest, PrefixFormatReadsAndWritesPrefixLetters)
{
    TFloatEdit edit;
    edit.SetFloatFormat(ffPrefix);
    edit.SetDigits(4);
    edit.setText(QStringLiteral("1,5 k"));
    EXPECT_EQ(edit.Value(), 1500.0L);
    edit.SetValue(1500.0L);
    EXPECT_EQ(edit.text(), QStringLiteral("1,500 k"));
    edit.setText(QStringLiteral("5 X"));
    EXPECT_THROW(edit.Value(), EConvertError);
}

TEST_F(NumberEdTest, FormatPropertiesRewriteTheTextOnlyWhenTheyChange)
{
    TEditWindow<TFloatEdit> w;
    w.Edit->SetValue(2.5L);
    w.Type(QStringLiteral("7"));
    // These three are the values the edit was created with. A rewrite would show as "7,00" in
    // place of the typed "7".
    w.Edit->SetDigits(10);
    w.Edit->SetDecimal(2);
    w.Edit->SetFloatFormat(ffFixed);
    EXPECT_EQ(w.Edit->text(), QStringLiteral("7"));
    w.Edit->SetDecimal(3);
    EXPECT_EQ(w.Edit->text(), QStringLiteral("7,000"));
    // Under ffExponent Digits counts the digits of the mantissa and Decimal those of the exponent:
    // 10 gives the 7 with nine zeros, 3 gives "+000".
    w.Edit->SetFloatFormat(ffExponent);
    EXPECT_EQ(w.Edit->text(), QStringLiteral("7,000000000E+000"));
}

TEST_F(NumberEdTest, ModifiedIsSetOnlyByAWriteThatChangesTheValue)
{
    TFloatEdit edit;
    edit.SetValue(0.0L);
    EXPECT_FALSE(edit.isModified());
    edit.SetValue(5.0L);
    EXPECT_TRUE(edit.isModified());
    // Writing the same value again does not just leave the flag alone, it clears it: the flag
    // tells about the last write, not about all writes since creation.
    edit.SetValue(5.0L);
    EXPECT_FALSE(edit.isModified());
    edit.SetStepMultiplier(0.5L);
    edit.IncrementValue(3);
    EXPECT_EQ(edit.StoredValue(), 6.5L);
    EXPECT_TRUE(edit.isModified());
}

TEST_F(NumberEdTest, RangeEditClampsSilentlyWithoutRangeCheck)
{
    TEditWindow<TFloatRangeEdit> w;
    w.Edit->SetDigits(4);
    w.Edit->SetDecimal(1);
    w.Edit->SetMinValue(0.0L);
    w.Edit->SetMaxValue(10.0L);
    w.Edit->SetRangeCheck(false);
    w.Edit->SetValue(12.0L);
    EXPECT_EQ(w.Edit->StoredValue(), 10.0L);
    EXPECT_EQ(w.Edit->text(), QStringLiteral("10,0"));
    w.Edit->SetValue(-3.0L);
    EXPECT_EQ(w.Edit->text(), QStringLiteral("0,0"));

    widgettest::TModalCollector reports;
    // Typing is not clamped: 25 is stored as it is, above the maximum of 10, until the exit brings
    // it down to 10.
    w.Type(QStringLiteral("25"));
    EXPECT_EQ(w.Edit->StoredValue(), 25.0L);
    w.TabAway();
    EXPECT_EQ(w.Edit->text(), QStringLiteral("10,0"));
    EXPECT_EQ(w.Edit->StoredValue(), 10.0L);
    EXPECT_TRUE(reports.Shown().empty());
    EXPECT_EQ(BeepCount, 0);

    // New bounds bring the stored value into them at once.
    w.Edit->SetMaxValue(5.0L);
    EXPECT_EQ(w.Edit->text(), QStringLiteral("5,0"));
}

// The typed 25 is stored at once, and only the exit finds it outside 0 to 10. It then stops before
// the text is rewritten and before Exited is sent, so "25" stays and does not become "25,0".
TEST_F(NumberEdTest, RangeCheckOnLeavingBeepsKeepsFocusAndReports)
{
    TEditWindow<TFloatRangeEdit> w;
    w.Edit->SetDigits(4);
    w.Edit->SetDecimal(1);
    w.Edit->SetMaxValue(10.0L);
    QSignalSpy exited(w.Edit, &TCustomNumEdit::Exited);
    widgettest::TModalCollector reports;
    w.Type(QStringLiteral("25"));
    w.TabAway();
    EXPECT_EQ(reports.Texts(),
        QStringList { QStringLiteral("Fehler bei Bereichsprüfung (0,0 .. 10,0)") });
    EXPECT_EQ(BeepCount, 1);
    w.WaitActive();
    EXPECT_TRUE(w.Edit->hasFocus());
    EXPECT_EQ(w.Edit->text(), QStringLiteral("25"));
    EXPECT_EQ(w.Edit->StoredValue(), 25.0L);
    EXPECT_TRUE(w.Edit->RangeError());
    EXPECT_EQ(exited.count(), 0);

    // A value inside passes and clears the error; the edge counts as inside.
    w.Type(QStringLiteral("10"));
    w.TabAway();
    EXPECT_TRUE(w.Other->hasFocus());
    EXPECT_FALSE(w.Edit->RangeError());
    EXPECT_EQ(w.Edit->text(), QStringLiteral("10,0"));
    EXPECT_EQ(reports.Shown().size(), 1u);
}

TEST_F(NumberEdTest, EqualBoundsSwitchClampingAndTheRangeTestOff)
{
    TFloatRangeEdit edit;
    // The minimum is 0 from creation, so this makes both bounds 0, and 12 and 1e9 both pass.
    edit.SetMaxValue(0.0L);
    edit.SetValue(12.0L);
    EXPECT_EQ(edit.StoredValue(), 12.0L);
    EXPECT_TRUE(edit.ValueInRange(1e9L));
    EXPECT_FALSE(edit.RangeError());
    edit.SetMaxValue(10.0L);
    // ValueInRange does more than answer: it also sets RangeError to the outcome, so the order of
    // these calls matters. 10.5 sets the error, and the next value inside the range clears it.
    EXPECT_FALSE(edit.ValueInRange(10.5L));
    EXPECT_TRUE(edit.RangeError());
    // The tolerant comparison: a hair beyond the bound counts as the bound.
    EXPECT_TRUE(edit.ValueInRange(10.0L + 1e-17L));
    EXPECT_FALSE(edit.RangeError());
}

TEST_F(NumberEdTest, RangeMessageWritesTheBoundsInTheEditsFormat)
{
    // The bounds are formatted as given, in no required order: the ffPrefix row runs from 1500
    // down to 0.000002. In the ffNormalized row 123456 is rounded to 4 digits with an exponent
    // that is a multiple of three, hence 123,5E3.
    const struct
    {
        TNumFloatFormat Format;
        std::uint16_t Digits;
        std::uint16_t Decimal;
        long double Min;
        long double Max;
        const char* Expected;
    } cases[] = {
        { ffFixed, 4, 1, 0.0L, 10.0L, "Fehler bei Bereichsprüfung (0,0 .. 10,0)" },
        { ffGeneral, 15, 0, -1.5L, 1e20L, "Fehler bei Bereichsprüfung (-1,5 .. 1E20)" },
        { ffPrefix, 4, 0, 1500.0L, 2e-6L, "Fehler bei Bereichsprüfung (1,500 k .. 2,000 µ)" },
        { ffNormalized, 4, 0, 0.0L, 123456.0L, "Fehler bei Bereichsprüfung (0,0000 .. 123,5E3)" },
        // No grouping in the message, also for ffNumber's own separator source.
        { ffExponent, 3, 2, 0.0L, 1.0L, "Fehler bei Bereichsprüfung (0,00E+00 .. 1,00E+00)" },
    };
    // EXPECT_STREQ compares bytes, so what() has to carry "ü" and "µ" in the same encoding as the
    // literals of this file.
    for (const auto& c : cases)
        EXPECT_STREQ(
            EUserFloatRangeError(c.Min, c.Max, c.Format, c.Digits, c.Decimal).what(), c.Expected);
}

TEST_F(NumberEdTest, EntrySelectsAllByKeyboardButNotByMouse)
{
    TEditWindow<TFloatEdit> w;
    w.Edit->SetValue(12.5L);
    QTest::keyClick(w.Edit, Qt::Key_Tab);
    ASSERT_TRUE(w.Other->hasFocus());
    QTest::keyClick(w.Other, Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_TRUE(w.Edit->hasFocus());
    EXPECT_EQ(w.Edit->selectedText(), QStringLiteral("12,50"));
    w.Other->setFocus(Qt::TabFocusReason);
    QTest::mouseClick(w.Edit, Qt::LeftButton, {}, QPoint(3, w.Edit->height() / 2));
    ASSERT_TRUE(w.Edit->hasFocus());
    EXPECT_TRUE(w.Edit->selectedText().isEmpty());
    // A plain QLineEdit selects its text when Tab brings the focus, so with AutoSelect off the
    // edit has to prevent that as well.
    w.Edit->SetAutoSelect(false);
    w.Other->setFocus(Qt::TabFocusReason);
    w.Edit->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(w.Edit->selectedText().isEmpty());
}

TEST_F(NumberEdTest, AMessageOverTheWindowIsNoExitOfTheEdit)
{
    TEditWindow<TFloatEdit> w;
    QSignalSpy exited(w.Edit, &TCustomNumEdit::Exited);
    w.Type(QStringLiteral("3"));
    widgettest::TModalCollector reports;
    QMessageBox::information(&w.Window, QStringLiteral("Test"), QStringLiteral("darüber"));
    EXPECT_EQ(reports.Texts(), QStringList { QStringLiteral("darüber") });
    // Had the message counted as an exit, the text would be "3,00" by now.
    EXPECT_EQ(w.Edit->text(), QStringLiteral("3"));
    EXPECT_EQ(exited.count(), 0);
}

TEST_F(NumberEdTest, EnterOnTheDefaultButtonDoesNotLeaveTheEdit)
{
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* edit = new TFloatEdit(&dialog);
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setDefault(true);
    layout->addWidget(edit);
    layout->addWidget(ok);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QString textAtOk;
    // Slots run in the order they were connected, so the text is read after accept() has hidden
    // the dialog; even that must not format it as "2,00".
    QObject::connect(ok, &QPushButton::clicked, [&] { textAtOk = edit->text(); });
    // exec() blocks, so the typing is queued beforehand and runs once the dialog's event loop has
    // started.
    QTimer::singleShot(0, &dialog, [&] {
        edit->setFocus(Qt::TabFocusReason);
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("2"));
        widgettest::KeyClickAsUser(edit, Qt::Key_Return);
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(textAtOk, QStringLiteral("2"));
    EXPECT_EQ(edit->StoredValue(), 2.0L);
}

TEST_F(NumberEdTest, RightAlignmentIsMirroredUnderRightToLeft)
{
    TFloatEdit edit;
    edit.SetAlignment(TCustomNumEdit::taRightJustify);
    // The mask leaves out the vertical flags that alignment() also carries. AlignRight without
    // AlignAbsolute means the trailing side, so the flag itself stays and only visualAlignment
    // turns it into left.
    EXPECT_EQ(edit.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    edit.setLayoutDirection(Qt::RightToLeft);
    EXPECT_TRUE(QStyle::visualAlignment(edit.layoutDirection(), edit.alignment()) & Qt::AlignLeft);
    edit.SetAlignment(TCustomNumEdit::taCenter);
    EXPECT_EQ(edit.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
}

// Under the C locale the point is the decimal separator and the comma is refused. Runs in a
// child process, because QLocale::system() reads the locale once.
TEST_F(NumberEdTest, PointLocaleTakesThePointAndRefusesTheComma)
{
    // The test starts itself again: when the expected decimal point is not ".", it runs a child
    // for this same test under "C" and returns. The child finds "." here and goes on below, which
    // ends the recursion. The filter repeats the test's name and has to change with it.
    if (testutil::ExpectedDecimalPoint() != ".") {
        const testutil::TLocaleChildResult run = testutil::RunTestsUnderLocale(
            "C", ".", "NumberEdTest.PointLocaleTakesThePointAndRefusesTheComma");
        EXPECT_EQ(run.ExitCode, 0) << run.Output;
        // A filter that matches no test also ends with exit code 0, so the count of passed tests
        // is checked as well.
        EXPECT_NE(run.Output.find("[  PASSED  ] 1 test"), std::string::npos) << run.Output;
        return;
    }
    TEditWindow<TFloatEdit> w;
    w.Type(QStringLiteral("1,"));
    EXPECT_EQ(BeepCount, 1);
    EXPECT_EQ(w.Edit->text(), QStringLiteral("1"));
    QTest::keyClicks(w.Edit, QStringLiteral(".5"));
    EXPECT_EQ(BeepCount, 1);
    w.TabAway();
    EXPECT_EQ(w.Edit->text(), QStringLiteral("1.50"));
    EXPECT_EQ(w.Edit->Value(), 1.5L);
}

} // namespace
