// The main window driven like a user, with real settings files in a temporary configuration
// folder: its designed layout and defaults, the settings round trip, the output target, the
// orientation and status bar, the directory and file boxes, the page setup dialogs, and the
// job running beside the window.
#include "widgets/GermanLocale.h"
#include "widgets/WidgetTestHelper.h"

#include "PrivateCupsd.h"
#include "testutil.h"

#include "job/pieces/ContentKind.h"
#include "lib/IniFile.h"
#include "lib/widgets/NumberEd.h"
#include "ui/dialogs/InpFloat.h"
#include "ui/dialogs/PSFontDlg.h"
#include "ui/dialogs/PrinterAssignDlg.h"
#include "ui/dialogs/Randdlg.h"
#include "ui/jobs/JobRunner.h"
#include "ui/main/MosaikorMain.h"
#include "ui/main/ProgramForms.h"
#include "ui/main/RadioGroup.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using widgettest::KeyClickAsUser;
using widgettest::ProcessEventsFor;
using widgettest::WhenModalShown;

// Waits until the window's job has ended (at most TimeoutMs).
bool WaitForJob(THauptForm* Form, int TimeoutMs = 20000)
{
    // qWaitFor goes on handling events while it waits, so what the job sends to the window still
    // arrives. An idle window returns true at once, so a caller has to start the job before
    // waiting for it. False means that the job still ran when the time was up.
    return QTest::qWaitFor([Form] { return !Form->JobRunning(); }, TimeoutMs);
}

// Gives every test its own configuration folder through XDG_CONFIG_HOME, so the window's settings
// file lies in a temporary folder and no test sees another's. A test writes a settings file first
// if it wants one, then calls Start(), acts on the window and reads the file after End().
class MosaikorMainTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp() keeps the test body from running, so no window is started on
        // the real configuration folder.
        ASSERT_TRUE(FConfig.isValid());
        // Read before the next line overwrites it; TearDown() puts it back.
        FOldConfigHome = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", FConfig.path().toUtf8());
    }

    void TearDown() override
    {
        // The window goes first, while the temporary folder is still the configuration folder. It
        // has to go here and not in the destructor: Form is declared before FConfig, so by itself
        // it would be destroyed after the folder had been deleted.
        Form.reset();
        // A variable that was unset comes back as an empty one, which the XDG rules treat the same
        // way.
        qputenv("XDG_CONFIG_HOME", FOldConfigHome);
    }

    // The settings file of this program (named after the test executable).
    QString IniPath() const
    {
        // The window derives this same path itself; FirstStartHasEveryDefault compares the two
        // through IniName.
        return FConfig.path() + QLatin1Char('/') + QCoreApplication::applicationName()
            + QStringLiteral(".ini");
    }

    // Has to come before Start(), because the window takes its settings over when it starts.
    void WriteIni(const std::string& Text)
    {
        // The text goes out as bytes, without a conversion, so that a test can store a name that
        // is not valid UTF-8.
        testutil::WriteFileBytes(IniPath().toStdString(), Text);
    }

    // Makes the window as the program does and shows it.
    THauptForm* Start()
    {
        // make_unique finishes the new window before the assignment destroys an old one. A test
        // that wants the old window's settings in the new one therefore has to call End() first,
        // as Restart() does.
        Form = std::make_unique<THauptForm>(testutil::BuiltTools());
        Form->show();
        Form->activateWindow();
        // Focus and key tests need the active window. EXPECT and not ASSERT, since ASSERT can only
        // be used in a function that returns nothing.
        EXPECT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        return Form.get();
    }

    // Ends the program as the user does: closes the window, which writes the settings, and
    // destroys it.
    void End()
    {
        // close() does the writing; destroying the window alone leaves the file as it is. With a
        // job running, close() merely asks the job to stop, so this is meant for an idle window.
        Form->close();
        Form.reset();
    }

    // Ends the window as the user does and starts a new one.
    THauptForm* Restart()
    {
        // The old window has to write its file before the new one reads it.
        End();
        return Start();
    }

    // Runs Open (which opens a modal dialog) with Act doing the user's part in it.
    static void InDialog(
        const std::function<void()>& Open, const std::function<void(QWidget*)>& Act)
    {
        // Registered before Open, because a modal dialog keeps Open from returning until it is
        // closed. In the other order Act would come too late and the test would hang in the
        // dialog.
        WhenModalShown(Act);
        Open();
    }

    // Owns the window. The plain pointers that Start() returns are dead after End(), Restart() or
    // a reset, so a test has to take the new pointer.
    std::unique_ptr<THauptForm> Form;

private:
    QTemporaryDir FConfig;
    QByteArray FOldConfigHome;
};

