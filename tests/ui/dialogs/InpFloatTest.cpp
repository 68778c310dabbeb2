// The number input dialog driven like a user, with the distance command's arguments unless a
// case says otherwise: caption "Mosaikor", "Abstände:", "cm", ffFixed, 4 digits, 1 decimal,
// bounds 0 and 10.
#include "widgets/GermanLocale.h"
#include "widgets/WidgetTestHelper.h"

#include "lib/widgets/NumberEd.h"
#include "ui/dialogs/InpFloat.h"
#include "ui/dialogs/MessageDialogs.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

using widgettest::KeyClickAsUser;
using widgettest::TypeInto;
using widgettest::WhenModalShown;

// Each test starts with a live dialog behind the shared reference InputFloatDialog and ends with
// pending deletions carried out, so that a dialog released in one test is gone before the next
// begins.
class InpFloatTest : public testing::Test
{
protected:
    // The program makes the shared instance at start; the tests do the same so that they can
    // reach its controls and tell it from the messages it shows.
    void SetUp() override
    {
        // A call that returns normally empties the shared reference, while one that ends in
        // EConvertError leaves it filled. Only the first case needs a new dialog here; in the
        // second the test goes on with the old one.
        if (!InputFloatDialog)
            InputFloatDialog = new TInputFloatDialog();
        Dialog = InputFloatDialog;
    }
    void TearDown() override
    {
        // No event loop runs between the tests, so a deletion asked for with deleteLater would
        // stay pending. Sending the DeferredDelete events by hand carries it out now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Registers Act for the moment the dialog is open, then blocks in InputFloat until the dialog
    // has closed, so Act has to end by closing it. Value goes in as the start value and comes out
    // as the result; an EConvertError passes through to the test.
    bool AskDistance(const std::function<void(TInputFloatDialog*)>& Act, double& Value,
        const QString& Cancel = QString(), QPoint Pos = DefaultDialogPos())
    {
        // Act gets the dialog that SetUp provided, not whichever window the helper passes.
        // Capturing Act by reference holds because InputFloat keeps this frame alive while the
        // dialog is open.
        TInputFloatDialog* dialog = Dialog;
        WhenModalShown([&, dialog](QWidget*) { Act(dialog); });
        return InputFloat(Pos, QStringLiteral("Mosaikor"), QStringLiteral("Abstände:"),
            QStringLiteral("cm"), Cancel, ffFixed, 4, 1, 0.0, 10.0, Value);
    }

    // A QPointer turns null by itself when the dialog is deleted. The shared reference can already
    // be empty while this one still points to the dialog.
    QPointer<TInputFloatDialog> Dialog;
};

// The checks run in the callback, as focus, selection and sizes mean something only while the
// dialog is open. The start value 1.0 appears as "1,0": one decimal, with the German comma.
TEST_F(InpFloatTest, OpensWithTheDesignedLayoutAndTheCallersTexts)
{
    double distance = 1.0;
    const bool result = AskDistance(
        [](TInputFloatDialog* d) {
            widgettest::SaveDialogPicture(d, QStringLiteral("InpFloat"));
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Mosaikor"));
            EXPECT_EQ(d->size(), QSize(195, 96));
            EXPECT_EQ(d->DescLabel->text(), QStringLiteral("Abstände:"));
            EXPECT_EQ(d->DescLabel->pos(), QPoint(10, 10));
            EXPECT_EQ(d->UnitLabel->text(), QStringLiteral("cm"));
            EXPECT_EQ(d->UnitLabel->pos(), QPoint(115, 33));
            // The labels size themselves to their texts.
            EXPECT_EQ(d->DescLabel->size(), d->DescLabel->sizeHint());
            EXPECT_EQ(d->FloatEdit->geometry(), QRect(10, 30, 96, 21));
            EXPECT_EQ(d->FloatEdit->text(), QStringLiteral("1,0"));
            EXPECT_TRUE(d->FloatEdit->hasFocus());
            EXPECT_EQ(d->FloatEdit->selectedText(), QStringLiteral("1,0"));
            EXPECT_FALSE(d->FloatEdit->RangeCheck());
            EXPECT_EQ(d->OKBtn->geometry(), QRect(10, 60, 71, 31));
            EXPECT_TRUE(d->OKBtn->isDefault());
            EXPECT_EQ(d->CancelBtn->geometry(), QRect(90, 60, 96, 31));
            EXPECT_EQ(d->CancelBtn->text(), QStringLiteral("Abbrechen"));
            // Each Tab goes to the control that has the focus at that moment, which walks the tab
            // order from the edit to OK to cancel.
            KeyClickAsUser(d->FloatEdit, Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), d->OKBtn);
            KeyClickAsUser(d->OKBtn, Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), d->CancelBtn);
            QTest::mouseClick(d->OKBtn, Qt::LeftButton);
        },
        distance);
    EXPECT_TRUE(result);
    EXPECT_EQ(distance, 1.0);
}

