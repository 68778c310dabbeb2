// The margins dialog driven like a user: it opens with the designed layout, returns what was
// typed only on OK, and keeps its caption and state from one call to the next.
#include "widgets/GermanLocale.h"
#include "widgets/WidgetTestHelper.h"

#include "lib/widgets/NumberEd.h"
#include "ui/dialogs/MessageDialogs.h"
#include "ui/dialogs/Randdlg.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

using widgettest::TypeInto;
using widgettest::WhenModalShown;

void ExpectMargins(const TFRect& Rand, double Left, double Top, double Right, double Bottom)
{
    EXPECT_DOUBLE_EQ(Rand.Left, Left);
    EXPECT_DOUBLE_EQ(Rand.Top, Top);
    EXPECT_DOUBLE_EQ(Rand.Right, Right);
    EXPECT_DOUBLE_EQ(Rand.Bottom, Bottom);
}

class RanddlgTest : public testing::Test
{
protected:
    // Runs the full form on Rand and Einzug with Act doing the user's part.
    bool Run(const std::function<void(TRandDialog*)>& Act, bool ShowEzg = true,
        const QString& Title = QString(), QPoint Pos = DefaultDialogPos())
    {
        WhenModalShown([&](QWidget*) { Act(&Dialog); });
        return Dialog.Execute(Pos, Title, ShowEzg, Rand, Einzug);
    }

    TRandDialog Dialog;
    TFRect Rand { 0.5, 0.5, 0.5, 0.5 };
    double Einzug = 0.0;
};

TEST_F(RanddlgTest, OpensWithTheDesignedLayoutAndTexts)
{
    const bool result = Run([](TRandDialog* d) {
        widgettest::SaveDialogPicture(d, QStringLiteral("Randdlg"));
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Papierränder"));
        EXPECT_EQ(d->size(), QSize(316, 165));
        EXPECT_EQ(d->GroupBox1->title(), QStringLiteral("Ränder der Druckseite"));
        EXPECT_EQ(d->GroupBox1->geometry(), QRect(5, 5, 306, 91));
        const struct
        {
            QLabel* Label;
            const char* Text;
            QRect Geometry;
        } labels[] = {
            { d->Label1, "Oben:", QRect(15, 30, 30, 13) },
            { d->Label8, "cm", QRect(115, 30, 13, 13) },
            { d->Label2, "Unten:", QRect(15, 65, 33, 13) },
            { d->Label3, "cm", QRect(115, 65, 13, 13) },
            { d->Label4, "Links:", QRect(155, 30, 27, 13) },
            { d->Label5, "cm", QRect(265, 30, 13, 13) },
            { d->Label6, "Rechts:", QRect(155, 65, 37, 13) },
            { d->Label7, "cm", QRect(265, 65, 13, 13) },
            { d->EinzugLabel, "Papiereinzug:", QRect(5, 110, 65, 13) },
            { d->EinzugEinheit, "cm", QRect(145, 110, 13, 13) },
        };
        for (const auto& l : labels) {
            EXPECT_EQ(l.Label->text(), QString::fromUtf8(l.Text));
            // At its designed place, at least its designed size, grown where the text needs
            // more room than it had in the design.
            EXPECT_EQ(l.Label->pos(), l.Geometry.topLeft()) << l.Text;
            EXPECT_GE(l.Label->width(), l.Geometry.width()) << l.Text;
            EXPECT_EQ(l.Label->height(), l.Geometry.height()) << l.Text;
            EXPECT_EQ(widgettest::TextPixelsCutOff(l.Label), 0) << l.Text;
            EXPECT_TRUE(l.Label->isVisible()) << l.Text;
        }
        const struct
        {
            TFloatEdit* Edit;
            QRect Geometry;
        } edits[] = {
            { d->ObenEdit, QRect(60, 25, 51, 21) },
            { d->UntenEdit, QRect(60, 60, 51, 21) },
            { d->LinksEdit, QRect(210, 25, 51, 21) },
            { d->RechtsEdit, QRect(210, 60, 51, 21) },
            { d->EinzugEdit, QRect(90, 105, 51, 21) },
        };
        for (const auto& e : edits) {
            EXPECT_EQ(e.Edit->geometry(), e.Geometry) << e.Edit->objectName().toStdString();
            EXPECT_TRUE(e.Edit->isVisible());
            EXPECT_EQ(e.Edit->FloatFormat(), ffFixed);
            EXPECT_EQ(e.Edit->Digits(), 6);
            EXPECT_EQ(e.Edit->Decimal(), 2);
            EXPECT_TRUE(e.Edit->ThSeparator().isNull());
        }
        EXPECT_EQ(d->ObenEdit->text(), QStringLiteral("0,50"));
        EXPECT_EQ(d->EinzugEdit->text(), QStringLiteral("0,00"));
        EXPECT_EQ(d->OKBtn->text(), QStringLiteral("OK"));
        EXPECT_TRUE(d->OKBtn->isDefault());
        EXPECT_FALSE(d->OKBtn->icon().isNull());
        EXPECT_EQ(d->CancelBtn->text(), QStringLiteral("Abbrechen"));
        // Anchored to the lower right corner: 6 px up with the smaller height.
        EXPECT_EQ(d->OKBtn->geometry(), QRect(139, 128, 76, 31));
        EXPECT_EQ(d->CancelBtn->geometry(), QRect(225, 128, 86, 31));
        // The first control has the focus with its text selected.
        EXPECT_TRUE(d->ObenEdit->hasFocus());
        EXPECT_EQ(d->ObenEdit->selectedText(), QStringLiteral("0,50"));
        QTest::mouseClick(d->CancelBtn, Qt::LeftButton);
    });
    EXPECT_FALSE(result);
}