// The window as designed: its size and frame, every control's place, the radio groups'
// columns and the status bar's panels.
TEST_F(MosaikorMainTest, FirstStartShowsTheDesignedLayout)
{
    THauptForm* f = Start();
    EXPECT_EQ(f->size(), QSize(349, 311));
    // Equal minimum and maximum sizes mean that the user cannot resize the window.
    EXPECT_EQ(f->minimumSize(), f->maximumSize());
    EXPECT_FALSE(f->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(f->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(f->windowIcon().isNull());
    // An icon made from a missing picture file is not null in Qt, but yields no pixmap. Asking for
    // one shows that the picture is really there.
    EXPECT_FALSE(f->windowIcon().pixmap(32, 32).isNull());

    // Positions are relative to each control's parent: ThumbsEdit and LayoutCB lie inside
    // GroupBox1, so their (10, 25) and (60, 25) count from the group's corner and not from the
    // window's.
    const struct
    {
        QWidget* Control;
        QRect Geometry;
    } places[] = {
        { f->VerzEdit, QRect(80, 10, 226, 21) },
        { f->VerzWahlBtn, QRect(315, 10, 24, 24) },
        { f->FileEdit, QRect(80, 45, 226, 21) },
        { f->FileBtn, QRect(315, 45, 24, 24) },
        { f->GroupBox1, QRect(10, 75, 176, 61) },
        { f->ThumbsEdit, QRect(10, 25, 46, 22) },
        { f->LayoutCB, QRect(60, 25, 106, 21) },
        { f->KopEdit, QRect(260, 90, 46, 22) },
        { f->DuplexRG, QRect(10, 140, 176, 46) },
        { f->DruckBtn, QRect(195, 143, 146, 51) },
        { f->PrinterRG, QRect(10, 190, 176, 96) },
        { f->PrtFileEdit, QRect(85, 255, 91, 21) },
        { f->HochBtn, QRect(195, 210, 26, 26) },
        { f->QuerBtn, QRect(225, 210, 26, 26) },
        { f->RandBtn, QRect(255, 210, 26, 26) },
        { f->AbstandBtn, QRect(285, 210, 26, 26) },
        { f->FontBtn, QRect(315, 210, 26, 26) },
        { f->InfoBtn, QRect(195, 250, 31, 31) },
        { f->EndeBtn, QRect(230, 250, 111, 31) },
        { f->sbProgress, QRect(0, 290, 349, 21) },
    };
    for (const auto& p : places)
        EXPECT_EQ(p.Control->geometry(), p.Geometry) << p.Control->objectName().toStdString();
    // For the labels only the position is held fast, not the size.
    EXPECT_EQ(f->Label1->pos(), QPoint(10, 15));
    EXPECT_EQ(f->Label2->pos(), QPoint(10, 45));
    EXPECT_EQ(f->Label3->pos(), QPoint(200, 95));
    // The preview's button beside the copies, in the column of the directory and file buttons,
    // and nothing else there.
    EXPECT_EQ(f->VorschauBtn->geometry(), QRect(315, 90, 24, 24));
    // The controls lie in the window and in its settings panel, which lies at the window's
    // origin and covers all of it above the status bar.
    EXPECT_EQ(f->SettingsPanel->geometry(), QRect(0, 0, 349, 290));
    // Direct children only: a control deeper down, such as one in a group box, has coordinates of
    // its parent and could not be compared with a rectangle of the window. The panel's children
    // can, because the panel starts at (0, 0).
    QList<QWidget*> controls = f->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    // The panel covers the preview button's place itself and would fail the check below.
    controls.removeOne(f->SettingsPanel);
    controls << f->SettingsPanel->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    // Dialogs owned by the window are left out because their geometry is in screen coordinates,
    // and hidden controls because they take no visible room.
    for (QWidget* child : controls)
        if (!child->isWindow() && child->isVisible() && child != f->VorschauBtn) {
            // The free field runs from y 90 to 113. The file button above it ends at 68 and the
            // print button below it starts at 143.
            EXPECT_FALSE(child->geometry().intersects(QRect(315, 90, 24, 24)))
                << child->objectName().toStdString();
        }

    // The radio groups fill their two columns top to bottom.
    const auto at = [](QRadioButton* Item) { return Item->geometry(); };
    // Five items in two columns: LPT1, LPT2 and the file on the left, LPT3 and LPT4 on the right,
    // so the right column has no third row. The file name box uses that gap.
    EXPECT_EQ(at(f->Lpt1Item).x(), at(f->Lpt2Item).x());
    EXPECT_EQ(at(f->Lpt2Item).x(), at(f->DateiItem).x());
    EXPECT_LT(at(f->Lpt1Item).y(), at(f->Lpt2Item).y());
    EXPECT_LT(at(f->Lpt2Item).y(), at(f->DateiItem).y());
    EXPECT_EQ(at(f->Lpt3Item).x(), at(f->Lpt4Item).x());
    EXPECT_GT(at(f->Lpt3Item).x(), at(f->Lpt1Item).x());
    EXPECT_EQ(at(f->Lpt3Item).y(), at(f->Lpt1Item).y());
    EXPECT_EQ(at(f->Lpt4Item).y(), at(f->Lpt2Item).y());
    // The two duplex items stand side by side: the same height, the first further left.
    EXPECT_EQ(at(f->DuplexRG->Item(0)).y(), at(f->DuplexRG->Item(1)).y());
    EXPECT_LT(at(f->DuplexRG->Item(0)).x(), at(f->DuplexRG->Item(1)).x());

    // The status bar: the first panel of 80 px, the second as wide as the rest less 15 px.
    EXPECT_EQ(f->StatusPanel0->width(), 80);
    // 349 - 80 - 15 gives 254 px.
    EXPECT_EQ(f->StatusPanel1->width(), 349 - 80 - 15);

    widgettest::SaveDialogPicture(f, QStringLiteral("MosaikorMain"));
}

// Every caption, item, range and hint of the window.
TEST_F(MosaikorMainTest, FirstStartShowsTheDesignedTexts)
{
    THauptForm* f = Start();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Mosaikor"));
    EXPECT_EQ(f->Label1->text(), QStringLiteral("Verzeichnis:"));
    EXPECT_EQ(f->Label2->text(), QStringLiteral("Dateiname:"));
    EXPECT_EQ(f->Label3->text(), QStringLiteral("Kopien:"));
    EXPECT_EQ(f->VorschauBtn->toolTip(), QStringLiteral("Vorschau"));
    EXPECT_TRUE(f->VorschauBtn->autoRaise());
    EXPECT_EQ(f->GroupBox1->title(), QStringLiteral("Layout"));
    EXPECT_EQ(f->DuplexRG->title(), QStringLiteral("Duplex"));
    EXPECT_EQ(f->PrinterRG->title(), QStringLiteral("Drucker"));
    EXPECT_EQ(f->DruckBtn->text(), QStringLiteral("Drucken"));
    EXPECT_EQ(f->EndeBtn->text(), QStringLiteral("Ende"));
    EXPECT_TRUE(f->DruckBtn->isDefault());
    EXPECT_EQ(f->RandBtn->toolTip(), QStringLiteral("Seitenränder"));
    EXPECT_EQ(f->AbstandBtn->toolTip(), QStringLiteral("Abstand zwischen den Dokumenten"));
    EXPECT_EQ(f->FontBtn->toolTip(), QStringLiteral("Schriftart für die Kommentare"));
    for (QToolButton* picture : { f->VerzWahlBtn, f->FileBtn, f->VorschauBtn, f->HochBtn,
             f->QuerBtn, f->RandBtn, f->AbstandBtn, f->FontBtn, f->InfoBtn }) {
        // A picture button may carry a text as long as its style does not show it.
        EXPECT_TRUE(
            picture->text().isEmpty() || picture->toolButtonStyle() == Qt::ToolButtonIconOnly);
        EXPECT_FALSE(picture->icon().isNull()) << picture->objectName().toStdString();
    }
    EXPECT_FALSE(f->DruckBtn->icon().isNull());
    EXPECT_FALSE(f->EndeBtn->icon().isNull());
    EXPECT_EQ(f->VerzEdit->maxVisibleItems(), 15);
    EXPECT_EQ(f->FileEdit->maxVisibleItems(), 15);
    EXPECT_TRUE(f->VerzEdit->isEditable());
    EXPECT_TRUE(f->FileEdit->isEditable());
    ASSERT_EQ(f->LayoutCB->count(), 2);
    EXPECT_EQ(f->LayoutCB->itemText(0), QStringLiteral("Reihen"));
    EXPECT_EQ(f->LayoutCB->itemText(1), QStringLiteral("Spalten"));
    EXPECT_EQ(f->ThumbsEdit->minimum(), 1);
    EXPECT_EQ(f->ThumbsEdit->maximum(), 10);
    EXPECT_EQ(f->KopEdit->minimum(), 1);
    EXPECT_EQ(f->KopEdit->maximum(), 255);
    // The order matters beyond the captions: the file is item 2, between LPT2 and LPT3. That is
    // why the tests choose the file target with PrinterRGClick(2) and LPT3 with PrinterRGClick(3).
    const QStringList printerItems { QStringLiteral(" LPT1"), QStringLiteral(" LPT2"),
        QStringLiteral(" Datei:"), QStringLiteral(" LPT3"), QStringLiteral(" LPT4") };
    // Fatal, because the loop below asks for items 0 to 4.
    ASSERT_EQ(f->PrinterRG->Count(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(f->PrinterRG->Item(i)->text(), printerItems[i]);
    ASSERT_EQ(f->DuplexRG->Count(), 2);
    EXPECT_EQ(f->DuplexRG->Item(0)->text(), QStringLiteral(" aus"));
    EXPECT_EQ(f->DuplexRG->Item(1)->text(), QStringLiteral(" ein"));
}

// Without a settings file the window starts with every default of it, and makes none.
TEST_F(MosaikorMainTest, FirstStartHasEveryDefault)
{
    THauptForm* f = Start();
    // Checked while the window is open, since closing it would write the file.
    EXPECT_FALSE(QFile::exists(IniPath())) << "a missing settings file is not made at start";
    EXPECT_EQ(f->IniName, IniPath().toStdString());

    // Every default of the settings file.
    EXPECT_TRUE(f->VerzEdit->currentText().isEmpty());
    EXPECT_TRUE(f->FileEdit->currentText().isEmpty());
    EXPECT_EQ(f->VerzEdit->count(), 0);
    EXPECT_EQ(f->FileEdit->count(), 0);
    EXPECT_EQ(f->ThumbsEdit->value(), 2);
    EXPECT_EQ(f->LayoutCB->currentText(), QStringLiteral("Reihen"));
    EXPECT_EQ(f->LayoutIndex(), 0);
    EXPECT_EQ(f->KopEdit->value(), 1);
    EXPECT_EQ(f->DuplexRG->ItemIndex(), 0);
    // PrtNr and the item index are two different numberings that happen to agree for LPT3. The
    // file, for instance, is number 0 but item 2.
    EXPECT_EQ(f->PrtNr, 3);
    EXPECT_EQ(f->PrinterRG->ItemIndex(), 3);
    EXPECT_TRUE(f->Lpt3Item->isChecked());
    EXPECT_FALSE(f->PrtFileEdit->isVisible());
    // The file name has its default even while another target hides the box.
    EXPECT_EQ(f->PrtFileEdit->text(), QStringLiteral("PPS.PS"));
    EXPECT_FALSE(f->Querformat);
    EXPECT_TRUE(f->HochBtn->isChecked());
    EXPECT_FALSE(f->QuerBtn->isChecked());
    EXPECT_DOUBLE_EQ(f->PapSize.X, 21.0);
    EXPECT_DOUBLE_EQ(f->PapSize.Y, 29.6);
    for (double margin : { f->Rand.Left, f->Rand.Top, f->Rand.Right, f->Rand.Bottom })
        EXPECT_DOUBLE_EQ(margin, 0.5);
    EXPECT_DOUBLE_EQ(f->TopPos, 0.0);
    EXPECT_DOUBLE_EQ(f->Distance, 1.0);
    EXPECT_EQ(f->TextFont.PSFontTyp, 1);
    EXPECT_EQ(f->TextFont.PSSize, 10);
    EXPECT_EQ(f->TextFont.PSStyle, 0);
    EXPECT_EQ(f->TextFont.PSColor, 0u);

    // The status bar: the orientation in the first panel, the second empty.
    EXPECT_EQ(f->StatusText(0), QStringLiteral("Hochformat"));
    EXPECT_TRUE(f->StatusText(1).isEmpty());

    // The copies box has the focus.
    EXPECT_EQ(QApplication::focusWidget(), f->KopEdit);
}

// The folder is made at the end, when there is something to write, and the next start finds the
// file in it.
TEST_F(MosaikorMainTest, WithoutAConfigurationFolderYetTheFileGoesWhereItWillBeLooked)
{
    // A new account: the configuration folder does not exist before the first end.
    const QString folder = QDir(QString::fromUtf8(qgetenv("XDG_CONFIG_HOME"))).filePath("neu");
    // Replaces the value from SetUp(); TearDown() still restores the one from before the test.
    qputenv("XDG_CONFIG_HOME", folder.toUtf8());
    const QString ini = folder + QLatin1Char('/') + QCoreApplication::applicationName() + ".ini";
    THauptForm* f = Start();
    EXPECT_EQ(f->IniName, ini.toStdString());
    f->ThumbsEdit->setValue(5);
    End();
    EXPECT_TRUE(QFile::exists(ini));
    // 5 differs from the default of 2, so it can only come from the file.
    EXPECT_EQ(Start()->ThumbsEdit->value(), 5);
}

// Follows the file name box through a change of target in both directions: it shows for the file
// alone, and its text outlives the time it is hidden.
TEST_F(MosaikorMainTest, ChoosingTheFileTargetShowsItsNameBesideTheItem)
{
    THauptForm* f = Start();
    // Clicked 6 px from the left edge, where the radio button's circle is. A radio button ignores
    // clicks beside its circle and text, and the centre, where QTest clicks by default, may lie
    // there.
    QTest::mouseClick(f->DateiItem, Qt::LeftButton, {}, QPoint(6, f->DateiItem->height() / 2));
    EXPECT_EQ(f->PrtNr, 0);
    ASSERT_TRUE(f->PrtFileEdit->isVisible());
    EXPECT_EQ(f->PrtFileEdit->text(), QStringLiteral("PPS.PS"));
    // In the otherwise empty third row, to the right of " Datei:", clear of its text.
    const QRect item(f->PrinterRG->mapTo(f, f->DateiItem->pos()), f->DateiItem->size());
    EXPECT_GT(f->PrtFileEdit->geometry().left(), item.right());
    // The box starts above the middle of the item and ends below it, so the two stand in one line.
    EXPECT_LT(f->PrtFileEdit->geometry().top(), item.center().y());
    EXPECT_GT(f->PrtFileEdit->geometry().bottom(), item.center().y());
    widgettest::SaveDialogPicture(f, QStringLiteral("MosaikorMain-Datei"));

    // A port hides the name again without clearing it; the file brings it back as it was.
    f->PrtFileEdit->setText(QStringLiteral("bogen.ps"));
    QTest::mouseClick(f->Lpt2Item, Qt::LeftButton, {}, QPoint(6, f->Lpt2Item->height() / 2));
    EXPECT_EQ(f->PrtNr, 2);
    EXPECT_FALSE(f->PrtFileEdit->isVisible());
    EXPECT_EQ(f->PrtFileEdit->text(), QStringLiteral("bogen.ps"));
    // The handler is called with the item index, not with the target number: 2 is the file here,
    // while PrtNr 2 is LPT2.
    f->PrinterRGClick(2);
    EXPECT_TRUE(f->PrtFileEdit->isVisible());
    EXPECT_EQ(f->PrtFileEdit->text(), QStringLiteral("bogen.ps"));
}

// The copies and the thumbnails per row say their range where they refuse a value.
TEST_F(MosaikorMainTest, TheNumberBoxesSayTheRangeOfARefusedValue)
{
    THauptForm* f = Start();
    // Typing 300 gets as far as 30, which still lies in 1 to 255; the third digit is refused, and
    // 30 stays. The 0 is below the range of 1 to 10, so the box keeps its default of 2.
    const struct
    {
        QSpinBox* Box;
        const char* Keys;
        int Value;
        const char* Message;
    } cases[] = {
        { f->KopEdit, "300", 30, "Fehler bei Bereichsprüfung (1 .. 255)" },
        { f->ThumbsEdit, "0", 2, "Fehler bei Bereichsprüfung (1 .. 10)" },
    };
    for (const auto& c : cases) {
        // Active again after the message of the case before.
        f->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(f));
        // Has to exist before the first key, because the message may appear while the keys are
        // still being typed.
        widgettest::TModalCollector collector;
        c.Box->setFocus(Qt::TabFocusReason);
        // Selects the old value so that the keys replace it and are not added to it.
        c.Box->selectAll();
        QTest::keyClicks(c.Box, QString::fromLatin1(c.Keys));
        // Leaving the box: a value below the range is refused then.
        f->DruckBtn->setFocus(Qt::TabFocusReason);
        // Not fatal: the comparison of the texts below then shows that no message came.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !collector.Shown().empty(); }, 5000));
        // Compares the whole list, so a second message for the same refused value would fail too.
        EXPECT_EQ(collector.Texts(), QStringList { QString::fromUtf8(c.Message) });
        EXPECT_EQ(c.Box->value(), c.Value);
    }
}

// Checks the circle with the file name box hidden and with it shown, and then the way out of the
// printer group after an arrow key.
TEST_F(MosaikorMainTest, TabOrderRunsFromTheCopiesToTheFileBox)
{
    THauptForm* f = Start();
    // Starts at the copies box and presses Tab once for each expected control. The key goes to
    // whatever has the focus by then, so one wrong stop shows up at its place in the list.
    const auto walk = [&](const std::vector<QWidget*>& Expected) {
        f->KopEdit->setFocus(Qt::TabFocusReason);
        for (QWidget* next : Expected) {
            KeyClickAsUser(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focus = QApplication::focusWidget();
            EXPECT_EQ(focus, next) << "expected " << next->objectName().toStdString() << ", got "
                                   << (focus ? focus->objectName().toStdString() : "none");
        }
    };
    // The printer group is entered at its chosen item; the hidden file name is passed over.
    walk({ f->DruckBtn, f->EndeBtn, f->Lpt3Item, f->DuplexRG->Item(0), f->ThumbsEdit, f->LayoutCB,
        f->VerzEdit, f->FileEdit, f->KopEdit });
    f->PrinterRGClick(2);
    // With the file chosen its name box is visible and comes right after the item. The walk stops
    // at ThumbsEdit, as the rest is the same as above.
    walk({ f->DruckBtn, f->EndeBtn, f->DateiItem, f->PrtFileEdit, f->DuplexRG->Item(0),
        f->ThumbsEdit });

    // Inside the group the arrow keys choose the next item, and Tab then leaves from there.
    f->DateiItem->setFocus(Qt::TabFocusReason);
    // One item up from the file (item 2) is LPT2 (item 1). Moving the focus inside the group also
    // chooses the item, so PrtNr becomes 2 and the name box hides.
    KeyClickAsUser(f->DateiItem, Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), f->Lpt2Item);
    EXPECT_EQ(f->PrtNr, 2);
    EXPECT_FALSE(f->PrtFileEdit->isVisible());
    KeyClickAsUser(f->Lpt2Item, Qt::Key_Tab);
    // The name box is hidden again, so Tab goes straight to the duplex group.
    EXPECT_EQ(QApplication::focusWidget(), f->DuplexRG->Item(0));
}

// Sets values that differ from the defaults, ends the window, reads the file as text and then
// starts again. The file is checked in between so that an error in writing and one in reading
// cannot cancel each other out.
TEST_F(MosaikorMainTest, SettingsGoThroughTheFileAndComeBackAfterARestart)
{
    THauptForm* f = Start();
    f->ThumbsEdit->setValue(4);
    f->LayoutCB->setCurrentIndex(1);
    QTest::mouseClick(f->DuplexRG->Item(1), Qt::LeftButton, {}, QPoint(6, 8));
    f->PrinterRGClick(2);
    f->PrtFileEdit->setText(QStringLiteral("bogen.ps"));
    QTest::mouseClick(f->QuerBtn, Qt::LeftButton);
    f->KopEdit->setValue(7);
    // In the order left, top, right, bottom, as the checks after the restart show. Four different
    // values, so that two swapped sides would be noticed.
    f->Rand = { 1.25, 0.75, 2.0, 1.5 };
    f->TopPos = 0.3;
    f->PapSize = { 21.0, 29.7 };
    f->TextFont = { 2, 14, 0, 3, 0x00FF8040 };
    f->GhostscriptJobs = 3; // a hand-edited setting without a control of its own
    // The directory has to come before the files: typing in this box sets the file box to "*.eps"
    // and would wipe out names entered earlier.
    f->VerzEdit->setFocus();
    QTest::keyClicks(f->VerzEdit, QStringLiteral("/daten/eps/"));
    // Leaving the box puts its text into the history, and the history is what the settings file
    // keeps.
    f->KopEdit->setFocus(Qt::TabFocusReason);
    f->FileEdit->setFocus();
    f->FileEdit->setEditText(QStringLiteral("a.eps;b.eps"));
    f->KopEdit->setFocus(Qt::TabFocusReason);
    // The distance through its dialog, as a user changes it.
    InDialog([f] { f->AbstandBtnClick(); },
        [](QWidget* Dialog) {
            auto* edit = Dialog->findChild<TFloatRangeEdit*>();
            // With a decimal comma, as the German locale wants it.
            widgettest::TypeInto(edit, QStringLiteral("2,5"));
            QTest::mouseClick(
                Dialog->findChild<QPushButton*>(QStringLiteral("OKBtn")), Qt::LeftButton);
        });
    EXPECT_DOUBLE_EQ(f->Distance, 2.5);

    End();
    const TIniFile ini(IniPath().toStdString());
    // Read as text to hold the notation fast: a decimal comma, one decimal place for the paper
    // size and two for the margins, the feed and the distance. So 0.3 is stored as "0,30" and 29.7
    // as "29,7".
    EXPECT_EQ(ini.ReadString("Config", "Layout", ""), "1");
    EXPECT_EQ(ini.ReadString("Config", "LayoutCount", ""), "4");
    EXPECT_EQ(ini.ReadString("Config", "Duplex", ""), "1");
    // 0 stands for the file, although the file is item 2 of the group.
    EXPECT_EQ(ini.ReadString("Config", "Printer", ""), "0");
    EXPECT_EQ(ini.ReadString("Config", "PrintFile", ""), "bogen.ps");
    EXPECT_EQ(ini.ReadString("Config", "Landscape", ""), "1");
    EXPECT_EQ(ini.ReadString("Config", "PaperHeight", ""), "29,7");
    EXPECT_EQ(ini.ReadString("Config", "PaperWidth", ""), "21,0");
    EXPECT_EQ(ini.ReadString("Config", "LeftMargin", ""), "1,25");
    EXPECT_EQ(ini.ReadString("Config", "TopPos", ""), "0,30");
    EXPECT_EQ(ini.ReadString("Config", "Distance", ""), "2,50");
    EXPECT_EQ(ini.ReadString("Config", "GhostscriptJobs", ""), "3");
    EXPECT_EQ(ini.ReadString("Font", "FontType", ""), "2");
    EXPECT_EQ(ini.ReadString("Font", "FontStyle", ""), "3");
    EXPECT_EQ(ini.ReadString("Directories", "History0", ""), "/daten/eps/");
    // The newest entry comes first. The "*.eps" behind it was set by the typing in the directory
    // box.
    EXPECT_EQ(ini.ReadString("Files", "History0", ""), "a.eps;b.eps");
    EXPECT_EQ(ini.ReadString("Files", "History1", ""), "*.eps");
    // The ports have no assignment of their own: each stands for its kernel device.
    EXPECT_EQ(ini.ReadString("Ports", "LPT3", ""), "/dev/lp2");

    f = Start();
    EXPECT_EQ(f->ThumbsEdit->value(), 4);
    EXPECT_EQ(f->LayoutCB->currentText(), QStringLiteral("Spalten"));
    EXPECT_EQ(f->DuplexRG->ItemIndex(), 1);
    EXPECT_EQ(f->PrtNr, 0);
    EXPECT_TRUE(f->DateiItem->isChecked());
    EXPECT_TRUE(f->PrtFileEdit->isVisible());
    EXPECT_EQ(f->PrtFileEdit->text(), QStringLiteral("bogen.ps"));
    EXPECT_TRUE(f->Querformat);
    EXPECT_TRUE(f->QuerBtn->isChecked());
    EXPECT_EQ(f->StatusText(0), QStringLiteral("Querformat"));
    // The 7 copies set above are deliberately not carried over.
    EXPECT_EQ(f->KopEdit->value(), 1) << "every start begins with one copy";
    EXPECT_DOUBLE_EQ(f->Rand.Left, 1.25);
    EXPECT_DOUBLE_EQ(f->Rand.Top, 0.75);
    EXPECT_DOUBLE_EQ(f->Rand.Right, 2.0);
    EXPECT_DOUBLE_EQ(f->Rand.Bottom, 1.5);
    EXPECT_DOUBLE_EQ(f->TopPos, 0.3);
    EXPECT_DOUBLE_EQ(f->PapSize.Y, 29.7);
    EXPECT_DOUBLE_EQ(f->Distance, 2.5);
    EXPECT_EQ(f->TextFont.PSFontTyp, 2);
    EXPECT_EQ(f->TextFont.PSSize, 14);
    EXPECT_EQ(f->TextFont.PSStyle, 3);
    EXPECT_EQ(f->TextFont.PSColor, 0x00FF8040u);
    EXPECT_EQ(f->VerzEdit->currentText(), QStringLiteral("/daten/eps/"));
    EXPECT_EQ(f->FileEdit->currentText(), QStringLiteral("a.eps;b.eps"));
    // Both entries of the file history have come back, "a.eps;b.eps" and "*.eps".
    EXPECT_EQ(f->FileEdit->count(), 2);

    // The same job as before the restart, but for the copies.
    const JobSettings job = f->CurrentJobSettings();
    EXPECT_EQ(job.Directory, "/daten/eps/");
    EXPECT_EQ(job.Files, "a.eps;b.eps");
    EXPECT_EQ(job.Printer, 0);
    EXPECT_EQ(job.PrintFile, "bogen.ps");
    EXPECT_EQ(job.Copies, 1);
    EXPECT_EQ(job.LayoutCount, 4);
    EXPECT_EQ(job.Layout, 1);
    EXPECT_EQ(job.Duplex, 1);
    EXPECT_TRUE(job.Landscape);
    EXPECT_DOUBLE_EQ(job.Distance, 2.5);
    EXPECT_EQ(job.Jobs, 3);
}

// Names that are not valid UTF-8 (a Latin-1 folder "lat\xe4in") show with U+FFFD in the boxes;
// through a start and an end the settings file keeps their bytes, and the job gets them too.
TEST_F(MosaikorMainTest, NamesThatAreNoUtf8KeepTheirBytesThroughAStartAndAnEnd)
{
    testutil::TTempDir eps;
    // A hex escape swallows all hex digits that follow it. The letter after \xe4 here is an i,
    // which is none; a letter from a to f would become part of the number.
    const std::string folder = eps.File("lat\xe4in") + "/";
    std::filesystem::create_directory(folder);
    // Kept in a variable because the same line is looked for in the written file at the end.
    const std::string lines = "History0=" + folder + "\n";
    WriteIni("[Config]\nPrinter=0\nPrintFile=bogen\xe4.ps\n[Directories]\n" + lines
        + "History1=/zwei/\n[Files]\nHistory0=b\xe4r.eps\n");
    THauptForm* f = Start();
    // The replacement character cannot be turned back into the byte it stands for. The job
    // therefore cannot be built from the shown text alone, which the three checks below prove.
    EXPECT_TRUE(f->VerzEdit->currentText().contains(QChar(0xFFFD)));
    const JobSettings job = f->CurrentJobSettings();
    EXPECT_EQ(job.Directory, folder);
    EXPECT_EQ(job.Files, "b\xe4r.eps");
    EXPECT_EQ(job.PrintFile, "bogen\xe4.ps");
    // Two full rounds: Restart() writes the file and reads it back, End() writes it again. A name
    // damaged on its second way through would be found as well.
    Restart();
    End();
    const std::string written = testutil::ReadFileBytes(IniPath().toStdString());
    // The directory piece includes the section header and both entries, so their order and their
    // place directly below the header are checked too.
    const std::string kept[] = { "PrintFile=bogen\xe4.ps\n",
        "[Directories]\n" + lines + "History1=/zwei/\n", "[Files]\nHistory0=b\xe4r.eps\n" };
    for (const std::string& line : kept)
        EXPECT_NE(written.find(line), std::string::npos) << line << "\n" << written;
}

// Each case is a settings file with values out of range, in the wrong notation or with gaps, and
// the state the window makes of it. None of them may keep the window from starting.
TEST_F(MosaikorMainTest, StoredValuesAreCheckedAsAtEveryStart)
{
    const struct
    {
        const char* Ini;
        std::function<void(THauptForm*)> Check;
    } cases[] = {
        { "[Config]\nLayout=2\nDuplex=7\nLayoutCount=0\n",
            [](THauptForm* f) {
                // Layout knows 0 and 1, so a 2 falls back to 0, and so does the 7 for duplex. The
                // count of 0 is raised to the lowest allowed value, 1.
                EXPECT_EQ(f->LayoutIndex(), 0);
                EXPECT_EQ(f->DuplexRG->ItemIndex(), 0);
                EXPECT_EQ(f->ThumbsEdit->value(), 1);
            } },
        { "[Config]\nLayout=-3\nDuplex=1\nLayoutCount=25\nLandscape=2\n",
            [](THauptForm* f) {
                // A layout below the range also becomes 0, while the count of 25 is lowered to 10.
                // For the orientation 2 counts as landscape, like any number shown here other than
                // 0.
                EXPECT_EQ(f->LayoutIndex(), 0);
                EXPECT_EQ(f->DuplexRG->ItemIndex(), 1);
                EXPECT_EQ(f->ThumbsEdit->value(), 10);
                EXPECT_TRUE(f->Querformat);
                EXPECT_TRUE(f->QuerBtn->isChecked());
            } },
        { "[Config]\nLandscape=yes\nDistance=1.5\n[Font]\nFontSize=65546\n",
            [](THauptForm* f) {
                // "yes" is not a number and leaves the portrait default.
                EXPECT_FALSE(f->Querformat);
                EXPECT_TRUE(f->HochBtn->isChecked());
                // Written with a point, read under a decimal comma: the default.
                EXPECT_DOUBLE_EQ(f->Distance, 1.0);
                // The stored 65546, which is 65536 + 10, ends as size 10, the same as the default.
                EXPECT_EQ(f->TextFont.PSSize, 10);
            } },
        { "[Directories]\nHistory0=/eins/\nHistory2=/zwei/\n[Files]\nHistory1=b.eps\n",
            [](THauptForm* f) {
                // History1 is missing, yet History2 is still read: a gap does not end the list,
                // and the entries close up to two.
                EXPECT_EQ(f->VerzEdit->count(), 2);
                EXPECT_EQ(f->VerzEdit->currentText(), QStringLiteral("/eins/"));
                // The first entry is selected by the program: no reset of the file box.
                EXPECT_EQ(f->FileEdit->currentText(), QStringLiteral("b.eps"));
                EXPECT_EQ(f->FileEdit->count(), 1);
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Ini);
        // Written before Start(), which reads it.
        WriteIni(c.Ini);
        c.Check(Start());
        End();
        // End() has just written the settings again. Without the removal a file from this case
        // would still lie there after the test's last step.
        QFile::remove(IniPath());
    }
}

// First goes from the stored number to the chosen item, then from a click on each item to the
// number. The two sides are ordered differently: items 0 to 4 stand for the numbers 1, 2, 0, 3 and
// 4.
TEST_F(MosaikorMainTest, OutputTargetTableBothWaysAndStoredNumbersOutsideIt)
{
    const struct
    {
        int Stored;
        int Item; // -1: none chosen
        bool FileShown;
    } stored[] = {
        { 1, 0, false },
        { 2, 1, false },
        { 0, 2, true },
        { 3, 3, false },
        { 4, 4, false },
        { -1, -1, false },
        { 7, 4, false },
    };
    for (const auto& s : stored) {
        SCOPED_TRACE(s.Stored);
        WriteIni("[Config]\nPrinter=" + std::to_string(s.Stored) + "\n");
        THauptForm* f = Start();
        EXPECT_EQ(f->PrinterRG->ItemIndex(), s.Item);
        EXPECT_EQ(f->PrtFileEdit->isVisible(), s.FileShown);
        // The stored number is not corrected: the job uses it, and it is written back.
        EXPECT_EQ(f->PrtNr, s.Stored);
        EXPECT_EQ(f->CurrentJobSettings().Printer, s.Stored);
        End();
        // The fallback 99 is none of the stored numbers, so a missing entry cannot pass for a
        // right one.
        EXPECT_EQ(TIniFile(IniPath().toStdString()).ReadInteger("Config", "Printer", 99), s.Stored);
    }

    // The second half has to begin without the 7 that the last row left in the file.
    QFile::remove(IniPath());
    THauptForm* f = Start();
    // Indexed by the item: item 2, the file, gives target number 0.
    const int chosen[] = { 1, 2, 0, 3, 4 };
    for (int item = 0; item < 5; ++item) {
        QRadioButton* button = f->PrinterRG->Item(item);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
        EXPECT_EQ(f->PrtNr, chosen[item]) << "item " << item;
        EXPECT_EQ(f->PrinterRG->ItemIndex(), item);
        EXPECT_EQ(f->PrtFileEdit->isVisible(), item == 2);
    }
}

TEST_F(MosaikorMainTest, OrientationButtonsAndTheStatusPanels)
{
    THauptForm* f = Start();
    // Stands in for the report of a finished job, so that its disappearance can be seen.
    f->StatusPanel1->setText(QStringLiteral("3 Dateien verarbeitet"));
    QTest::mouseClick(f->QuerBtn, Qt::LeftButton);
    EXPECT_TRUE(f->Querformat);
    EXPECT_TRUE(f->QuerBtn->isChecked());
    EXPECT_FALSE(f->HochBtn->isChecked());
    EXPECT_EQ(f->StatusText(0), QStringLiteral("Querformat"));
    EXPECT_TRUE(f->StatusText(1).isEmpty()) << "a change of orientation empties the report";
    EXPECT_TRUE(f->CurrentJobSettings().Landscape);

    // The pressed button stays down when pressed again.
    QTest::mouseClick(f->QuerBtn, Qt::LeftButton);
    EXPECT_TRUE(f->QuerBtn->isChecked());
    EXPECT_TRUE(f->Querformat);

    QTest::mouseClick(f->HochBtn, Qt::LeftButton);
    EXPECT_FALSE(f->Querformat);
    EXPECT_TRUE(f->HochBtn->isChecked());
    EXPECT_EQ(f->StatusText(0), QStringLiteral("Hochformat"));
}

// The chosen orientation shows at a glance: its picture stands on a coloured field, and the
// other button has a fraction of that colour.
TEST_F(MosaikorMainTest, TheChosenOrientationStandsOutFromTheOther)
{
    THauptForm* f = Start();
    // Returns the share of a button's pixels that belong to the coloured field. It is taken from a
    // picture of the button as drawn, so it covers the style and the icon together.
    const auto fieldShare = [](QWidget* Button) {
        const QImage image = Button->grab().toImage();
        int field = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // A pixel counts if it is clearly more blue than red. Red 150 and blue 240 pass
                // all three tests; white fails because its red is 255, and a grey because its blue
                // and red do not differ.
                field += c.blue() > 200 && c.red() < 200 && c.blue() - c.red() > 40 ? 1 : 0;
            }
        }
        // A share and not a count, so the limits below do not depend on the size of the buttons.
        return static_cast<double>(field) / (image.width() * image.height());
    };
    // Landscape comes first, because portrait is chosen at the start: this way both clicks really
    // change the orientation.
    for (QToolButton* chosen : { f->QuerBtn, f->HochBtn }) {
        QTest::mouseClick(chosen, Qt::LeftButton);
        QToolButton* other = chosen == f->HochBtn ? f->QuerBtn : f->HochBtn;
        const double chosenShare = fieldShare(chosen);
        EXPECT_GT(chosenShare, 0.08) << chosen->objectName().toStdString();
        // The icon may contain some blue itself, so the other button is not required to have none,
        // just less than a third.
        EXPECT_GT(chosenShare, 3 * fieldShare(other)) << other->objectName().toStdString();
    }
}

TEST_F(MosaikorMainTest, TheProgressPathIsShortenedToFitItsPanel)
{
    THauptForm* f = Start();
    // Measured in the panel's own font, or the width would not tell whether the text fits.
    const QFontMetrics metrics(f->StatusPanel1->font());
    const QString shortPath = QStringLiteral("/eps/haus.eps");
    // The signal is sent by the test in place of a job, so no printing is needed to see what the
    // window does with the path.
    Q_EMIT f->JobRunner()->Progress(shortPath);
    EXPECT_EQ(f->StatusText(1), shortPath);

    const QString longPath = QStringLiteral(
        "/home/benutzer/Dokumente/Zeichnungen/Architektur/Wettbewerb 2026/Entwürfe/Fassaden/"
        "Nordseite/Größe und Maßstab/haus-nord.eps");
    Q_EMIT f->JobRunner()->Progress(longPath);
    const QString shown = f->StatusText(1);
    // Leading folders give way to "...": the start and the file name stay.
    EXPECT_TRUE(shown.startsWith(QStringLiteral("/home/"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("...")));
    EXPECT_TRUE(shown.endsWith(QStringLiteral("/haus-nord.eps")));
    // contentsRect() leaves out the panel's frame, where a text would be cut off.
    EXPECT_LE(metrics.horizontalAdvance(shown), f->StatusPanel1->contentsRect().width());
    // And not much more is cut than needed.
    EXPECT_GT(metrics.horizontalAdvance(shown), f->StatusPanel1->contentsRect().width() / 2);
}

TEST_F(MosaikorMainTest, EveryKeystrokeInTheDirectoryBoxStartsWithAllEpsFiles)
{
    THauptForm* f = Start();
    f->VerzEdit->setFocus();
    // Four keys, "/", "t", "m" and "p". The file box and the report are filled again before each,
    // so that every key has to do its work by itself and not just the first.
    for (const QChar c : QStringLiteral("/tmp")) {
        // The program's own setting of the file box is no keystroke of the user.
        f->FileEdit->setEditText(QStringLiteral("x.eps"));
        f->StatusPanel1->setText(QStringLiteral("vorher"));
        QTest::keyClick(f->VerzEdit, c.toLatin1());
        EXPECT_EQ(f->FileEdit->currentText(), QStringLiteral("*.eps"));
        EXPECT_EQ(f->FileEdit->itemText(0), QStringLiteral("*.eps"));
        EXPECT_TRUE(f->StatusText(1).isEmpty());
    }
    // Four keys have each asked for "*.eps", but an entry that is there already is not added
    // again.
    EXPECT_EQ(f->FileEdit->count(), 1) << "\"*.eps\" stands once in the file history";
    EXPECT_EQ(f->VerzEdit->count(), 0) << "typing alone adds no directory";

    // Leaving the box (for instance for "Drucken") puts the directory into its history.
    {
        // The target is still the default LPT3, whose device /dev/lp2 does not exist on the test
        // machine, so the print ends with one message. The collector has to be in place before the
        // click because the job waits for the answer.
        widgettest::TModalCollector collector;
        // The click moves the focus from the directory box to the button, and that is the leaving
        // that fills the history.
        QTest::mouseClick(f->DruckBtn, Qt::LeftButton);
        ASSERT_TRUE(WaitForJob(f));
        ASSERT_EQ(collector.Shown().size(), 1u);
        EXPECT_EQ(collector.Shown()[0].Title, QStringLiteral("Mosaikor"));
        // The system's reason on a second line.
        EXPECT_EQ(collector.Shown()[0].Text,
            QStringLiteral("Fehler beim Öffnen von LPT3\n"
                           "/dev/lp2: Die Datei oder der Ordner wurde nicht gefunden."));
    }
    ASSERT_EQ(f->VerzEdit->count(), 1);
    EXPECT_EQ(f->VerzEdit->itemText(0), QStringLiteral("/tmp"));

    // A text set by the program changes nothing else; a pick from the list does.
    f->FileEdit->setEditText(QStringLiteral("y.eps"));
    // setEditText() is a change by the program and not by the user, so the files "y.eps" stay.
    f->VerzEdit->setEditText(QStringLiteral("/anders/"));
    EXPECT_EQ(f->FileEdit->currentText(), QStringLiteral("y.eps"));
    f->VerzEdit->setFocus();
    f->VerzEdit->showPopup();
    auto* list = f->VerzEdit->view();
    // The history holds the single entry "/tmp", so Return in the list picks that one.
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(f->VerzEdit->currentText(), QStringLiteral("/tmp"));
    EXPECT_EQ(f->FileEdit->currentText(), QStringLiteral("*.eps"));
}

// Adds two folders with small files for the tests of the file dialog: one that the window shows,
// with several kinds of files, and one to change to.
class FileDialogTest : public MosaikorMainTest
{
protected:
    void SetUp() override
    {
        // An override replaces the base version, so it has to be called here, or the tests would
        // work on the real configuration folder.
        MosaikorMainTest::SetUp();
        ASSERT_TRUE(FEps.isValid());
        ASSERT_TRUE(FOther.isValid());
        // The capital letters of BILD.EPS test the filters' upper and lower case, and text.txt
        // must appear under "alle" alone.
        for (const char* name : { "a.eps", "b.eps", "c.eps", "BILD.EPS", "text.txt" })
            testutil::WriteFileBytes(EpsDir().toStdString() + name, "%!PS-Adobe-3.0 EPSF-3.0\n");
        // Pictures, by their endings in either case (the dialog does not read them).
        for (const char* name : { "foto.JPG", "scan.tiff", "z.png" })
            testutil::WriteFileBytes(EpsDir().toStdString() + name, "Bild");
        testutil::WriteFileBytes(OtherDir().toStdString() + "d.ps", "%!PS\n");
    }
    // Ends with "/", the form the directory box uses, so that a file name can be added directly.
    QString EpsDir() const { return FEps.path() + QLatin1Char('/'); }
    QString OtherDir() const { return FOther.path() + QLatin1Char('/'); }

    // The names the dialog lists in its folder under the filter chosen now, once it lists
    // Expected of them (a narrower filter takes names away a moment after it is chosen).
    static QStringList ListedNames(QFileDialog* Dialog, int Expected)
    {
        // The object name that Qt gives the list in its own file dialog; a dialog of the desktop
        // would have no such child.
        auto* view = Dialog->findChild<QListView*>(QStringLiteral("listView"));
        QStringList names;
        // Whatever the dialog lists when the wait ends: the caller compares it. The exact count:
        // a narrower filter removes names a moment after it is chosen.
        static_cast<void>(QTest::qWaitFor(
            [&] {
                // The condition runs again and again until the time is up, so each pass has to
                // start from an empty list.
                names.clear();
                const QModelIndex root = view->rootIndex();
                for (int row = 0; row < view->model()->rowCount(root); ++row) {
                    const QModelIndex index = view->model()->index(row, 0, root);
                    // A file that the filter excludes may be shown greyed out; only what can be
                    // picked counts.
                    if (index.flags().testFlag(Qt::ItemIsEnabled))
                        names << index.data().toString();
                }
                return names.size() == Expected;
            },
            5000));
        // Sorted by character code, so capitals come first: "BILD.EPS" stands before "a.eps" in
        // the expected lists.
        names.sort();
        return names;
    }

    // Types the names into the dialog's name box, as a user who picked them, and opens them.
    static void Pick(QWidget* Window, const QString& Names)
    {
        auto* dialog = qobject_cast<QFileDialog*>(Window);
        ASSERT_NE(dialog, nullptr);
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(Names);
        // accept() is protected in QFileDialog, so it is called by its name through the meta
        // object.
        QMetaObject::invokeMethod(dialog, "accept");
    }

private:
    QTemporaryDir FEps;
    QTemporaryDir FOther;
};

// Goes through the three filters with the number of files each one leaves, 7, 4 and 8, and then
// picks three names. The directory stays the same, so its history must not grow.
TEST_F(FileDialogTest, PickingThreeFilesInTheShownDirectoryJoinsTheirNames)
{
    THauptForm* f = Start();
    f->VerzEdit->setEditText(EpsDir());
    f->StatusPanel1->setText(QStringLiteral("vorher"));
    InDialog([f] { f->FileBtnClick(); },
        [&](QWidget* Window) {
            auto* dialog = qobject_cast<QFileDialog*>(Window);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Postscript-Dateien auswählen"));
            // Both sides go through QDir, so that a final "/" on one of them makes no difference.
            EXPECT_EQ(QDir(dialog->directory()).absolutePath(), QDir(EpsDir()).absolutePath());
            EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
            // Three choices, every kind the sheet takes first; capitals are as much EPS as
            // small letters.
            auto* filters = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            ASSERT_NE(filters, nullptr);
            ASSERT_EQ(filters->count(), 3);
            EXPECT_EQ(filters->itemText(0), QStringLiteral("Bilder und Zeichnungen"));
            EXPECT_EQ(filters->itemText(1), QStringLiteral("Postscript"));
            EXPECT_EQ(filters->itemText(2), QStringLiteral("alle"));
            EXPECT_EQ(filters->currentIndex(), 0);
            // Four EPS files and three pictures; text.txt is not among them.
            EXPECT_EQ(ListedNames(dialog, 7),
                QStringList(
                    { "BILD.EPS", "a.eps", "b.eps", "c.eps", "foto.JPG", "scan.tiff", "z.png" }));
            // The filter is chosen with its patterns, although the box shows the name without
            // them.
            dialog->selectNameFilter(QStringLiteral("Postscript (*.[pP][sS] *.[eE][pP][sS])"));
            EXPECT_EQ(
                ListedNames(dialog, 4), QStringList({ "BILD.EPS", "a.eps", "b.eps", "c.eps" }));
            // German texts, as in the rest of the program.
            auto* accept = dialog->findChild<QDialogButtonBox*>();
            ASSERT_NE(accept, nullptr);
            EXPECT_EQ(
                accept->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Abbrechen"));
            widgettest::SaveDialogPicture(dialog, QStringLiteral("MosaikorMain-Dateiauswahl"));
            dialog->selectNameFilter(QStringLiteral("alle (*)"));
            EXPECT_EQ(ListedNames(dialog, 8),
                QStringList({ "BILD.EPS", "a.eps", "b.eps", "c.eps", "foto.JPG", "scan.tiff",
                    "text.txt", "z.png" }));
            // Several names are typed as quoted words with spaces between them, the notation of
            // Qt's name box.
            Pick(dialog, QStringLiteral("\"a.eps\" \"b.eps\" \"c.eps\""));
        });
    EXPECT_EQ(f->FileEdit->currentText(), QStringLiteral("a.eps;b.eps;c.eps"));
    EXPECT_EQ(f->FileEdit->itemText(0), QStringLiteral("a.eps;b.eps;c.eps"));
    EXPECT_EQ(f->VerzEdit->currentText(), EpsDir());
    EXPECT_EQ(f->VerzEdit->count(), 0) << "the directory shown already is no new one";
    EXPECT_TRUE(f->StatusText(1).isEmpty());
}

TEST_F(FileDialogTest, PickingInAnotherFolderSetsTheDirectoryWithItsFinalSlash)
{
    THauptForm* f = Start();
    f->VerzEdit->setEditText(EpsDir());
    InDialog([f] { f->FileBtnClick(); },
        [&](QWidget* Window) {
            auto* dialog = qobject_cast<QFileDialog*>(Window);
            ASSERT_NE(dialog, nullptr);
            dialog->setDirectory(OtherDir());
            Pick(dialog, QStringLiteral("d.ps"));
        });
    EXPECT_EQ(f->VerzEdit->currentText(), OtherDir());
    // One entry, the new folder. The first directory was set by setEditText(), which adds nothing
    // to the history.
    ASSERT_EQ(f->VerzEdit->count(), 1);
    EXPECT_EQ(f->VerzEdit->itemText(0), OtherDir());
    EXPECT_EQ(f->FileEdit->currentText(), QStringLiteral("d.ps"));

    // The same directory typed without its "/" and chosen with it are two entries.
    f->VerzEdit->setEditText(EpsDir().chopped(1));
    // Called directly in place of moving the focus out of the box; it adds the typed directory to
    // the history.
    f->VerzEditExit();
    InDialog([f] { f->FileBtnClick(); },
        [&](QWidget* Window) { Pick(Window, QStringLiteral("a.eps")); });
    EXPECT_EQ(f->VerzEdit->currentText(), EpsDir());
    EXPECT_EQ(f->VerzEdit->count(), 3);
}

TEST_F(MosaikorMainTest, AboutShowsTheVersionEscapeKeepsTheWindowAndEndeEndsIt)
{
    THauptForm* f = Start();
    QString caption;
    QString text;
    InDialog([f] { QTest::mouseClick(f->InfoBtn, Qt::LeftButton); },
        [&](QWidget* Dialog) {
            caption = Dialog->windowTitle();
            // Takes the text of the last label that has one, so a label that merely holds a
            // picture does not matter.
            for (QLabel* label : Dialog->findChildren<QLabel*>())
                if (!label->text().isEmpty())
                    text = label->text();
            QTest::keyClick(Dialog, Qt::Key_Return);
        });
    EXPECT_EQ(caption, QStringLiteral("Informationen"));
    // MOSAIKOR_VERSION is a string literal that the compiler joins to the text before it.
    EXPECT_EQ(text, QStringLiteral("Mosaikor - Vers. " MOSAIKOR_VERSION));

    // Without a job Escape does nothing: the window is no dialog to be dismissed.
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f));
    f->KopEdit->setFocus();
    KeyClickAsUser(f->KopEdit, Qt::Key_Escape);
    EXPECT_TRUE(f->isVisible());

    f->KopEdit->setValue(3);
    QTest::mouseClick(f->EndeBtn, Qt::LeftButton);
    EXPECT_FALSE(f->isVisible());
    EXPECT_TRUE(QFile::exists(IniPath())) << "closing the window writes the settings";
}

// Each of the first three dialogs gets new values before it is left by Escape or its cancel
// button. Without them a dialog that took its values over in spite of the cancelling would not be
// noticed.
TEST_F(MosaikorMainTest, CancellingEveryDialogChangesNothing)
{
    THauptForm* f = Start();
    f->VerzEdit->setEditText(QStringLiteral("/daten/"));
    f->FileEdit->setEditText(QStringLiteral("a.eps"));
    f->StatusPanel1->setText(QStringLiteral("12 Dateien verarbeitet"));
    // Copies, not references, since they are compared with the window's fields after the dialogs
    // have gone.
    const TFRect rand = f->Rand;
    const double topPos = f->TopPos;
    const double distance = f->Distance;
    const TPSFont font = f->TextFont;

    InDialog([f] { f->RandBtnClick(); },
        [](QWidget* Dialog) {
            auto* d = qobject_cast<TRandDialog*>(Dialog);
            ASSERT_NE(d, nullptr);
            widgettest::TypeInto(d->ObenEdit, QStringLiteral("3"));
            widgettest::TypeInto(d->EinzugEdit, QStringLiteral("2"));
            QTest::keyClick(d, Qt::Key_Escape);
        });
    InDialog([f] { f->AbstandBtnClick(); },
        [](QWidget* Dialog) {
            widgettest::TypeInto(Dialog->findChild<TFloatRangeEdit*>(), QStringLiteral("7"));
            QTest::mouseClick(
                Dialog->findChild<QPushButton*>(QStringLiteral("CancelBtn")), Qt::LeftButton);
        });
    InDialog([f] { f->FontBtnClick(); },
        [](QWidget* Dialog) {
            auto* d = dynamic_cast<TPSFontDialog*>(Dialog);
            ASSERT_NE(d, nullptr);
            d->BoldCB->setChecked(true);
            d->SizeCB->setEditText(QStringLiteral("24"));
            QTest::mouseClick(d->CancelBtn, Qt::LeftButton);
        });
    InDialog([f] { f->FileBtnClick(); },
        [](QWidget* Dialog) { QTest::keyClick(Dialog, Qt::Key_Escape); });

    EXPECT_DOUBLE_EQ(f->Rand.Top, rand.Top);
    EXPECT_DOUBLE_EQ(f->Rand.Left, rand.Left);
    EXPECT_DOUBLE_EQ(f->TopPos, topPos);
    EXPECT_DOUBLE_EQ(f->Distance, distance);
    EXPECT_EQ(f->TextFont.PSSize, font.PSSize);
    EXPECT_EQ(f->TextFont.PSStyle, font.PSStyle);
    EXPECT_EQ(f->VerzEdit->currentText(), QStringLiteral("/daten/"));
    EXPECT_EQ(f->FileEdit->currentText(), QStringLiteral("a.eps"));
    EXPECT_EQ(f->VerzEdit->count(), 0);
    EXPECT_EQ(f->FileEdit->count(), 0);
    // The report stays too: it is emptied when files are picked, not when the dialog is merely
    // opened.
    EXPECT_EQ(f->StatusText(1), QStringLiteral("12 Dateien verarbeitet"));
}

// The caption is made anew each time the dialog opens: in landscape the two sides of the paper
// change places in it.
TEST_F(MosaikorMainTest, TheMarginsCaptionNamesThePaperAsOrientedAndOkTakesTheValues)
{
    THauptForm* f = Start();
    QString caption;
    InDialog([f] { f->RandBtnClick(); },
        [&](QWidget* Dialog) {
            caption = Dialog->windowTitle();
            auto* d = qobject_cast<TRandDialog*>(Dialog);
            ASSERT_NE(d, nullptr);
            EXPECT_TRUE(d->EinzugEdit->isVisible()) << "the paper feed row is shown";
            widgettest::TypeInto(d->LinksEdit, QStringLiteral("1,5"));
            // The paper feed belongs to the window's TopPos, not to its margins.
            widgettest::TypeInto(d->EinzugEdit, QStringLiteral("0,4"));
            QTest::mouseClick(d->OKBtn, Qt::LeftButton);
        });
    // With decimal points, although the boxes of the same dialog take a comma.
    EXPECT_EQ(caption, QStringLiteral("Papierformat: 21.0x29.6"));
    EXPECT_DOUBLE_EQ(f->Rand.Left, 1.5);
    EXPECT_DOUBLE_EQ(f->TopPos, 0.4);

    QTest::mouseClick(f->QuerBtn, Qt::LeftButton);
    InDialog([f] { f->RandBtnClick(); },
        [&](QWidget* Dialog) {
            caption = Dialog->windowTitle();
            QTest::keyClick(Dialog, Qt::Key_Escape);
        });
    EXPECT_EQ(caption, QStringLiteral("Papierformat: 29.6x21.0"));
}

// A folder of EPS files for the print tests: the samples of the repository.
class PrintTest : public MosaikorMainTest
{
protected:
    void SetUp() override
    {
        // Gives these tests the temporary configuration folder too.
        MosaikorMainTest::SetUp();
        ASSERT_TRUE(FEps.isValid());
        const QDir samples(QStringLiteral(MOSAIKOR_SOURCE_DIR "/samples"));
        // The samples are copied because the jobs write their output beside the files they print,
        // and the repository must stay as it is.
        for (const QString& name : samples.entryList({ QStringLiteral("*.eps") }, QDir::Files))
            ASSERT_TRUE(QFile::copy(samples.filePath(name), FEps.filePath(name)));
    }
    QString EpsDir() const { return FEps.path() + QLatin1Char('/'); }

    // Chooses the directory, the files and the output file as a user does.
    void ChooseJob(THauptForm* F, const QString& Files, const QString& Output)
    {
        F->VerzEdit->setEditText(EpsDir());
        F->FileEdit->setEditText(Files);
        // Item 2 is the file. A relative output name ends up in the chosen directory, where the
        // tests then look for it.
        F->PrinterRGClick(2);
        F->PrtFileEdit->setText(Output);
    }

    QTemporaryDir FEps;
};

// Prints once through the window and once through the command line program with the same settings,
// and expects the same bytes from both.
TEST_F(PrintTest, PrintToAFileWritesTheDocumentOfTheCommandLine)
{
    THauptForm* f = Start();
    ChooseJob(f, QStringLiteral("*.eps"), QStringLiteral("fenster.ps"));
    f->ThumbsEdit->setValue(3);
    f->LayoutCB->setCurrentIndex(1);
    f->KopEdit->setValue(2);
    QTest::mouseClick(f->QuerBtn, Qt::LeftButton);
    QTest::mouseClick(f->DruckBtn, Qt::LeftButton);
    ASSERT_TRUE(WaitForJob(f));
    // The output ends in ".ps" and so does not add to this count of "*.eps" files.
    const int files = static_cast<int>(QDir(EpsDir()).entryList({ "*.eps" }, QDir::Files).size());
    // Every copy counts: with two copies each file is reported twice.
    EXPECT_EQ(f->StatusText(1), QStringLiteral("%1 Dateien verarbeitet").arg(2 * files));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy cursor has gone";

    // The options repeat the settings above: three per column, two copies, landscape, and a
    // relative output name that lies in the same directory.
    const testutil::TProcessResult cli = testutil::RunProcess(MOSAIKOR_CLI,
        { "--directory", EpsDir().toStdString(), "--columns", "3", "--copies", "2", "--landscape",
            "--output", "kommandozeile.ps", "-q", "*.eps" });
    ASSERT_EQ(cli.ExitCode, 0) << cli.Err;
    const std::string window = testutil::ReadFileBytes((EpsDir() + "fenster.ps").toStdString());
    const std::string command =
        testutil::ReadFileBytes((EpsDir() + "kommandozeile.ps").toStdString());
    ASSERT_FALSE(window.empty());
    // Compared with == inside EXPECT_TRUE, so that a failure does not print two whole documents.
    EXPECT_TRUE(window == command) << "the window's document differs from mosaikor-cli's";

    // Comes after the comparison, which therefore still counts on a machine without Ghostscript.
    SKIP_WITHOUT_GHOSTSCRIPT();
    const testutil::TGhostscriptResult gs =
        testutil::CheckWithGhostscript((EpsDir() + "fenster.ps").toStdString());
    EXPECT_TRUE(gs.Ok) << gs.Output;
    EXPECT_GE(gs.Pages, 2);
}

// Prints to a queue of a private CUPS server and then, with the same settings, into a file. The
// data that reached the queue must be the same document.
TEST_F(PrintTest, APortAssignedToAQueuePrintsThereAndTheStatusBarNamesIt)
{
    testutil::TPrivateCupsd cupsd;
    // Without a server the test is skipped, not failed.
    if (!cupsd.Running())
        GTEST_SKIP() << cupsd.SkipReason();
    THauptForm* f = Start();
    ChooseJob(f, QStringLiteral("*.eps"), QStringLiteral("fenster.ps"));
    // Ports counts from 0, so index 2 is LPT3.
    f->Ports[2] = "cups:zweite";
    f->PrinterRGClick(3); // LPT3
    f->DuplexRG->SetItemIndex(1);
    QStringList shown;
    // Reads the panel inside the signal, because the progress texts are gone once the job has
    // ended. The window was connected earlier, so its own text is already there.
    QObject::connect(f->JobRunner(), &TJobRunner::Progress, f,
        [f, &shown](const QString&) { shown << f->StatusText(1); });
    QTest::mouseClick(f->DruckBtn, Qt::LeftButton);
    ASSERT_TRUE(WaitForJob(f));
    const int files = static_cast<int>(QDir(EpsDir()).entryList({ "*.eps" }, QDir::Files).size());
    EXPECT_EQ(f->StatusText(1), QStringLiteral("%1 Dateien verarbeitet").arg(files));
    ASSERT_FALSE(shown.isEmpty());
    // Has to be done before the second print: that one adds its progress to the same list, and a
    // file target has no queue name to put in front.
    for (const QString& text : shown)
        EXPECT_TRUE(text.startsWith(QStringLiteral("zweite: "))) << text.toStdString();

    // The same settings into a file give the same document.
    f->PrinterRGClick(2);
    QTest::mouseClick(f->DruckBtn, Qt::LeftButton);
    ASSERT_TRUE(WaitForJob(f));
    // The server may take the job a little after the window is done with it, so its arrival is
    // waited for.
    ASSERT_TRUE(cupsd.WaitForJobs(1)) << cupsd.Log();
    const int job = cupsd.Jobs().front();
    EXPECT_TRUE(
        cupsd.JobData(job) == testutil::ReadFileBytes((EpsDir() + "fenster.ps").toStdString()));
    EXPECT_EQ(cupsd.JobTitle(job), "Mosaikor: " + EpsDir().toStdString());
    // The second duplex item, " ein", reaches the queue as a print option.
    EXPECT_NE(cupsd.JobOptions(job).find("sides=two-sided-long-edge"), std::string::npos);
}

// The print button is the window's default button, so Enter in the copies box, which has the focus
// from the start, presses it.
TEST_F(PrintTest, EnterInTheCopiesBoxPrints)
{
    THauptForm* f = Start();
    ChooseJob(f, QStringLiteral("haus.eps"), QStringLiteral("enter.ps"));
    ASSERT_EQ(QApplication::focusWidget(), f->KopEdit);
    KeyClickAsUser(f->KopEdit, Qt::Key_Return);
    ASSERT_TRUE(WaitForJob(f));
    EXPECT_EQ(f->StatusText(1), QStringLiteral("1 Dateien verarbeitet"));
    EXPECT_TRUE(QFile::exists(EpsDir() + "enter.ps"));
}

// The job fails at writing and not at opening, shows a message and waits for the answer.
// Afterwards the same window has to print without a restart.
TEST_F(PrintTest, AFailedWriteIsShownAndLeavesTheWindowUsable)
{
    THauptForm* f = Start();
    // On Linux this device can be opened, but every write to it fails as if the disk were full.
    // The path is absolute, so it is not taken as a name in the EPS folder.
    ChooseJob(f, QStringLiteral("*.eps"), QStringLiteral("/dev/full"));
    bool waited = false;
    QString text;
    // Set up before the click: the message comes while WaitForJob() handles events. The captured
    // variables outlive it, since the test does not go on before the job has ended.
    WhenModalShown([&](QWidget* Window) {
        // The job waits for the user's OK, and the window shows it is busy.
        waited = f->JobRunning();
        EXPECT_EQ(f->DruckBtn->text(), QStringLiteral("Abbrechen"));
        EXPECT_FALSE(f->VerzEdit->isEnabled());
        auto* box = qobject_cast<QMessageBox*>(Window);
        ASSERT_NE(box, nullptr) << "the standard error box";
        text = box->text();
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Mosaikor"));
        // Without this the job would wait for its answer until WaitForJob() gives up.
        box->accept();
    });
    QTest::mouseClick(f->DruckBtn, Qt::LeftButton);
    ASSERT_TRUE(WaitForJob(f));
    // Shows that the handler above was called at all; its own checks would be missing without a
    // sound otherwise.
    EXPECT_TRUE(waited);
    EXPECT_EQ(text, QStringLiteral("Fehler beim Schreiben nach /dev/full"));
    EXPECT_FALSE(f->StatusText(1).endsWith(QStringLiteral(" Dateien verarbeitet")))
        << "a job ended by a failure reports no result";

    // Usable: the settings are open again and the next print works.
    EXPECT_EQ(f->DruckBtn->text(), QStringLiteral("Drucken"));
    for (QWidget* control : std::initializer_list<QWidget*> { f->VerzEdit, f->FileEdit, f->KopEdit,
             f->PrinterRG, f->DuplexRG, f->GroupBox1, f->RandBtn, f->HochBtn })
        EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
    // Another relative name, so the file is written in the EPS folder and this print can succeed.
    f->PrtFileEdit->setText(QStringLiteral("gut.ps"));
    QTest::mouseClick(f->DruckBtn, Qt::LeftButton);
    ASSERT_TRUE(WaitForJob(f));
    EXPECT_TRUE(f->StatusText(1).endsWith(QStringLiteral(" Dateien verarbeitet")));
}

// One file without a PostScript header makes the job ask. While the message is open the test looks
// at the whole window, and after the OK the job goes on with the remaining files.
TEST_F(PrintTest, AMessageOfARunningJobHoldsItAndASecondPrintIsImpossible)
{
    testutil::WriteFileBytes((EpsDir() + "aaa-kaputt.eps").toStdString(), "kein PostScript\n");
    THauptForm* f = Start();
    ChooseJob(f, QStringLiteral("*.eps"), QStringLiteral("bogen.ps"));
    QString caption;
    QString message;
    WhenModalShown([&](QWidget* Window) {
        caption = Window->windowTitle();
        QStringList texts;
        // Collects the texts of all labels, so the test does not depend on which of them holds the
        // message.
        for (QLabel* label : Window->findChildren<QLabel*>())
            texts << label->text();
        message = texts.join(QLatin1Char('\n'));
        EXPECT_TRUE(f->JobRunning());
        // While it runs, "Drucken" is "Abbrechen", and no second job can start.
        EXPECT_EQ(f->DruckBtn->text(), QStringLiteral("Abbrechen"));
        // Both ways in are refused: the window's own function and the runner beneath it.
        EXPECT_FALSE(f->PrintJob(f->CurrentJobSettings()));
        EXPECT_FALSE(f->JobRunner()->Start(f->CurrentJobSettings()));
        for (QWidget* control :
            std::initializer_list<QWidget*> { f->VerzEdit, f->FileEdit, f->VerzWahlBtn, f->FileBtn,
                f->GroupBox1, f->KopEdit, f->DuplexRG, f->PrinterRG, f->PrtFileEdit, f->HochBtn,
                f->QuerBtn, f->RandBtn, f->AbstandBtn, f->FontBtn, f->VorschauBtn })
            EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
        // The settings are locked through their panel. The print button has to stay usable, since
        // it is now the one that stops the job.
        EXPECT_FALSE(f->SettingsPanel->isEnabled());
        for (QWidget* control : std::initializer_list<QWidget*> { f->DruckBtn, f->EndeBtn,
                 f->InfoBtn, f->Label1, f->Label2, f->Label3, f->sbProgress })
            EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
        // The job waits for the OK.
        ProcessEventsFor(300);
        EXPECT_TRUE(f->JobRunning());
        QTest::keyClick(Window, Qt::Key_Return);
    });
    QTest::mouseClick(f->DruckBtn, Qt::LeftButton);
    ASSERT_TRUE(WaitForJob(f));
    EXPECT_EQ(caption, QStringLiteral("Fehler"));
    EXPECT_TRUE(
        message.contains(QStringLiteral("Fehler beim Lesen von ") + EpsDir() + "aaa-kaputt.eps"))
        << message.toStdString();
    // All EPS files less the broken one. It is left out of the count but does not end the job.
    const int good =
        static_cast<int>(QDir(EpsDir()).entryList({ "*.eps" }, QDir::Files).size()) - 1;
    EXPECT_EQ(f->StatusText(1), QStringLiteral("%1 Dateien verarbeitet").arg(good));
}

TEST_F(PrintTest, AbbrechenAndEscapeStopAJobAndTheWindowIsUsableAgain)
{
    // Enough files that the job is still at its first ones when the user stops it.
    const QByteArray eps = [&] {
        QFile file(EpsDir() + "haus.eps");
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }();
    for (int i = 0; i < 300; ++i) {
        // Three digits filled up with zeros, so 7 gives "viele-007.eps".
        QFile copy(EpsDir() + QStringLiteral("viele-%1.eps").arg(i, 3, 10, QLatin1Char('0')));
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.write(eps);
        // 64 KiB of "%" after the drawing. PostScript takes them as a comment, so the picture
        // stays the same, but 300 files bring almost 20 MB for the job to read and write.
        copy.write(QByteArray(64 * 1024, '%'));
    }
    const struct
    {
        const char* Name;
        std::function<void(THauptForm*)> Stop;
    } stops[] = {
        { "Abbrechen", [](THauptForm* f) { QTest::mouseClick(f->DruckBtn, Qt::LeftButton); } },
        { "Escape",
            [](THauptForm*) { KeyClickAsUser(QApplication::focusWidget(), Qt::Key_Escape); } },
    };
    THauptForm* f = Start();
    ChooseJob(f, QStringLiteral("viele-*.eps"), QStringLiteral("bogen.ps"));
    // Both rounds use the same window, so the second one also proves that a stopped job leaves it
    // able to start another.
    for (const auto& stop : stops) {
        SCOPED_TRACE(stop.Name);
        f->KopEdit->setValue(20);
        QTest::mouseClick(f->DruckBtn, Qt::LeftButton);
        // The click returns while the job is running; otherwise there would be nothing left to
        // stop.
        ASSERT_TRUE(f->JobRunning());
        EXPECT_EQ(f->DruckBtn->text(), QStringLiteral("Abbrechen"));
        stop.Stop(f);
        ASSERT_TRUE(WaitForJob(f));
        EXPECT_TRUE(f->JobRunner()->LastResult().Cancelled);
        // 300 files with 20 copies make 6000 placements; fewer mean that the job really ended
        // early.
        EXPECT_LT(f->JobRunner()->LastResult().Placed, 300u * 20u);
        EXPECT_EQ(f->StatusText(1), QStringLiteral("Abgebrochen"));
        EXPECT_FALSE(QFile::exists(EpsDir() + "bogen.ps")) << "a file cut short is no document";
        EXPECT_EQ(f->DruckBtn->text(), QStringLiteral("Drucken"));
        EXPECT_TRUE(f->VerzEdit->isEnabled());
        EXPECT_TRUE(f->isVisible()) << "Escape stops the job, not the program";
    }
}

TEST_F(PrintTest, APrinterThatTakesNoDataNeitherFreezesTheWindowNorHoldsAbbrechen)
{
    // LPT1 is a FIFO whose reader never reads: the job fills it and then waits.
    const QString fifo = EpsDir() + "drucker";
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    // The reader has to be open before the job starts, or the job could not open the FIFO for
    // writing. O_NONBLOCK lets this open return although no writer is there yet.
    const int reader = ::open(fifo.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // Assigns the FIFO to LPT1 through the settings file, which has to be written before the
    // start.
    WriteIni("[Ports]\nLPT1=" + fifo.toStdString() + "\n");
    THauptForm* f = Start();
    f->VerzEdit->setEditText(EpsDir());
    f->FileEdit->setEditText(QStringLiteral("*.eps"));
    // Enough copies to overfill the FIFO's buffer, so that the job has to wait.
    f->KopEdit->setValue(50);
    QTest::mouseClick(f->Lpt1Item, Qt::LeftButton, {}, QPoint(6, f->Lpt1Item->height() / 2));
    ASSERT_EQ(f->PrtNr, 1);
    QTest::mouseClick(f->DruckBtn, Qt::LeftButton);

    // The window goes on answering while the job waits for the printer.
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
    tick.start(20);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 10 && !f->StatusText(1).isEmpty(); }))
        << "ticks: " << ticks << ", progress: " << f->StatusText(1).toStdString();
    EXPECT_TRUE(f->JobRunning()) << "the printer took everything?";
    // Fatal, because the next line reads the cursor's shape.
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);

    QElapsedTimer stopping;
    stopping.start();
    QTest::mouseClick(f->DruckBtn, Qt::LeftButton);
    // The shorter limit belongs to the promise being tested: the job must let go of a write that
    // does not move forward.
    EXPECT_TRUE(WaitForJob(f, 1000)) << "Abbrechen ends the job within a second";
    EXPECT_LT(stopping.elapsed(), 1000);
    // Waits again with the long limit, so that after a slow stop the checks below still look at an
    // ended job.
    ASSERT_TRUE(WaitForJob(f));
    EXPECT_TRUE(f->JobRunner()->LastResult().Cancelled);
    EXPECT_EQ(f->StatusText(1), QStringLiteral("Abgebrochen"));
    EXPECT_EQ(f->DruckBtn->text(), QStringLiteral("Drucken"));
    ::close(reader);
}

