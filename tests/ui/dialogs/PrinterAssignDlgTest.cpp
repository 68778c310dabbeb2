// The port assignment dialog driven like a user: it lists the queues and devices, shows the
// current assignment, and gives the chosen one only on OK. The print system is asked beside
// the dialog's work: a scheduler that does not answer neither holds the dialog up nor its
// close.
#include "widgets/WidgetTestHelper.h"

#include "PrivateCupsd.h"
#include "SilentScheduler.h"
#include "testutil.h"

#include "platform/PrinterDevices.h"
#include "ui/dialogs/PrinterAssignDlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

using widgettest::WhenModalShown;

const std::vector<TPrintQueue> Queues { { "laser", "Laser im Flur", true },
    { "tinte", "", false } };

QStringList ItemTexts(const QListWidget* List)
{
    QStringList texts;
    for (int i = 0; i < List->count(); ++i)
        texts << List->item(i)->text();
    return texts;
}

int RowOf(const QListWidget* List, const QString& Text)
{
    for (int i = 0; i < List->count(); ++i) {
        if (List->item(i)->text() == Text)
            return i;
    }
    return -1;
}

class PrinterAssignDlgTest : public testing::Test
{
protected:
    bool Run(
        int Port, std::string& Assignment, const std::function<void(TPrinterAssignDialog*)>& Act)
    {
        WhenModalShown([&](QWidget*) { Act(&Dialog); });
        return Dialog.Execute(QPoint(40, 30), Port, Assignment);
    }

    TPrinterAssignDialog Dialog;
};