TEST_F(RanddlgTest, WithoutPaperFeedFourEditsAndAShorterForm)
{
    TFRect rand { 1.0, 2.0, 3.0, 4.0 };
    WhenModalShown([&](QWidget*) {
        widgettest::SaveDialogPicture(&Dialog, QStringLiteral("Randdlg-ohne-Einzug"));
        EXPECT_EQ(Dialog.size(), QSize(316, 135));
        EXPECT_FALSE(Dialog.EinzugEdit->isVisible());
        EXPECT_FALSE(Dialog.EinzugLabel->isVisible());
        EXPECT_FALSE(Dialog.EinzugEinheit->isVisible());
        EXPECT_EQ(Dialog.OKBtn->geometry(), QRect(139, 98, 76, 31));
        EXPECT_EQ(Dialog.GroupBox1->geometry(), QRect(5, 5, 306, 91));
        EXPECT_EQ(Dialog.UntenEdit->text(), QStringLiteral("4,00"));
        QTest::mouseClick(Dialog.OKBtn, Qt::LeftButton);
    });
    EXPECT_TRUE(Dialog.Execute(DefaultDialogPos(), QString(), rand));
    ExpectMargins(rand, 1.0, 2.0, 3.0, 4.0);

    // The next full call shows the row again.
    EXPECT_FALSE(Run([](TRandDialog* d) {
        EXPECT_EQ(d->size(), QSize(316, 165));
        EXPECT_TRUE(d->EinzugEdit->isVisible());
        QTest::keyClick(d, Qt::Key_Escape);
    }));
}

TEST_F(RanddlgTest, CancelLeavesEverythingAsItWasAlsoAfterTyping)
{
    const struct
    {
        const char* Name;
        std::function<void(TRandDialog*)> Cancel;
    } cancels[] = {
        { "Escape", [](TRandDialog* d) { QTest::keyClick(d->RechtsEdit, Qt::Key_Escape); } },
        { "Abbrechen", [](TRandDialog* d) { QTest::mouseClick(d->CancelBtn, Qt::LeftButton); } },
        { "the title bar's close", [](TRandDialog* d) { d->close(); } },
    };
    for (const auto& cancel : cancels) {
        SCOPED_TRACE(cancel.Name);
        Rand = { 0.5, 0.6, 0.7, 0.8 };
        Einzug = 1.25;
        const bool result = Run([&](TRandDialog* d) {
            TypeInto(d->ObenEdit, QStringLiteral("3"));
            TypeInto(d->EinzugEdit, QStringLiteral("9"));
            TypeInto(d->RechtsEdit, QStringLiteral("4,5"));
            cancel.Cancel(d);
        });
        EXPECT_FALSE(result);
        ExpectMargins(Rand, 0.5, 0.6, 0.7, 0.8);
        EXPECT_EQ(Einzug, 1.25);
    }
}