TEST_F(PrintTest, ClosingTheWindowDuringAJobStopsItAndThenCloses)
{
    // 200 files with 50 copies make 10000 placements, so the job is still running when the window
    // is told to close.
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(
            QFile::copy(EpsDir() + "haus.eps", EpsDir() + QStringLiteral("v%1.eps").arg(i)));
    THauptForm* f = Start();
    ChooseJob(f, QStringLiteral("v*.eps"), QStringLiteral("bogen.ps"));
    f->KopEdit->setValue(50);
    QTest::mouseClick(f->DruckBtn, Qt::LeftButton);
    ASSERT_TRUE(f->JobRunning());
    // The first request does not close the window; it stops the job, and the window closes by
    // itself once the job has ended.
    f->close();
    EXPECT_TRUE(f->isVisible()) << "the job stops first";
    ASSERT_TRUE(WaitForJob(f));
    EXPECT_TRUE(QTest::qWaitFor([f] { return !f->isVisible(); }));
    // The window is hidden but still exists, because Form owns it, so its runner can still be
    // asked.
    EXPECT_TRUE(f->JobRunner()->LastResult().Cancelled);
    // Destroying the window writes nothing, so the file found afterwards comes from the delayed
    // closing.
    Form.reset();
    EXPECT_TRUE(QFile::exists(IniPath())) << "and the settings are written at the end";
}