// 12.0 lies above the upper bound 10, so the edit opens with "10,0". Return without any typing
// hands back 10.0, so the caller's value can change although the user entered nothing.
TEST_F(InpFloatTest, AValueOutsideTheBoundsIsShownClampedAndReturnedSo)
{
    double distance = 12.0;
    EXPECT_TRUE(AskDistance(
        [](TInputFloatDialog* d) {
            EXPECT_EQ(d->FloatEdit->text(), QStringLiteral("10,0"));
            KeyClickAsUser(d->FloatEdit, Qt::Key_Return);
        },
        distance));
    EXPECT_EQ(distance, 10.0);
}

// The edit holds 2.345 but shows "2,3" at one decimal. OK takes the result from the text, so the
// digits that are not shown are lost even when nothing was typed.
TEST_F(InpFloatTest, MoreDecimalsThanShownAreStoredButTheShownTextIsReturned)
{
    double distance = 2.345;
    EXPECT_TRUE(AskDistance(
        [](TInputFloatDialog* d) {
            EXPECT_EQ(d->FloatEdit->text(), QStringLiteral("2,3"));
            // The cast widens the double 2.345, so both sides carry the same rounding error. The
            // literal 2.345L would be a slightly different number.
            EXPECT_EQ(d->FloatEdit->StoredValue(), static_cast<long double>(2.345));
            KeyClickAsUser(d->FloatEdit, Qt::Key_Return);
        },
        distance));
    EXPECT_DOUBLE_EQ(distance, 2.3);
}

// Return triggers OK while the focus stays in the edit. Nothing has clamped the text by then, so
// 25 meets the range check as typed and is refused.
TEST_F(InpFloatTest, TwentyFiveWithEnterIsRefusedWithTheRangeMessageAtTheEdit)
{
    double distance = 1.0;
    // The dialog is passed so that the collector leaves it alone and records only the messages
    // opened on top of it.
    widgettest::TModalCollector messages({ Dialog });
    QPoint corner;
    const bool result = AskDistance(
        [&](TInputFloatDialog* d) {
            // The message belongs at the lower right corner of the edit. For an edit of 96 by 21
            // pixels that is the local point (96, 21), one pixel beyond QRect::bottomRight().
            corner = d->FloatEdit->mapToGlobal(QPoint(0, 0))
                + QPoint(d->FloatEdit->width(), d->FloatEdit->height());
            TypeInto(d->FloatEdit, QStringLiteral("25"));
            KeyClickAsUser(d->FloatEdit, Qt::Key_Return);
            // The dialog stays open with the text as typed.
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ(d->FloatEdit->text(), QStringLiteral("25"));
            // Leaves the callback unless exactly one message came, so that index 0 below is valid.
            ASSERT_EQ(messages.Shown().size(), 1u);
            EXPECT_EQ(messages.Shown()[0].Text,
                QStringLiteral("Fehler: Bereichsüberschreitung (0,0 .. 10,0)"));
            EXPECT_EQ(messages.Shown()[0].Title, QStringLiteral("Fehler"));
            EXPECT_EQ(messages.Shown()[0].Position, corner);
            QTest::keyClick(d, Qt::Key_Escape);
        },
        distance, QString(), QPoint(100, 80));
    EXPECT_FALSE(result);
    EXPECT_EQ(distance, 1.0);
}