TEST_F(PrinterAssignDlgTest, ListsQueuesAndDevicesAndShowsTheCurrentAssignment)
{
    Dialog.SetChoices(Queues, "", { "/dev/lp0", "/dev/usb/lp0" });
    std::string assignment = "cups:tinte";
    const bool ok = Run(2, assignment, [](TPrinterAssignDialog* d) {
        widgettest::SaveDialogPicture(d, QStringLiteral("PrinterAssignDlg"));
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Drucker zuordnen – LPT2"));
        EXPECT_EQ(d->CurrentLabel->text(), QStringLiteral("LPT2 jetzt: Warteschlange tinte"));
        EXPECT_EQ(ItemTexts(d->ChoiceList),
            QStringList({ "Standarddrucker des Drucksystems", "laser – Laser im Flur (Standard)",
                "tinte", "/dev/lp1 (Vorgabe)", "/dev/lp0", "/dev/usb/lp0" }));
        EXPECT_EQ(d->ChoiceList->currentRow(), 2);
        EXPECT_EQ(d->AssignEdit->text(), QStringLiteral("cups:tinte"));
        // Placed at the point it was given, as the other dialogs are.
        EXPECT_EQ(d->pos(), QPoint(40, 30));
        d->CancelBtn->click();
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(assignment, "cups:tinte");
}

TEST_F(PrinterAssignDlgTest, TheChosenEntryIsGivenOnlyOnOK)
{
    struct TCase
    {
        QString Item; // chosen in the list; empty: the entry is typed
        QString Typed;
        bool Ok;
        std::string Expected;
    };
    const TCase cases[] = {
        { "laser – Laser im Flur (Standard)", "", true, "cups:laser" },
        { "Standarddrucker des Drucksystems", "", true, "cups:" },
        { "/dev/usb/lp0", "", true, "/dev/usb/lp0" },
        { "/dev/lp2 (Vorgabe)", "", true, "/dev/lp2" },
        { "", "/tmp/fifo", true, "/tmp/fifo" },
        { "", "", true, "/dev/lp2" }, // nothing at all: the port's own device
        { "laser – Laser im Flur (Standard)", "", false, "/dev/usb/lp0" },
    };
    for (const TCase& c : cases) {
        Dialog.SetChoices(Queues, "", { "/dev/usb/lp0" });
        std::string assignment = "/dev/usb/lp0";
        const bool ok = Run(3, assignment, [&c](TPrinterAssignDialog* d) {
            if (!c.Item.isEmpty()) {
                const int row = RowOf(d->ChoiceList, c.Item);
                ASSERT_GE(row, 0) << c.Item.toStdString();
                d->ChoiceList->setCurrentRow(row);
            } else {
                widgettest::TypeInto(d->AssignEdit, c.Typed);
            }
            (c.Ok ? d->OKBtn : d->CancelBtn)->click();
        });
        EXPECT_EQ(ok, c.Ok) << c.Item.toStdString();
        EXPECT_EQ(assignment, c.Expected) << c.Item.toStdString() << c.Typed.toStdString();
    }
}

// An entry that cannot be a port is refused with a message that says what a port may be, and
// the dialog stays open with the entry for mending: a regular file would be written over, a
// relative name looked up wherever the program runs.
TEST_F(PrinterAssignDlgTest, ARegularFileOrARelativeNameIsRefused)
{
    testutil::TTempDir dir;
    const std::string notes = dir.File("notes.txt");
    testutil::WriteFileBytes(notes, "Notizen");
    const QString what = " Ein Anschluss ist ein Gerät, eine benannte Pipe (FIFO) oder eine "
                         "Warteschlange des Drucksystems (cups:NAME).";
    struct TCase
    {
        QString Typed;
        QString Message;
    };
    for (const TCase& c :
        { TCase { QString::fromStdString(notes),
              QString::fromStdString(notes) + ": Das ist eine gewöhnliche Datei." + what },
            TCase { "Buero", "Buero: Das ist kein absoluter Pfad." + what } }) {
        Dialog.SetChoices(Queues, "", {});
        std::string assignment = "/dev/lp1";
        const bool ok = Run(2, assignment, [&c](TPrinterAssignDialog* d) {
            widgettest::TModalCollector messages({ d });
            widgettest::TypeInto(d->AssignEdit, c.Typed);
            d->OKBtn->click();
            EXPECT_EQ(messages.Texts(), QStringList { c.Message });
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ(d->AssignEdit->text(), c.Typed);
            d->CancelBtn->click();
        });
        EXPECT_FALSE(ok);
        EXPECT_EQ(assignment, "/dev/lp1");
    }
}

TEST_F(PrinterAssignDlgTest, APrintSystemThatDoesNotAnswerIsSaidInTheList)
{
    Dialog.SetChoices({}, "Der Druckdienst (CUPS) antwortet nicht: Host is down", {});
    std::string assignment = "/dev/lp0";
    Run(1, assignment, [](TPrinterAssignDialog* d) {
        const int row = RowOf(
            d->ChoiceList, QStringLiteral("Der Druckdienst (CUPS) antwortet nicht: Host is down"));
        ASSERT_GE(row, 0);
        EXPECT_FALSE(d->ChoiceList->item(row)->flags() & Qt::ItemIsEnabled);
        EXPECT_EQ(d->CurrentLabel->text(), QStringLiteral("LPT1 jetzt: /dev/lp0"));
        d->CancelBtn->click();
    });
}

// The longest a test waits for the print system: far below the scheduler's own bound, so that
// a dialog that waited for the bound is caught.
constexpr int ListingWaitMs = 10000;

bool QueuesListed(const TPrinterAssignDialog* Dialog)
{
    return QTest::qWaitFor(
        [Dialog] { return RowOf(Dialog->ChoiceList, TPrinterAssignDialog::SearchingNote()) < 0; },
        ListingWaitMs);
}

TEST_F(PrinterAssignDlgTest, TheQueuesOfTheRealSchedulerAreAddedWhenTheyCome)
{
    testutil::TPrivateCupsd cupsd;
    if (!cupsd.Running())
        GTEST_SKIP() << cupsd.SkipReason();
    std::string assignment = "cups:zweite";
    const bool ok = Run(4, assignment, [](TPrinterAssignDialog* d) {
        ASSERT_TRUE(QueuesListed(d));
        const QStringList texts = ItemTexts(d->ChoiceList);
        EXPECT_EQ(texts.mid(0, 5),
            QStringList({ "Standarddrucker des Drucksystems", "gesperrt – Nimmt nichts an",
                "roh – Mosaikor-Testwarteschlange (Standard)", "zweite – Zweite Warteschlange",
                "/dev/lp3 (Vorgabe)" }))
            << texts.join("|").toStdString();
        // The port's queue is marked once it is there.
        EXPECT_EQ(d->ChoiceList->currentRow(), 3);
        EXPECT_EQ(d->AssignEdit->text(), QStringLiteral("cups:zweite"));
        d->ChoiceList->setCurrentRow(
            RowOf(d->ChoiceList, "roh – Mosaikor-Testwarteschlange (Standard)"));
        d->OKBtn->click();
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(assignment, "cups:roh");
    EXPECT_FALSE(Dialog.ListingQueues());
}

// When the answer is that there is no scheduler, the reason takes the note's place, as a line
// that cannot be chosen.
TEST_F(PrinterAssignDlgTest, TheReasonWhyNoQueueIsListedTakesTheNotesPlace)
{
    testutil::TPrivateCupsd cupsd;
    if (!cupsd.Running())
        GTEST_SKIP() << cupsd.SkipReason();
    cupsd.Stop();
    std::string assignment = "/dev/lp0";
    Run(1, assignment, [](TPrinterAssignDialog* d) {
        ASSERT_TRUE(QueuesListed(d));
        const QListWidgetItem* reason = d->ChoiceList->item(1);
        ASSERT_NE(reason, nullptr);
        EXPECT_TRUE(
            reason->text().startsWith(QStringLiteral("Der Druckdienst (CUPS) antwortet nicht: ")))
            << reason->text().toStdString();
        EXPECT_FALSE(reason->flags() & Qt::ItemIsEnabled);
        EXPECT_EQ(d->ChoiceList->item(2)->text(), QStringLiteral("/dev/lp0 (Vorgabe)"));
        EXPECT_EQ(d->ChoiceList->currentRow(), 2);
        d->CancelBtn->click();
    });
}

// A scheduler that takes the connection and never answers used to hold the dialog up before it
// was even shown, for the scheduler's whole bound.
TEST_F(PrinterAssignDlgTest, ASchedulerThatDoesNotAnswerHoldsNeitherTheDialogNorItsClose)
{
    testutil::TSilentScheduler scheduler;
    ASSERT_TRUE(scheduler.Listening());
    std::string assignment = "cups:zweite";
    const bool ok = Run(2, assignment, [](TPrinterAssignDialog* d) {
        // What the dialog knows without the print system, and the note where the queues go.
        EXPECT_TRUE(d->ListingQueues());
        const QStringList texts = ItemTexts(d->ChoiceList);
        ASSERT_GE(texts.size(), 3);
        EXPECT_EQ(texts.mid(0, 3),
            QStringList({ "Standarddrucker des Drucksystems", "Warteschlangen werden gesucht …",
                "/dev/lp1 (Vorgabe)" }));
        EXPECT_FALSE(d->ChoiceList->item(1)->flags() & Qt::ItemIsEnabled);
        // The port's queue, not listed yet, stays the entry; the list has the focus without
        // putting its first line there.
        EXPECT_EQ(d->AssignEdit->text(), QStringLiteral("cups:zweite"));
        EXPECT_EQ(d->ChoiceList->currentItem(), nullptr);
        // The user works on meanwhile.
        d->ChoiceList->setCurrentRow(RowOf(d->ChoiceList, "/dev/lp1 (Vorgabe)"));
        EXPECT_EQ(d->AssignEdit->text(), QStringLiteral("/dev/lp1"));
        widgettest::TypeInto(d->AssignEdit, QStringLiteral("/dev/usb/lp0"));
        d->OKBtn->click();
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(assignment, "/dev/usb/lp0");
    // Closing gave the question up: it ends long before the scheduler's bound, and nothing of
    // it reaches the closed dialog's list.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !Dialog.ListingQueues(); }, ListingWaitMs));
    widgettest::ProcessEventsFor(50);
    EXPECT_EQ(ItemTexts(Dialog.ChoiceList).mid(0, 3),
        QStringList({ "Standarddrucker des Drucksystems", "Warteschlangen werden gesucht …",
            "/dev/lp1 (Vorgabe)" }));
}

// The dialog is kept and opened again: a question given up at its close may still be out when
// it opens anew. Its answer is dropped, and the new question goes out once it has ended.
TEST_F(PrinterAssignDlgTest, OpenedAgainItAsksAnewAndDropsTheAnswerItGaveUp)
{
    testutil::TPrivateCupsd cupsd;
    if (!cupsd.Running())
        GTEST_SKIP() << cupsd.SkipReason();
    cupsd.Pause(true);
    std::string assignment = "cups:";
    Run(1, assignment, [](TPrinterAssignDialog* d) {
        EXPECT_GE(RowOf(d->ChoiceList, TPrinterAssignDialog::SearchingNote()), 0);
        d->CancelBtn->click();
    });
    cupsd.Pause(false);
    // At once, before the given-up question has been told to have ended.
    EXPECT_TRUE(Dialog.ListingQueues());
    const bool ok = Run(1, assignment, [](TPrinterAssignDialog* d) {
        ASSERT_TRUE(QueuesListed(d));
        const QStringList texts = ItemTexts(d->ChoiceList);
        EXPECT_EQ(texts.filter(QStringLiteral("roh – ")).size(), 1)
            << texts.join("|").toStdString();
        EXPECT_TRUE(texts.filter(QStringLiteral("Druckdienst")).isEmpty());
        EXPECT_EQ(d->ChoiceList->currentRow(), 0);
        d->CancelBtn->click();
    });
    EXPECT_FALSE(ok);
}

TEST(AssignmentHintTest, SaysWhatStandsBehindThePort)
{
    EXPECT_EQ(AssignmentHint("cups:laser"), QStringLiteral("Warteschlange laser"));
    EXPECT_EQ(AssignmentHint("cups:"), QStringLiteral("Standarddrucker"));
    EXPECT_EQ(AssignmentHint("/dev/usb/lp0"), QStringLiteral("/dev/usb/lp0"));
}

TEST(PrinterDevicesTest, OnlyCharacterDevicesNamedLpWithANumberCount)
{
    testutil::TTempDir dev;
    namespace fs = std::filesystem;
    fs::create_directory(dev.File("usb"));
    // Links to a character device stand for the devices; the rest are decoys.
    fs::create_symlink("/dev/null", dev.File("lp0"));
    fs::create_symlink("/dev/null", dev.File("lp12"));
    fs::create_symlink("/dev/null", dev.File("usb/lp1"));
    fs::create_symlink("/dev/null", dev.File("lpx"));
    fs::create_symlink("/dev/null", dev.File("lp"));
    fs::create_symlink("/dev/null", dev.File("tty0"));
    testutil::WriteFileBytes(dev.File("lp3"), "kein Gerät");
    EXPECT_EQ(FindPrinterDevices(dev.Path()),
        (std::vector<std::string> { dev.File("lp0"), dev.File("lp12"), dev.File("usb/lp1") }));
    EXPECT_TRUE(FindPrinterDevices(dev.File("nothing")).empty());
}

} // namespace