// Three files from two folders: the first one decides the directory, and those in it are listed by
// name alone.
TEST_F(PrintTest, FilesHandedOverAreTakenAsIfPicked)
{
    THauptForm* f = Start();
    QTemporaryDir other;
    // The sample gets a name that does not exist in the EPS folder, so the job can find it only
    // through its full path.
    ASSERT_TRUE(QFile::copy(EpsDir() + "stern.eps", other.filePath(QStringLiteral("fremd.eps"))));
    f->OpenFiles({ EpsDir() + "haus.eps", EpsDir() + "sonne.eps", other.filePath("fremd.eps") });
    EXPECT_EQ(f->VerzEdit->currentText(), EpsDir());
    EXPECT_EQ(f->VerzEdit->itemText(0), EpsDir());
    // A name from another folder keeps its folder, so nothing handed over is lost.
    EXPECT_EQ(f->FileEdit->currentText(),
        QStringLiteral("haus.eps;sonne.eps;") + other.filePath("fremd.eps"));
    f->PrinterRGClick(2);
    f->PrtFileEdit->setText(QStringLiteral("drei.ps"));
    QTest::mouseClick(f->DruckBtn, Qt::LeftButton);
    ASSERT_TRUE(WaitForJob(f));
    // All three were printed, including the one with its folder in front.
    EXPECT_EQ(f->StatusText(1), QStringLiteral("3 Dateien verarbeitet"));

    // A folder handed over is chosen with all its EPS files.
    f->OpenFiles({ other.path() });
    // The path came without its final "/" and gets one in the box.
    EXPECT_EQ(f->VerzEdit->currentText(), other.path() + QLatin1Char('/'));
    EXPECT_EQ(f->FileEdit->currentText(), QStringLiteral("*.eps"));
}