// Unlike Return, a mouse click first moves the focus to OK. Leaving the edit clamps 25 to "10,0",
// so OK finds a value within the bounds and no message appears.
TEST_F(InpFloatTest, TwentyFiveWithAClickOnOkIsClampedOnLeavingAndReturned)
{
    double distance = 1.0;
    widgettest::TModalCollector messages({ Dialog });
    QString textAtClick;
    // The text has to be taken while the click is handled, because the dialog is released by the
    // time the call returns.
    QObject::connect(Dialog->OKBtn, &QPushButton::clicked,
        [this, &textAtClick] { textAtClick = Dialog->FloatEdit->text(); });
    EXPECT_TRUE(AskDistance(
        [](TInputFloatDialog* d) {
            TypeInto(d->FloatEdit, QStringLiteral("25"));
            QTest::mouseClick(d->OKBtn, Qt::LeftButton);
        },
        distance));
    EXPECT_EQ(textAtClick, QStringLiteral("10,0"));
    EXPECT_EQ(distance, 10.0);
    EXPECT_TRUE(messages.Shown().empty());
}

// At two decimals the lower bound 3.14159 becomes 3.14, and the start value 1.0 is raised to it.
// With the unrounded bound, the shown "3,14" would itself lie below the minimum and be out of
// range.
TEST_F(InpFloatTest, BoundsAreRoundedToTheDecimalsFirst)
{
    double value = 1.0;
    WhenModalShown([this](QWidget*) {
        EXPECT_EQ(Dialog->FloatEdit->MinValue(), static_cast<long double>(3.14));
        EXPECT_EQ(Dialog->FloatEdit->MaxValue(), static_cast<long double>(7.5));
        EXPECT_EQ(Dialog->FloatEdit->text(), QStringLiteral("3,14"));
        QTest::mouseClick(Dialog->OKBtn, Qt::LeftButton);
    });
    EXPECT_TRUE(InputFloat(DefaultDialogPos(), QString(), QStringLiteral("Wert:"), QString(),
        QString(), ffFixed, 6, 2, 3.14159, 7.5, value));
    EXPECT_DOUBLE_EQ(value, 3.14);
}

// The typed 7 lies within the bounds, so only the way of closing decides that 1.5 is kept.
TEST_F(InpFloatTest, CancelReturnsFalseAndKeepsTheValueAfterTyping)
{
    const struct
    {
        const char* Name;
        std::function<void(TInputFloatDialog*)> Cancel;
    } cancels[] = {
        { "Escape", [](TInputFloatDialog* d) { QTest::keyClick(d->FloatEdit, Qt::Key_Escape); } },
        { "Schließen",
            [](TInputFloatDialog* d) { QTest::mouseClick(d->CancelBtn, Qt::LeftButton); } },
        { "the title bar's close", [](TInputFloatDialog* d) { d->close(); } },
    };
    for (const auto& cancel : cancels) {
        SCOPED_TRACE(cancel.Name);
        // Each call uses up its dialog, and gtest runs SetUp and TearDown only around the whole
        // test. Without this call Dialog would be null from the second round on; in the first
        // round SetUp keeps the dialog that is already there.
        SetUp();
        double distance = 1.5;
        EXPECT_FALSE(AskDistance(
            [&](TInputFloatDialog* d) {
                TypeInto(d->FloatEdit, QStringLiteral("7"));
                cancel.Cancel(d);
            },
            distance));
        EXPECT_EQ(distance, 1.5);
        TearDown();
    }
}