TEST_F(RanddlgTest, OkReturnsWhatWasTypedAlsoWhenEnterConfirmsInTheEdit)
{
    const bool result = Run([](TRandDialog* d) {
        TypeInto(d->UntenEdit, QStringLiteral("1,5"));
        TypeInto(d->LinksEdit, QStringLiteral("-1"));
        TypeInto(d->EinzugEdit, QStringLiteral("0,75"));
        // The focus never leaves this edit: Enter confirms its text as typed.
        TypeInto(d->ObenEdit, QStringLiteral("2"));
        widgettest::KeyClickAsUser(d->ObenEdit, Qt::Key_Return);
        EXPECT_EQ(d->ObenEdit->text(), QStringLiteral("2"));
    });
    EXPECT_TRUE(result);
    // Negative margins are taken as typed.
    ExpectMargins(Rand, -1.0, 2.0, 0.5, 1.5);
    EXPECT_DOUBLE_EQ(Einzug, 0.75);
}

TEST_F(RanddlgTest, TabMovesThroughTheFormRowByRow)
{
    Run([](TRandDialog* d) {
        const QWidget* expected[] = { d->LinksEdit, d->UntenEdit, d->RechtsEdit, d->EinzugEdit,
            d->OKBtn, d->CancelBtn, d->ObenEdit };
        for (const QWidget* next : expected) {
            widgettest::KeyClickAsUser(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
        }
        // Each edit entered by Tab has its text selected.
        EXPECT_EQ(d->ObenEdit->selectedText(), d->ObenEdit->text());
        QTest::keyClick(d, Qt::Key_Escape);
    });
}

TEST_F(RanddlgTest, HundredthsOfACentimetreGoThereAndBack)
{
    TRect rand { 50, 150, 1234, 7 };
    WhenModalShown([&](QWidget*) {
        EXPECT_EQ(Dialog.ObenEdit->text(), QStringLiteral("1,50"));
        EXPECT_EQ(Dialog.LinksEdit->text(), QStringLiteral("0,50"));
        EXPECT_EQ(Dialog.RechtsEdit->text(), QStringLiteral("12,34"));
        EXPECT_EQ(Dialog.UntenEdit->text(), QStringLiteral("0,07"));
        QTest::mouseClick(Dialog.OKBtn, Qt::LeftButton);
    });
    EXPECT_TRUE(Dialog.Execute(DefaultDialogPos(), QString(), rand));
    EXPECT_EQ(rand.Left, 50);
    EXPECT_EQ(rand.Top, 150);
    EXPECT_EQ(rand.Right, 1234);
    EXPECT_EQ(rand.Bottom, 7);

    // Halves of a hundredth round to the even neighbour; Enter keeps the typed text.
    WhenModalShown([&](QWidget*) {
        TypeInto(Dialog.LinksEdit, QStringLiteral("0,375"));
        TypeInto(Dialog.ObenEdit, QStringLiteral("0,125"));
        widgettest::KeyClickAsUser(Dialog.ObenEdit, Qt::Key_Return);
    });
    EXPECT_TRUE(Dialog.Execute(DefaultDialogPos(), QString(), rand));
    EXPECT_EQ(rand.Top, 12);
    // Leaving the edit rewrote 0,375 with two decimals as 0,38.
    EXPECT_EQ(rand.Left, 38);

    // Cancel leaves the rectangle alone.
    WhenModalShown([&](QWidget*) {
        TypeInto(Dialog.ObenEdit, QStringLiteral("9"));
        QTest::keyClick(Dialog.ObenEdit, Qt::Key_Escape);
    });
    EXPECT_FALSE(Dialog.Execute(DefaultDialogPos(), QString(), rand));
    EXPECT_EQ(rand.Top, 12);
}

TEST_F(RanddlgTest, AnEmptyTitleKeepsTheLastCaption)
{
    const auto expectTitleThenCancel = [](const char* Title) {
        return [Title](TRandDialog* d) {
            EXPECT_EQ(d->windowTitle(), QString::fromUtf8(Title));
            // Each showing enters the first edit afresh, also when it had the focus last time.
            EXPECT_TRUE(d->ObenEdit->hasFocus());
            EXPECT_EQ(d->ObenEdit->selectedText(), d->ObenEdit->text());
            QTest::keyClicks(d->ObenEdit, QStringLiteral("1"));
            QTest::keyClick(d, Qt::Key_Escape);
        };
    };
    Run(expectTitleThenCancel("Papierränder"));
    Run(expectTitleThenCancel("Ränder für A4"), true, QStringLiteral("Ränder für A4"));
    Run(expectTitleThenCancel("Ränder für A4"));
}

TEST_F(RanddlgTest, ATextThatDoesNotConvertLeavesExecuteAtItsReadBack)
{
    Rand = { 0.5, 0.6, 0.7, 0.8 };
    Einzug = 1.0;
    widgettest::TModalCollector reports({ &Dialog });
    bool result = false;
    EXPECT_THROW(result = Run([&](TRandDialog* d) {
        TypeInto(d->ObenEdit, QStringLiteral("3"));
        TypeInto(d->RechtsEdit, QStringLiteral("2"));
        TypeInto(d->UntenEdit, QStringLiteral("1e"));
        d->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(d));
        widgettest::KeyClickAsUser(d->UntenEdit, Qt::Key_Return);
    }),
        EConvertError);
    EXPECT_FALSE(result);
    // Typing "e" already showed the error once.
    EXPECT_EQ(
        reports.Texts(), QStringList { QStringLiteral("'1e' ist kein gültiger Gleitkommawert") });
    // Top was read before Bottom failed; the rest keep their old values.
    ExpectMargins(Rand, 0.5, 3.0, 0.7, 0.8);
    EXPECT_EQ(Einzug, 1.0);
}