TEST_F(MosaikorMainTest, ASettingsFileThatIsNoFileIsReportedAtTheStartAndAtTheEnd)
{
    // A FIFO (reading it would wait for a writer forever) or a folder where the file should
    // be: the window opens with the defaults, says why, and says so again when it cannot
    // write the settings at the end.
    const struct
    {
        const char* Name;
        std::function<bool(const QString&)> Make;
    } makers[] = {
        { "FIFO",
            [](const QString& Path) {
                return ::mkfifo(Path.toLocal8Bit().constData(), 0600) == 0;
            } },
        { "folder", [](const QString& Path) { return QDir().mkpath(Path); } },
    };
    for (const auto& make : makers) {
        SCOPED_TRACE(make.Name);
        ASSERT_TRUE(make.Make(IniPath()));
        // Has to exist before the window, because the first message comes during the start.
        widgettest::TModalCollector collector;
        // Not through Start(), which expects the window to become active; the message in front of
        // it can prevent that.
        Form = std::make_unique<THauptForm>(testutil::BuiltTools());
        Form->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !collector.Shown().empty(); }));
        ASSERT_EQ(collector.Shown().size(), 1u);
        EXPECT_EQ(collector.Shown()[0].Title, QStringLiteral("Mosaikor"));
        EXPECT_TRUE(collector.Shown()[0].Text.contains(IniPath()))
            << collector.Shown()[0].Text.toStdString();
        // The defaults of target and count, as with no settings file at all.
        EXPECT_EQ(Form->PrtNr, 3);
        EXPECT_EQ(Form->ThumbsEdit->value(), 2);
        Form->close();
        // close() returns after the second message has been answered, so no waiting is needed
        // here.
        ASSERT_EQ(collector.Shown().size(), 2u);
        EXPECT_EQ(collector.Shown()[1].Text,
            QStringLiteral("In %1 kann nicht geschrieben werden").arg(IniPath()));
        Form.reset();
        // One of these two calls fits each case: remove() deletes the FIFO but not a folder, and
        // rmdir() deletes the empty folder but not the FIFO.
        QFile::remove(IniPath());
        QDir().rmdir(IniPath());
    }
}