TEST_F(InpFloatTest, EachCallAfterTheFirstBuildsAFreshDialog)
{
    double distance = 1.0;
    // A second QPointer to the first dialog, which shows later that the object itself was deleted
    // and not just the shared reference emptied.
    QPointer<TInputFloatDialog> first = Dialog;
    EXPECT_FALSE(AskDistance(
        [](TInputFloatDialog* d) {
            EXPECT_EQ(d->CancelBtn->text(), QStringLiteral("Schließen"));
            QTest::keyClick(d, Qt::Key_Escape);
        },
        distance, QStringLiteral("Schließen")));
    // Released after use: the reference is empty and the instance goes with the next events.
    EXPECT_TRUE(InputFloatDialog.isNull());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());

    // The fresh one has the designed cancel caption again, and an empty one keeps it.
    QString cancelText;
    // AskDistance would pass on Dialog, which is null by now. The new instance is reached only
    // through the modal window handed to the callback.
    WhenModalShown([&](QWidget* modal) {
        auto* d = qobject_cast<TInputFloatDialog*>(modal);
        ASSERT_NE(d, nullptr);
        cancelText = d->CancelBtn->text();
        QTest::keyClick(d, Qt::Key_Escape);
    });
    EXPECT_FALSE(InputFloat(QPoint(40, 40), QString(), QString(), QString(), QString(), ffFixed, 4,
        1, 0.0, 10.0, distance));
    EXPECT_EQ(cancelText, QStringLiteral("Abbrechen"));
    EXPECT_TRUE(InputFloatDialog.isNull());
}

// "1e" has an exponent without digits, so the conversion at OK fails and EConvertError leaves
// InputFloat before the dialog is released. The second call gets 1.0 back on a bare Return, so it
// must have replaced the leftover "1e" in the reused dialog.
TEST_F(InpFloatTest, ATextThatDoesNotConvertAtOkKeepsTheValueAndTheInstance)
{
    double distance = 1.0;
    widgettest::TModalCollector messages({ Dialog });
    TInputFloatDialog* before = Dialog;
    EXPECT_THROW(AskDistance(
                     [&](TInputFloatDialog* d) {
                         TypeInto(d->FloatEdit, QStringLiteral("1e"));
                         d->activateWindow();
                         EXPECT_TRUE(QTest::qWaitForWindowActive(d));
                         KeyClickAsUser(d->FloatEdit, Qt::Key_Return);
                     },
                     distance),
        EConvertError);
    EXPECT_EQ(distance, 1.0);
    EXPECT_EQ(
        messages.Texts(), QStringList { QStringLiteral("'1e' ist kein gültiger Gleitkommawert") });
    // Not released: the next call reuses the same dialog.
    ASSERT_FALSE(InputFloatDialog.isNull());
    EXPECT_EQ(InputFloatDialog.data(), before);
    EXPECT_TRUE(AskDistance(
        [&](TInputFloatDialog* d) {
            EXPECT_EQ(d, before);
            KeyClickAsUser(d->FloatEdit, Qt::Key_Return);
        },
        distance));
    EXPECT_EQ(distance, 1.0);
}

// Without bounds (both 0) nothing clamps "1e999", a number no double holds: it is refused at
// OK like any text that does not convert, not returned as an endless value.
TEST_F(InpFloatTest, AValueBeyondAnyFiniteNumberIsAConversionErrorAtOk)
{
    double value = 1.0;
    // AskDistance has fixed bounds of 0 and 10, so this case calls InputFloat itself.
    WhenModalShown([this](QWidget*) {
        Dialog->FloatEdit->setText(QStringLiteral("1e999"));
        KeyClickAsUser(Dialog->FloatEdit, Qt::Key_Return);
    });
    EXPECT_THROW(InputFloat(DefaultDialogPos(), QString(), QStringLiteral("Wert:"), QString(),
                     QString(), ffFixed, 6, 2, 0.0, 0.0, value),
        EConvertError);
    EXPECT_EQ(value, 1.0);
}

// The point is where the corner of the window frame goes, title bar included, hence frameGeometry
// and not geometry. Escape merely ends the call; its result does not matter here.
TEST_F(InpFloatTest, OpensAtThePointGiven)
{
    double distance = 1.0;
    AskDistance(
        [](TInputFloatDialog* d) {
            EXPECT_EQ(d->frameGeometry().topLeft(), QPoint(100, 80));
            QTest::keyClick(d, Qt::Key_Escape);
        },
        distance, QString(), QPoint(100, 80));
}

} // namespace