// "1e999" is written like a number but is none a margin can hold: it is refused like "1e" at
// the read-back, not returned as an endless margin.
TEST_F(RanddlgTest, AValueBeyondAnyFiniteNumberIsAConversionError)
{
    for (const char* typed : { "1e999", "-1e999" }) {
        Rand = { 0.5, 0.6, 0.7, 0.8 };
        Einzug = 1.0;
        const QString text = QString::fromLatin1(typed);
        std::string message;
        try {
            Run([&](TRandDialog* d) {
                TypeInto(d->ObenEdit, QStringLiteral("3"));
                // Set at once, so that no half-typed text reports on the way.
                d->UntenEdit->setFocus(Qt::TabFocusReason);
                d->UntenEdit->setText(text);
                widgettest::KeyClickAsUser(d->UntenEdit, Qt::Key_Return);
            });
            ADD_FAILURE() << typed << " was taken";
        } catch (const EConvertError& error) {
            message = error.what();
        }
        EXPECT_EQ(QString::fromStdString(message),
            QStringLiteral("'%1' ist kein gültiger Gleitkommawert").arg(text));
        ExpectMargins(Rand, 0.5, 3.0, 0.7, 0.8);
        EXPECT_EQ(Einzug, 1.0);
    }
    // The same for the paper feed, the last value read back.
    Rand = { 0.5, 0.6, 0.7, 0.8 };
    EXPECT_THROW(Run([&](TRandDialog* d) {
        d->EinzugEdit->setFocus(Qt::TabFocusReason);
        d->EinzugEdit->setText(QStringLiteral("2e400"));
        widgettest::KeyClickAsUser(d->EinzugEdit, Qt::Key_Return);
    }),
        EConvertError);
    ExpectMargins(Rand, 0.5, 0.6, 0.7, 0.8);
    EXPECT_EQ(Einzug, 1.0);
}

TEST_F(RanddlgTest, OpensAtTheGivenPointInsideTheWorkArea)
{
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    // The frame keeps its size between these calls, so the fit can be worked out from it.
    const QPoint inside = work.topLeft() + QPoint(100, 80);
    Run(
        [&](TRandDialog* d) {
            EXPECT_EQ(d->frameGeometry().topLeft(), inside);
            QTest::keyClick(d, Qt::Key_Escape);
        },
        true, QString(), inside);
    // Too near the lower right corner: 20 px inside the right edge, 30 above the bottom.
    Run(
        [&](TRandDialog* d) {
            const QSize frame = d->frameGeometry().size();
            EXPECT_EQ(d->frameGeometry().topLeft(),
                QPoint(work.x() + work.width() - 20 - frame.width(),
                    work.y() + work.height() - 30 - frame.height()));
            QTest::keyClick(d, Qt::Key_Escape);
        },
        true, QString(), work.bottomRight() - QPoint(50, 50));
    // A negative coordinate centres the dialog.
    Run(
        [&](TRandDialog* d) {
            EXPECT_LE(std::abs(d->frameGeometry().center().x() - work.center().x()), 2);
            EXPECT_LE(std::abs(d->frameGeometry().center().y() - work.center().y()), 2);
            QTest::keyClick(d, Qt::Key_Escape);
        },
        true, QString(), QPoint(-5, 300));
}

} // namespace