// A program that ends while its window is open, not through the window, keeps the settings
// all the same: quit() closes the window first, exit() ends the event loop at once.
TEST_F(MosaikorMainTest, EndingTheProgramWithTheWindowOpenWritesTheSettings)
{
    const struct
    {
        const char* Name;
        // A plain function pointer is enough, since the lambdas capture nothing.
        void (*End)();
    } ends[] = {
        { "quit", [] { QCoreApplication::quit(); } },
        { "exit", [] { QCoreApplication::exit(0); } },
    };
    for (const auto& end : ends) {
        SCOPED_TRACE(end.Name);
        THauptForm* f = Start();
        f->ThumbsEdit->setValue(5);
        // Runs in the first round of the event loop. Called directly here, before exec(), quit()
        // and exit() would have no loop to end.
        QTimer::singleShot(0, qApp, end.End);
        QCoreApplication::exec();
        // Read while the window still exists, so the writing is due to the end of the program and
        // not to the reset below. The fallback 0 cannot be mistaken for the 5.
        EXPECT_EQ(TIniFile(IniPath().toStdString()).ReadInteger("Config", "LayoutCount", 0), 5);
        Form.reset();
        QFile::remove(IniPath());
    }
}

// Destroying the window is no end the user asked for: it writes nothing and asks nothing, even
// where writing would fail.
TEST_F(MosaikorMainTest, DestroyingTheWindowWithoutClosingItWritesNothingAndShowsNothing)
{
    THauptForm* f = Start();
    // A changed value, so there would be something to save.
    f->ThumbsEdit->setValue(5);
    Form.reset();
    EXPECT_FALSE(QFile::exists(IniPath()));

    // A folder in the place of the file makes every attempt to write fail, and a failed attempt
    // would show a message.
    ASSERT_TRUE(QDir().mkpath(IniPath()));
    widgettest::TModalCollector collector;
    Form = std::make_unique<THauptForm>(testutil::BuiltTools());
    Form->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !collector.Shown().empty(); }));
    ASSERT_EQ(collector.Shown().size(), 1u) << "the warning at the start";
    Form.reset();
    // A message that was merely put in the queue would appear during these 50 ms.
    ProcessEventsFor(50);
    EXPECT_EQ(collector.Shown().size(), 1u);
    EXPECT_TRUE(QFileInfo(IniPath()).isDir());
}

// Follows an assignment from the menu through the dialog into the port table, the hint, the file
// and the next window.
TEST_F(MosaikorMainTest, APortAssignedThroughItsContextMenuIsKeptInTheSettingsFile)
{
    WriteIni("[Ports]\nLPT1=/dev/usb/lp0\n");
    THauptForm* f = Start();
    EXPECT_EQ(f->Lpt1Item->toolTip(), QStringLiteral("/dev/usb/lp0"));
    EXPECT_EQ(f->Lpt3Item->toolTip(), QString()); // no assignment, no hint

    // The item's context menu offers the assignment; its dialog opens where it was asked for.
    Q_EMIT f->Lpt3Item->customContextMenuRequested(QPoint(5, 5));
    ASSERT_EQ(f->PortMenu->actions().size(), 1);
    EXPECT_EQ(f->PortMenu->actions()[0]->text(), QStringLiteral("Drucker zuordnen…"));
    // Worked out as a screen position, since the dialog is a window and its pos() is one too.
    const QPoint asked = f->Lpt3Item->mapToGlobal(QPoint(5, 5));
    // The open menu would otherwise stay in front of the dialog that its entry opens.
    f->PortMenu->hide();
    InDialog([f] { f->PortMenu->actions()[0]->trigger(); },
        [asked](QWidget* Dialog) {
            auto* d = dynamic_cast<TPrinterAssignDialog*>(Dialog);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Drucker zuordnen – LPT3"));
            // An unassigned port has no hint, but the dialog still shows the kernel device it
            // stands for.
            EXPECT_EQ(d->AssignEdit->text(), QStringLiteral("/dev/lp2"));
            EXPECT_EQ(d->pos(), asked);
            widgettest::TypeInto(d->AssignEdit, QStringLiteral("cups:zweite"));
            d->OKBtn->click();
        });
    EXPECT_EQ(f->Ports[2], "cups:zweite");
    EXPECT_EQ(f->Lpt3Item->toolTip(), QStringLiteral("Warteschlange zweite"));

    // A cancelled dialog changes nothing.
    InDialog([f] { f->PortAssignClick(2, QPoint(30, 30)); },
        [](QWidget* Dialog) {
            auto* d = dynamic_cast<TPrinterAssignDialog*>(Dialog);
            ASSERT_NE(d, nullptr);
            widgettest::TypeInto(d->AssignEdit, QStringLiteral("cups:"));
            d->CancelBtn->click();
        });
    // Index 1 is LPT2, which keeps its kernel device: the text typed before the cancelling was
    // dropped.
    EXPECT_EQ(f->Ports[1], "/dev/lp1");

    f = Restart();
    // Read after the restart, whose first half has written the file.
    const TIniFile ini(IniPath().toStdString());
    EXPECT_EQ(ini.ReadString("Ports", "LPT1", ""), "/dev/usb/lp0");
    EXPECT_EQ(ini.ReadString("Ports", "LPT3", ""), "cups:zweite");
    EXPECT_EQ(f->Ports[2], "cups:zweite");
    EXPECT_EQ(f->Lpt3Item->toolTip(), QStringLiteral("Warteschlange zweite"));
}

} // namespace

namespace {

// The file dialog's first filter takes every file the sheet takes, in any letter case; the
// second keeps to PostScript.
TEST_F(MosaikorMainTest, TheFileDialogsFirstFilterTakesPicturesAndDrawings)
{
    THauptForm* f = Start();
    auto* dialog = f->findChild<QFileDialog*>(QStringLiteral("OpenDialog"));
    ASSERT_NE(dialog, nullptr);
    // The patterns are tested here as texts; which files the dialog really lists is tested in
    // FileDialogTest.
    const QStringList filters = dialog->nameFilters();
    ASSERT_GE(filters.size(), 3);
    EXPECT_TRUE(filters[0].startsWith(QStringLiteral("Bilder und Zeichnungen (")));
    // Chosen at the start (the dialog hides the patterns in the name it reports).
    EXPECT_TRUE(dialog->selectedNameFilter().startsWith(QStringLiteral("Bilder und Zeichnungen")));
    // Tells whether a name passes a filter: it takes the patterns from between the brackets and
    // tries them one after the other.
    const auto takes = [](const QString& Filter, const QString& Name) {
        // "Postscript (*.[pP][sS])" becomes "*.[pP][sS]": section() gives what follows the first
        // "(", and chopped(1) removes the ")".
        const QString patterns = Filter.section(QLatin1Char('('), 1).chopped(1);
        for (const QString& pattern : patterns.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // The expression made from a wildcard has to match the whole name, so "a.pdfx" does
            // not pass for a PDF. It also minds upper and lower case, which is why the patterns
            // name both letters.
            if (QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern))
                    .match(Name)
                    .hasMatch())
                return true;
        }
        return false;
    };
    for (const char* name : { "a.eps", "B.EPS", "c.ps", "d.epsf", "E.EPSI", "foto.jpg", "FOTO.JPEG",
             "foto.Jpe", "z.png", "scan.TIF", "scan.tiff", "plan.pdf", "PLAN.PDF", "logo.svg",
             "Logo.SVG", "k.svgz" })
        EXPECT_TRUE(takes(filters[0], QString::fromLatin1(name))) << name;
    // Every ending of the job's table, in its order, and no other.
    QStringList endings;
    // Builds the expected patterns from the table the job uses, so an ending added there but not
    // offered in the dialog fails here. "eps" becomes "*.[eE][pP][sS]".
    for (const TContentEnding& entry : ContentKindEndings()) {
        QString pattern = QStringLiteral("*.");
        for (const char c : entry.Ending)
            pattern += QStringLiteral("[%1%2]").arg(
                QChar::fromLatin1(c).toLower(), QChar::fromLatin1(c).toUpper());
        endings += pattern;
    }
    EXPECT_EQ(filters[0].section(QLatin1Char('('), 1).chopped(1).split(QLatin1Char(' ')), endings);
    // The same list written out. The loop above would accept any change that is made in the table
    // and the dialog alike; this text does not.
    EXPECT_EQ(filters[0],
        QStringLiteral("Bilder und Zeichnungen (*.[eE][pP][sS] *.[pP][sS] *.[eE][pP][sS][fF] "
                       "*.[eE][pP][sS][iI] *.[jJ][pP][gG] *.[jJ][pP][eE][gG] *.[jJ][pP][eE] "
                       "*.[pP][nN][gG] *.[tT][iI][fF] *.[tT][iI][fF][fF] *.[pP][dD][fF] "
                       "*.[sS][vV][gG] *.[sS][vV][gG][zZ])"));
    // An unknown ending, a known one with a letter more, and a known one that is not at the end of
    // the name.
    for (const char* name : { "notiz.txt", "a.pdfx", "b.svg.bak" })
        EXPECT_FALSE(takes(filters[0], QString::fromLatin1(name))) << name;
    // The second filter keeps to PostScript, so a PDF that the first one takes is refused here.
    EXPECT_FALSE(takes(filters[1], QStringLiteral("plan.pdf")));
}

} // namespace
