#include "ui/chooser/ShellDirDlg.h"

#include "FileSystemTraps.h"
#include "HangingMount.h"
#include "ShellDirTestHome.h"
#include "lib/IniFile.h"
#include "lib/widgets/DialogIcons.h"
#include "lib/widgets/DialogPlacement.h"
#include "platform/Volumes.h"
#include "testutil.h"
#include "ui/chooser/DirComboBox.h"
#include "ui/chooser/ShellListView.h"
#include "ui/chooser/ShellTreeModel.h"
#include "ui/chooser/ShellTreeView.h"
#include "ui/main/MosaikorMain.h"
#include "ui/main/ProgramForms.h"
#include "widgets/GermanLocale.h"
#include "widgets/WidgetTestHelper.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

namespace {

using widgettest::WhenModalShown;

// How long a condition may take to come to hold: the tree reads its folders on a thread.
constexpr int WaitMs = 10000;

// The paths are checked off the window's thread, and the dialog acts on each answer when it
// comes: settled once none is out and the tree has selected what it was asked to.
bool SettledIn(const TShellDirDialog* Chooser)
{
    return QTest::qWaitFor(
        [Chooser] { return !Chooser->Checking() && !Chooser->ShellTreeView->SelectionPending(); },
        WaitMs);
}

// Compares the whole text and takes the first match at any depth below Window. Null when no button
// has the caption, which callers check before they click or read the icon.
QPushButton* ButtonCaptioned(QWidget* Window, const QString& Caption)
{
    for (QPushButton* button : Window->findChildren<QPushButton*>())
        if (button->text() == Caption)
            return button;
    return nullptr;
}

// The texts of the labels of a message window, one a line.
QString TextOf(QWidget* Window)
{
    QStringList lines;
    // A label without text, such as one that shows a picture, is left out: it would add an empty
    // line to texts that the tests compare whole.
    for (QLabel* label : Window->findChildren<QLabel*>())
        if (!label->text().isEmpty())
            lines << label->text();
    return lines.join(QLatin1Char('\n'));
}

class ShellDirDlgTest : public ::testing::Test
{
protected:
    // Home is a member and so exists before SetUp runs: the dialog is created with the temporary
    // home already in place.
    void SetUp() override { Dialog = std::make_unique<TShellDirDialog>(); }
    // Also right for tests that have reset the dialog themselves, since resetting an empty
    // unique_ptr does nothing.
    void TearDown() override { Dialog.reset(); }

    TShellTreeView* Tree() const { return Dialog->ShellTreeView; }
    // Can be null, so DeleteWith and Select test it first. A callback that reads Path() straight
    // away relies on Run having waited for the start directory.
    const TShellNode* Selected() const { return Tree()->Selected(); }
    // Not the same as the path of the selected node: for a link the box shows the target while the
    // node keeps the link's own path.
    QString BoxText() const { return Dialog->cbxSelectedDir->currentText(); }

    // Waits until the dialog has acted on the answers of its checks and the tree has selected
    // what it was asked to.
    bool Settled() const { return SettledIn(Dialog.get()); }
    // Selects Path in the tree as a user would reach it and waits until it is selected.
    void Select(const QString& Path)
    {
        ASSERT_TRUE(Tree()->SetPath(Path)) << Path.toStdString();
        ASSERT_TRUE(Settled());
        ASSERT_NE(Selected(), nullptr);
        ASSERT_EQ(Selected()->Path(), Path);
    }

    // Runs Execute; Act runs once the dialog is shown and active, after the tree has
    // selected its start directory.
    bool Run(QString& Dir, const std::function<void()>& Act, const QString& HomeDir = QString(),
        bool FileView = true, bool Hidden = false, bool ZipAsFiles = false)
    {
        // Arranged before Execute, which does not return until the dialog is closed. Act is held
        // by reference; that is right because it runs while Run is still waiting inside Execute.
        // An Act that leaves the dialog open keeps Run from returning.
        WhenModalShown([&](QWidget* Window) {
            EXPECT_EQ(Window, Dialog.get());
            EXPECT_TRUE(Settled());
            Act();
        });
        // Mind the order: Execute takes Hidden before FileView, Run takes FileView first. Run(dir,
        // act, QString(), false) therefore switches the file view off and leaves Hidden at false.
        // Dir goes in as the start directory and comes back as the result, changed on OK and left
        // as it was on cancel.
        return Dialog->Execute(QStringLiteral("Verzeichnis für EPS-Dateien"), Hidden, FileView,
            ZipAsFiles, HomeDir, Dir);
    }

    // Arranges that the next message window shown over the dialog has its text put into Text
    // and is closed.
    void CatchMessage(QString& Text)
    {
        // Text is filled when the window appears, not here, so the caller's string must live until
        // then. Tests that compare it after Run declare it outside the callback.
        WhenModalShown(
            [&Text](QWidget* Window) {
                // Read before the key press, which closes the window.
                Text = TextOf(Window);
                QTest::keyClick(Window, Qt::Key_Escape);
            },
            Dialog.get());
    }

    // Arranges that the choice dialog of the delete command is answered with Answer, and the
    // message that follows is caught in Message.
    void AnswerDelete(const QString& Answer, QString& Question, QString& Message)
    {
        // Answer is copied into the callback because it runs after this function has returned;
        // Question and Message are references to strings of the caller, which must still exist by
        // then.
        WhenModalShown(
            [this, Answer, &Question, &Message](QWidget* Window) {
                Question = TextOf(Window);
                QPushButton* button = ButtonCaptioned(Window, Answer);
                ASSERT_NE(button, nullptr) << Answer.toStdString();
                // Arranged before the click: the click sets off the deletion, and the message that
                // reports on it must find its handler waiting.
                CatchMessage(Message);
                button->click();
            },
            Dialog.get());
    }

    // What the delete command showed and left: opened on Dir, answered with Answer.
    struct TDeleted
    {
        // The label texts of the choice dialog, taken before a button is pressed.
        QString Question;
        // What the delete command reported afterwards, whether success or failure.
        QString Message;
        QString SelectedAfter; // the folder selected afterwards
        // Stays -1 when nothing is selected after the deletion, so that case cannot pass for a
        // folder without subfolders, which gives 0.
        int FoldersAfter = -1; // the folders the tree shows in it, read anew
    };
    // Runs one whole deletion: opens the dialog on Dir, arranges the answer and the catching of
    // the message, calls the command, waits for the new selection and its reading, then cancels.
    // The result of Run is of no interest here, as cancel is how the dialog ends.
    TDeleted DeleteWith(const QString& Dir, const QString& Answer)
    {
        TDeleted deleted;
        // A copy, because Run takes the directory by reference as its in and out value.
        QString dir = Dir;
        Run(dir, [&] {
            AnswerDelete(Answer, deleted.Question, deleted.Message);
            Dialog->itmDeleteClick();
            EXPECT_TRUE(Settled());
            if (Selected()) {
                deleted.SelectedAfter = Selected()->Path();
                // Waits for both, so that the children are not counted before the first reading or
                // while another one is still under way.
                EXPECT_TRUE(QTest::qWaitFor(
                    [&] { return Selected()->Populated() && !Selected()->Reading(); }, WaitMs));
                deleted.FoldersAfter = Selected()->ChildCount();
            }
            Dialog->btbCancel->click();
        });
        return deleted;
    }

    // The designed width with the file list, 801, as far as the work area has room for it.
    int WithFilesWidth() const
    {
        // 801 is 408 and 390, the widths the file pane test expects of the two panes, plus 3. The
        // settings test makes the same sum with its own widths: 350 + 3 + 200 = 553.
        const QRect area = Dialog->screen()->availableGeometry();
        return FitSizeIntoWorkArea(Dialog.get(), area, QSize(801, Dialog->height())).width();
    }

    // Declared before Dialog, so it is destroyed after it: the folders outlast the dialog that
    // shows them.
    testutil::TTempHome Home;
    std::unique_ptr<TShellDirDialog> Dialog;
};

// With neither a directory nor a home given, the documents folder is the start. The tree and the
// box show the path without a slash at its end; the result of OK carries one.
TEST_F(ShellDirDlgTest, EmptyDirAndHomeOpenTheDocumentsBelowTheComputer)
{
    QString dir;
    const bool ok = Run(dir, [&] {
        EXPECT_EQ(Tree()->Root(), rfMyComputer);
        ASSERT_NE(Selected(), nullptr);
        EXPECT_EQ(Selected()->Path(), Home.Documents());
        EXPECT_EQ(BoxText(), Home.Documents());
        EXPECT_TRUE(Dialog->btbOK->isEnabled());
        EXPECT_TRUE(Dialog->spbHome->isHidden());
        EXPECT_EQ(Dialog->windowTitle(), QStringLiteral("Verzeichnis für EPS-Dateien"));
        Dialog->btbOK->click();
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(dir, Home.Documents() + QLatin1Char('/'));
}

// The home directory stands in for an empty directory, not for a missing one: a path that does not
// exist falls back to the documents although a home is given.
TEST_F(ShellDirDlgTest, ADirThatDoesNotExistOpensTheDocumentsEvenWithAHome)
{
    const QString home = Home.MakeDir(QStringLiteral("eps"));
    QString dir = Home.Path(QStringLiteral("gibt-es-nicht"));
    // Kept for comparison, as Execute may write to dir: cancelling has to return even an unusable
    // path unchanged.
    const QString given = dir;
    const bool ok = Run(
        dir,
        [&] {
            EXPECT_EQ(Selected()->Path(), Home.Documents());
            EXPECT_FALSE(Dialog->spbHome->isHidden());
            EXPECT_EQ(Dialog->spbHome->toolTip(), QStringLiteral("Standard: ") + home);
            Dialog->btbCancel->click();
        },
        home);
    EXPECT_FALSE(ok);
    EXPECT_EQ(dir, given);
}

// The counterpart of the test before: here the directory is empty, and the home is the start.
TEST_F(ShellDirDlgTest, AnEmptyDirStartsAtTheHomeDirAndTheHomeButtonGoesThere)
{
    const QString home = Home.MakeDir(QStringLiteral("eps/alt"));
    const QString other = Home.MakeDir(QStringLiteral("bilder"));
    QString dir;
    Run(
        dir,
        [&] {
            EXPECT_EQ(Selected()->Path(), home);
            // Moves away first, since the dialog already stands on the home and the button would
            // otherwise have nothing to show.
            Select(other);
            Dialog->spbHomeClick();
            EXPECT_TRUE(Settled());
            EXPECT_EQ(Selected()->Path(), home);
            EXPECT_EQ(BoxText(), home);
            Dialog->btbCancel->click();
        },
        home);
}

TEST_F(ShellDirDlgTest, AHomeDirThatWentAwayIsReportedAndLeavesTheHistory)
{
    const QString home = Home.MakeDir(QStringLiteral("eps"));
    QString dir = home;
    Run(
        dir, [&] { Dialog->btbOK->click(); }, home);
    ASSERT_EQ(Dialog->cbxSelectedDir->count(), 1);
    ASSERT_TRUE(QDir(home).removeRecursively());

    QString message;
    dir = Home.Documents();
    Run(
        dir,
        [&] {
            CatchMessage(message);
            Dialog->spbHomeClick();
            EXPECT_TRUE(Settled());
            Dialog->btbCancel->click();
        },
        home);
    EXPECT_EQ(message, QStringLiteral("Verzeichnis nicht gefunden:\n") + home + QLatin1Char('!'));
    EXPECT_EQ(Dialog->cbxSelectedDir->count(), 0);
}

// Two real folders that differ only in case need a file system that tells them apart. The dialog
// returns the one chosen, while the history takes them for the same entry and keeps the spelling
// it got first: after bilder and BILDER it holds the single entry bilder.
TEST_F(ShellDirDlgTest, OkAddsToTheHistoryOnceIgnoringCaseAndCancelAddsNothing)
{
    const QString lower = Home.MakeDir(QStringLiteral("bilder"));
    const QString upper = Home.MakeDir(QStringLiteral("BILDER"));

    QString dir = lower;
    EXPECT_TRUE(Run(dir, [&] {
        // An empty history shows a plain edit box without a drop-down button.
        EXPECT_TRUE(Dialog->cbxSelectedDir->Simple());
        Dialog->btbOK->click();
    }));
    EXPECT_EQ(dir, lower + QLatin1Char('/'));

    dir = upper;
    EXPECT_TRUE(Run(dir, [&] {
        EXPECT_FALSE(Dialog->cbxSelectedDir->Simple());
        EXPECT_EQ(BoxText(), upper);
        Dialog->btbOK->click();
    }));
    EXPECT_EQ(dir, upper + QLatin1Char('/'));
    ASSERT_EQ(Dialog->cbxSelectedDir->count(), 1);
    EXPECT_EQ(Dialog->cbxSelectedDir->itemText(0), lower);

    const QString third = Home.MakeDir(QStringLiteral("drei"));
    dir = third;
    // Escape goes to the dialog itself and counts as cancel: the result is false, dir keeps its
    // value without an added slash, and drei does not enter the history.
    EXPECT_FALSE(Run(dir, [&] { QTest::keyClick(Dialog.get(), Qt::Key_Escape); }));
    EXPECT_EQ(dir, third);
    EXPECT_EQ(Dialog->cbxSelectedDir->count(), 1);

    // Picking a directory of the list opens it in the tree.
    Run(dir, [&] {
        Dialog->cbxSelectedDir->setCurrentIndex(0);
        // setCurrentIndex from code does not emit activated, which Qt sends for a choice made by
        // the user, so the test sends it by hand.
        Q_EMIT Dialog->cbxSelectedDir->activated(0);
        ASSERT_TRUE(Settled());
        EXPECT_EQ(Selected()->Path(), lower);
        EXPECT_EQ(BoxText(), lower);
        Dialog->btbCancel->click();
    });
}

// Two rules meet here: the OK button follows whether the typed folder exists, but Enter in the
// edit box accepts the typed text regardless. The result is the path that does not exist, with a
// slash added.
TEST_F(ShellDirDlgTest, TypingDecidesOkAndEnterClosesWithOkEvenWhileOkIsDisabled)
{
    const QString typed = Home.Path(QStringLiteral("neu/gibt-es-nicht"));
    QString dir;
    const bool ok = Run(dir, [&] {
        QLineEdit* edit = Dialog->cbxSelectedDir->lineEdit();
        widgettest::TypeInto(edit, Home.Home());
        // Waited for, because the question whether a typed folder exists is answered on another
        // thread. The check after the second typing has no wait: OK must be off as soon as the
        // text has changed.
        EXPECT_TRUE(QTest::qWaitFor([&] { return Dialog->btbOK->isEnabled(); }, WaitMs));
        widgettest::TypeOver(edit, typed);
        EXPECT_FALSE(Dialog->btbOK->isEnabled());
        QTest::keyClick(edit, Qt::Key_Return);
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(dir, typed + QLatin1Char('/'));
    // The disabled OK button was not pressed: nothing entered the history.
    EXPECT_EQ(Dialog->cbxSelectedDir->count(), 0);
}

// Enter with the OK button enabled presses it: the directory enters the history.
TEST_F(ShellDirDlgTest, EnterWhileOkIsEnabledPressesOk)
{
    QString dir = Home.Documents();
    const bool ok = Run(dir, [&] {
        ASSERT_TRUE(Dialog->btbOK->isEnabled());
        // The key goes to the tree, not to the button. The entry in the history is what tells this
        // apart from the test before, where Enter closed the dialog without pressing OK.
        QTest::keyClick(Tree(), Qt::Key_Return);
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(dir, Home.Documents() + QLatin1Char('/'));
    ASSERT_EQ(Dialog->cbxSelectedDir->count(), 1);
    EXPECT_EQ(Dialog->cbxSelectedDir->itemText(0), Home.Documents());
}

// A file system that never answers (a hanging mount): no key waits for it, the typed path is
// asked on the dialog's own probe thread once typing pauses, OK stays off meanwhile, and the
// dialog ends without waiting for the answer.
TEST_F(ShellDirDlgTest, TypingNeverWaitsForAFileSystemThatDoesNotAnswer)
{
    testutil::THangingMount mount(Home.Path(QStringLiteral("netz")).toStdString());
    Dialog->SetPathQuestion(mount.Question());
    QString dir;
    Run(dir, [&] {
        QLineEdit* edit = Dialog->cbxSelectedDir->lineEdit();
        // The keys go in without a turn of the event loop: none of them asks.
        widgettest::TypeInto(edit, Home.Path(QStringLiteral("netz")));
        EXPECT_EQ(mount.Asked() + mount.AskedOnTheWindowThread(), 0)
            << "a key asked the file system";
        EXPECT_TRUE(QTest::qWaitFor([&] { return mount.Asked() == 1; }, WaitMs));
        // A second path while the first question hangs: typing goes on all the same.
        widgettest::TypeOver(edit, Home.Path(QStringLiteral("netz/zwei")));
        EXPECT_EQ(mount.AskedOnTheWindowThread(), 0);
        EXPECT_FALSE(Dialog->btbOK->isEnabled());
        QTest::keyClick(edit, Qt::Key_Escape);
    });
    Dialog.reset();
    EXPECT_EQ(mount.AskedOnTheWindowThread(), 0);
}

// Opening a path, switching the file view on and the home button, each with its path on a
// mount that never answers: the window goes on at once and takes every event, shows what it
// has meanwhile, acts as on a path that is no directory once the check gives up, and can be
// cancelled all the while. The next call is not held up behind the hanging question, and the
// threads left asking end as soon as the mount answers.
TEST_F(ShellDirDlgTest, AMountThatNeverAnswersFreezesNothing)
{
    struct TCase
    {
        const char* Name;
        bool StartsThere; // the dialog is opened on the mount
        bool HomeThere; // the home button leads there
        bool FilesThere; // the path typed before the file view is switched on lies there
    };
    const TCase cases[] = {
        { "opened on the mount", true, false, false },
        { "home on the mount", false, true, false },
        { "file view of a path on the mount", false, false, true },
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Name);
        const QString hanging = Home.Path(QStringLiteral("netz"));
        const QString onTheMount = hanging + QStringLiteral("/bilder");
        testutil::THangingMount mount(hanging.toStdString());
        Dialog = std::make_unique<TShellDirDialog>();
        Dialog->SetPathQuestion(mount.Question());
        Dialog->cbxFiles->setChecked(false);
        QString dir = row.StartsThere ? onTheMount : Home.Documents();
        const QString given = dir;
        QString message;
        WhenModalShown([&](QWidget*) {
            // Before the check has given up the box shows the path being opened.
            if (row.StartsThere && Dialog->Checking()) {
                EXPECT_EQ(BoxText(), onTheMount);
            }
            // An event posted now is taken while the question hangs.
            bool posted = false;
            QTimer::singleShot(0, Dialog.get(), [&posted] { posted = true; });
            EXPECT_TRUE(QTest::qWaitFor([&] { return posted; }, WaitMs));
            ASSERT_TRUE(Settled());
            EXPECT_EQ(Selected()->Path(), Home.Documents());
            if (row.HomeThere) {
                CatchMessage(message);
                Dialog->spbHomeClick();
                EXPECT_TRUE(Dialog->Checking());
                ASSERT_TRUE(Settled());
                EXPECT_EQ(Selected()->Path(), Home.Documents());
            }
            if (row.FilesThere) {
                widgettest::TypeInto(Dialog->cbxSelectedDir->lineEdit(), onTheMount);
                Dialog->cbxFiles->click();
                // The pane is there at once; the tree waits for the answer.
                EXPECT_TRUE(Dialog->PanelRight->isVisible());
                EXPECT_TRUE(Dialog->Checking());
                EXPECT_EQ(BoxText(), onTheMount);
                ASSERT_TRUE(Settled());
                EXPECT_EQ(Selected()->Path(), Home.Documents());
                EXPECT_TRUE(QTest::qWaitFor(
                    [&] { return Dialog->ShellListView->Folder() == Home.Documents(); }, WaitMs));
            }
            // A home that is not found leaves the history, and the box with it.
            EXPECT_EQ(BoxText(), row.HomeThere ? QString() : Home.Documents());
            EXPECT_TRUE(QTest::qWaitFor([&] { return Dialog->btbOK->isEnabled(); }, WaitMs));
            EXPECT_GE(mount.Asked(), 1);
            QTest::keyClick(Dialog.get(), Qt::Key_Escape);
        });
        EXPECT_FALSE(Dialog->Execute(QStringLiteral("Verzeichnis für EPS-Dateien"), false, true,
            false, row.HomeThere ? hanging : QString(), dir));
        EXPECT_EQ(dir, given);
        if (row.HomeThere) {
            EXPECT_EQ(message,
                QStringLiteral("Verzeichnis nicht gefunden:\n") + hanging + QLatin1Char('!'));
        }
        for (const std::string& path : mount.AskedPaths())
            EXPECT_TRUE(QString::fromStdString(path).startsWith(hanging)) << path;

        // Called again while the mount still hangs, the dialog opens a path that answers.
        QString again = Home.Documents();
        EXPECT_TRUE(Run(again, [&] {
            EXPECT_EQ(Selected()->Path(), Home.Documents());
            Dialog->btbOK->click();
        }));
        EXPECT_EQ(mount.AskedOnTheWindowThread(), 0);
        Dialog.reset();
        mount.Release();
        EXPECT_TRUE(mount.ThreadsEndWithin(std::chrono::milliseconds(WaitMs)));
    }
}

// The top node has a name but stands for no directory, so there is nothing that OK could return.
TEST_F(ShellDirDlgTest, TheComputerNodeIsNoFolderAndDisablesOk)
{
    QString dir;
    Run(dir, [&] {
        Tree()->setCurrentIndex(Tree()->ShellModel()->TopIndex());
        ASSERT_NE(Selected(), nullptr);
        EXPECT_EQ(Selected()->Name(), QStringLiteral("Computer"));
        EXPECT_FALSE(Selected()->IsFileSystem());
        EXPECT_FALSE(Dialog->btbOK->isEnabled());
        // Its drives: the file system, the home folder.
        QStringList paths;
        for (int i = 0; i < Selected()->ChildCount(); ++i)
            paths << Selected()->Child(i)->Path();
        // Looks for two entries and not for the complete list, since the other drives depend on
        // the machine.
        EXPECT_TRUE(paths.contains(QStringLiteral("/")));
        EXPECT_TRUE(paths.contains(Home.Home()));
        Dialog->btbCancel->click();
    });
}

// Climbs from Home/a/b to a and then to the home folder, which is at level 1 with the computer
// above it at level 0. Another up stays there instead of going on to the computer.
TEST_F(ShellDirDlgTest, UpFromEachLevel)
{
    const QString deep = Home.MakeDir(QStringLiteral("a/b"));
    QString dir = deep;
    Run(dir, [&] {
        Dialog->spbUpClick();
        ASSERT_TRUE(Settled());
        EXPECT_EQ(Selected()->Path(), Home.Path(QStringLiteral("a")));
        Dialog->spbUpClick();
        ASSERT_TRUE(Settled());
        EXPECT_EQ(Selected()->Path(), Home.Home());
        EXPECT_EQ(Selected()->Level(), 1);
        // The home folder is a drive below the computer: up does not move.
        Dialog->spbUpClick();
        ASSERT_TRUE(Settled());
        EXPECT_EQ(Selected()->Path(), Home.Home());
        EXPECT_TRUE(Tree()->hasFocus());

        // From the top node of another root, up goes to the computer.
        Dialog->spbDesktopClick();
        EXPECT_EQ(Selected()->Path(), Home.Desktop());
        // The level counts from the current root, so with the desktop as root its own folder is at
        // level 0. This is the case in which up changes the root.
        EXPECT_EQ(Selected()->Level(), 0);
        Dialog->spbUpClick();
        EXPECT_EQ(Tree()->Root(), rfMyComputer);
        EXPECT_EQ(Selected()->Name(), QStringLiteral("Computer"));
        Dialog->btbCancel->click();
    });
}

// Every caption of the root buttons keeps a margin to its button's edges, a long one on two
// lines; the button's name is the caption as designed.
TEST_F(ShellDirDlgTest, RootButtonCaptionsKeepClearOfTheButtonsEdges)
{
    QString dir;
    Run(dir, [&] {
        const std::pair<QToolButton*, QString> buttons[] = {
            { Dialog->spbDesktop, QStringLiteral("Desktop") },
            { Dialog->spbMyFiles, QStringLiteral("Eigene Dokumente") },
            { Dialog->spbComputer, QStringLiteral("Computer") },
            { Dialog->spbNetwork, QStringLiteral("Netzwerk") },
        };
        for (const auto& [button, caption] : buttons) {
            EXPECT_EQ(button->accessibleName(), caption);
            // On a button the long caption is broken by a line feed; with a space in its place it
            // must read as designed, as in "Eigene Dokumente". The text is copied because replace
            // works in place.
            EXPECT_EQ(QString(button->text()).replace(u'\n', u' '), caption);
            for (const QString& line : button->text().split(u'\n')) {
                // Measured line by line, since a caption on two lines needs only the width of its
                // longer line. The 12 pixels make a margin of 6 on either side when the text is
                // centred.
                EXPECT_LE(button->fontMetrics().horizontalAdvance(line), button->width() - 12)
                    << line.toStdString();
            }
        }
        Dialog->btbCancel->click();
    });
}

TEST_F(ShellDirDlgTest, RootButtonsAndComputerAgainDoesNotRebuild)
{
    QString dir;
    Run(dir, [&] {
        Dialog->spbDesktopClick();
        EXPECT_EQ(Tree()->Root(), rfDesktop);
        EXPECT_EQ(Selected()->Path(), Home.Desktop());
        EXPECT_EQ(BoxText(), Home.Desktop());
        Dialog->spbMyFilesClick();
        EXPECT_EQ(Selected()->Path(), Home.Documents());
        Dialog->spbComputerClick();
        EXPECT_EQ(Selected()->Name(), QStringLiteral("Computer"));
        // Leaves the computer node, so that a rebuilt tree would show by a changed selection as
        // well as by a reset.
        Select(Home.Documents());
        // Created only now: the changes of root above must not count among the resets.
        QSignalSpy resets(Tree()->ShellModel(), &QAbstractItemModel::modelReset);
        Dialog->spbComputerClick();
        EXPECT_EQ(resets.count(), 0);
        EXPECT_EQ(Selected()->Path(), Home.Documents());
        Dialog->btbCancel->click();
    });
}

// The tree selects the link under its own path, which Select checks, while the box and the result
// name the folder it points to.
TEST_F(ShellDirDlgTest, ALinkToAFolderShowsItsTarget)
{
    const QString target = Home.MakeDir(QStringLiteral("ziel/eps"));
    ASSERT_TRUE(QFile::link(target, Home.Path(QStringLiteral("verknüpfung"))));
    QString dir;
    const bool ok = Run(dir, [&] {
        Select(Home.Path(QStringLiteral("verknüpfung")));
        EXPECT_TRUE(Selected()->IsLink());
        EXPECT_EQ(BoxText(), target);
        Dialog->btbOK->click();
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(dir, target + QLatin1Char('/'));
}

TEST_F(ShellDirDlgTest, HiddenFoldersAreShownOnlyWhenAskedAndZipsAreNeverFolders)
{
    Home.MakeDir(QStringLiteral("ordner/.versteckt"));
    Home.MakeDir(QStringLiteral("ordner/sichtbar"));
    Home.MakeFile(QStringLiteral("ordner/archiv.zip"), "PK\x03\x04");
    Home.MakeFile(QStringLiteral("ordner/bild.eps"));
    const QString folder = Home.Path(QStringLiteral("ordner"));
    // Folders come from the tree and files from the list, so an archive counted as a folder would
    // turn up in names.
    auto names = [this] {
        QStringList shown;
        for (int i = 0; i < Selected()->ChildCount(); ++i)
            shown << Selected()->Child(i)->Name();
        return shown;
    };
    // The model may hold rows that the list hides, so the row count alone would be too high; only
    // rows the list shows are taken.
    auto files = [this] {
        QStringList shown;
        TShellListView* list = Dialog->ShellListView;
        for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row)
            if (!list->isRowHidden(row, list->rootIndex()))
                shown << list->model()->index(row, 0, list->rootIndex()).data().toString();
        return shown;
    };
    // Set before Run, so the file pane is open from the start and its list gets filled.
    Dialog->cbxFiles->setChecked(true);
    QString dir = folder;
    // The first call has the file view on and both other switches off: neither the hidden folder
    // nor the zip appears anywhere, which leaves sichtbar and bild.eps.
    Run(
        dir,
        [&] {
            ASSERT_TRUE(QTest::qWaitFor([&] { return Selected()->Populated(); }, WaitMs));
            EXPECT_EQ(names(), QStringList { QStringLiteral("sichtbar") });
            ASSERT_TRUE(QTest::qWaitFor([&] { return files().size() == 1; }, WaitMs));
            EXPECT_EQ(files(), QStringList { QStringLiteral("bild.eps") });
            Dialog->btbCancel->click();
        },
        QString(), true, false, false);
    // The same dialog again with Hidden and ZipAsFiles on. The zip now appears among the files,
    // still not among the folders.
    Run(
        dir,
        [&] {
            // Waits for the number and not for Populated, because the node may still show what the
            // earlier call had read.
            ASSERT_TRUE(QTest::qWaitFor([&] { return names().size() == 2; }, WaitMs));
            EXPECT_EQ(
                names(), QStringList({ QStringLiteral(".versteckt"), QStringLiteral("sichtbar") }));
            ASSERT_TRUE(QTest::qWaitFor([&] { return files().size() == 2; }, WaitMs));
            EXPECT_EQ(
                files(), QStringList({ QStringLiteral("archiv.zip"), QStringLiteral("bild.eps") }));
            Dialog->btbCancel->click();
        },
        QString(), true, true, true);
}

TEST_F(ShellDirDlgTest, TheFileListShowsNoFolderEvenOneVisitedBefore)
{
    Home.MakeDir(QStringLiteral("eps/alt/tief"));
    Home.MakeFile(QStringLiteral("eps/haus.eps"));
    Home.MakeFile(QStringLiteral("eps/alt/stern.eps"));
    Home.MakeFile(QStringLiteral("eps/alt/tief/mond.eps"));
    TShellListView* list = Dialog->ShellListView;
    auto shown = [list] {
        QStringList names;
        for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row)
            if (!list->isRowHidden(row, list->rootIndex()))
                names << list->model()->index(row, 0, list->rootIndex()).data().toString();
        return names;
    };
    Dialog->cbxFiles->setChecked(true);
    // Starting at the bottom makes the file model learn eps and alt on its way down; the test
    // depends on that when it climbs up again.
    QString dir = Home.Path(QStringLiteral("eps/alt/tief"));
    Run(dir, [&] {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return shown() == QStringList { QStringLiteral("mond.eps") }; }, WaitMs));
        // Up twice: the folders on the way down are known to the file model by now.
        Select(Home.Path(QStringLiteral("eps/alt")));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return shown().contains(QStringLiteral("stern.eps")); }, WaitMs));
        Select(Home.Path(QStringLiteral("eps")));
        // The folders known before stand in the model from the start, before the files.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return shown().contains(QStringLiteral("haus.eps")); }, WaitMs));
        // The folder alt lies in eps too and is known to the model by now, so an exact comparison
        // is needed to show that it stays hidden.
        EXPECT_EQ(shown(), QStringList { QStringLiteral("haus.eps") });
        EXPECT_EQ(list->FileCount(), 1);
        Dialog->btbCancel->click();
    });
}

// Three calls of one dialog: without the file view, with it and the pane opened by a click, and
// once more to see the pane still open. dir stays empty because each call is cancelled, so all
// three start in the documents folder.
TEST_F(ShellDirDlgTest, TheFilePaneSwitchesTheWidth)
{
    QString dir;
    Run(
        dir,
        [&] {
            EXPECT_TRUE(Dialog->cbxFiles->isHidden());
            EXPECT_TRUE(Dialog->PanelRight->isHidden());
            EXPECT_EQ(Dialog->width(), 408);
            // Gives the window time to lay itself out and paint before its picture is taken.
            widgettest::ProcessEventsFor(100);
            widgettest::SaveDialogPicture(Dialog.get(), QStringLiteral("shell-dir-dialog"));
            Dialog->btbCancel->click();
        },
        QString(), false);
    Home.MakeFile(QStringLiteral("Dokumente/haus.eps"));
    Home.MakeFile(QStringLiteral("Dokumente/stern.eps"));
    Home.MakeDir(QStringLiteral("Dokumente/Projekte"));
    Run(dir, [&] {
        EXPECT_FALSE(Dialog->cbxFiles->isHidden());
        EXPECT_FALSE(Dialog->cbxFiles->isChecked());
        EXPECT_EQ(Dialog->width(), 408);
        // A click and not setChecked: it goes the way of a user.
        Dialog->cbxFiles->click();
        EXPECT_TRUE(Dialog->PanelRight->isVisible());
        EXPECT_EQ(Dialog->width(), WithFilesWidth());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return Dialog->ShellListView->Folder() == Home.Documents(); }, WaitMs));
        // The pane's designed 390 where there is room; on a smaller screen both panes share.
        if (WithFilesWidth() == 801) {
            EXPECT_EQ(Dialog->PanelRight->width(), 390);
        } else {
            EXPECT_LT(Dialog->PanelRight->width(), 390);
            EXPECT_LT(Dialog->PanelLeft->width(), 408);
        }
        // The columns in widths of "X": the rest for the names, then 12, 15 and 17.
        TShellListView* list = Dialog->ShellListView;
        const int x = list->XWidth();
        // 12 + 15 + 17 make 44, and 48 are taken off, so a width of 4 X is left to no column. With
        // room for 70 X, the names would get 22.
        EXPECT_EQ(list->header()->sectionSize(0), (list->WidthInX() - 48) * x);
        EXPECT_EQ(list->header()->sectionSize(1), 12 * x);
        EXPECT_EQ(list->header()->sectionSize(2), 15 * x);
        EXPECT_EQ(list->header()->sectionSize(3), 17 * x);
        Dialog->btbCancel->click();
    });
    // The choice holds for the next call.
    Run(dir, [&] {
        EXPECT_TRUE(Dialog->cbxFiles->isChecked());
        EXPECT_EQ(Dialog->width(), WithFilesWidth());
        widgettest::ProcessEventsFor(100);
        widgettest::SaveDialogPicture(Dialog.get(), QStringLiteral("shell-dir-dialog-files"));
        // Without the files the dialog is as wide as the tree's panel was.
        const int treeWidth = Dialog->PanelLeft->width();
        Dialog->cbxFiles->click();
        EXPECT_EQ(Dialog->width(), treeWidth);
        Dialog->btbCancel->click();
    });
}

TEST_F(ShellDirDlgTest, ANetworkPathWithoutNetworkMountsIsRefusedAndOpensTheHomeDir)
{
    // No network file system is mounted on a test machine, so the button is hidden.
    ASSERT_TRUE(NetworkVolumes(ReadMountTable()).empty());
    // isHidden tells whether the button itself was hidden. The dialog has not been shown yet, so
    // isVisible would be false for its other buttons too.
    EXPECT_TRUE(Dialog->spbNetwork->isHidden());
    const QString home = Home.MakeDir(QStringLiteral("eps"));
    QString message;
    // Arranged before Run, because the message comes from Execute itself and not from anything the
    // callback does.
    CatchMessage(message);
    QString dir = QStringLiteral("//server/bilder");
    Run(
        dir,
        [&] {
            EXPECT_EQ(Selected()->Path(), home);
            Dialog->btbCancel->click();
        },
        home);
    EXPECT_EQ(message,
        QStringLiteral(
            "Das Durchsuchen der Netzwerkumgebung wird von diesem System nicht unterstützt!"));
    // The fallback to the home changes only what the dialog shows: after cancel the caller still
    // has the network path.
    EXPECT_EQ(dir, QStringLiteral("//server/bilder"));
}

// One input with a slash creates both levels, and the inner one is selected. The input dialog is
// answered from a callback that must be in place before spbNewClick, which opens it.
TEST_F(ShellDirDlgTest, NewDirectoryOfTwoLevelsIsCreatedAndSelected)
{
    const QString parent = Home.MakeDir(QStringLiteral("eps"));
    QString dir = parent;
    QString caption;
    QString prompt;
    Run(dir, [&] {
        WhenModalShown(
            [&](QWidget* Window) {
                auto* input = dynamic_cast<QInputDialog*>(Window);
                ASSERT_NE(input, nullptr);
                caption = input->windowTitle();
                prompt = input->labelText();
                EXPECT_EQ(ButtonCaptioned(input, QStringLiteral("Abbrechen")) != nullptr, true);
                // Its buttons show the glyphs of the program's other dialogs.
                const auto showsGlyph = [](QPushButton* Button, const QIcon& Glyph) {
                    return Button && !Button->icon().isNull()
                        && Button->icon().pixmap(16).toImage() == Glyph.pixmap(16).toImage();
                };
                EXPECT_TRUE(
                    showsGlyph(ButtonCaptioned(input, QStringLiteral("OK")), OkButtonIcon()));
                EXPECT_TRUE(showsGlyph(
                    ButtonCaptioned(input, QStringLiteral("Abbrechen")), CancelButtonIcon()));
                input->setTextValue(QStringLiteral("eins/zwei"));
                input->accept();
            },
            Dialog.get());
        Dialog->spbNewClick();
        ASSERT_TRUE(Settled());
        EXPECT_EQ(Selected()->Path(), parent + QStringLiteral("/eins/zwei"));
        EXPECT_EQ(BoxText(), parent + QStringLiteral("/eins/zwei"));
        EXPECT_EQ(Dialog->focusWidget(), Tree());

        // An empty name creates nothing and selects the directory again.
        WhenModalShown(
            [&](QWidget* Window) { static_cast<QDialog*>(Window)->accept(); }, Dialog.get());
        Dialog->spbNewClick();
        ASSERT_TRUE(Settled());
        EXPECT_EQ(Selected()->Path(), parent + QStringLiteral("/eins/zwei"));
        // A folder made by mistake would lie inside the selected one, so an empty listing shows
        // that nothing was created.
        EXPECT_EQ(QDir(parent + QStringLiteral("/eins/zwei"))
                      .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
                      .size(),
            0);
        Dialog->btbCancel->click();
    });
    // The title of the input dialog is the full path of the folder in which the new one is made.
    EXPECT_EQ(caption, parent);
    EXPECT_EQ(prompt, QStringLiteral("Neues Unterverzeichnis:"));
    EXPECT_TRUE(QFileInfo(parent + QStringLiteral("/eins/zwei")).isDir());
}

TEST_F(ShellDirDlgTest, ADirectoryThatCannotBeCreatedIsReported)
{
    const QString parent = Home.MakeDir(QStringLiteral("eps"));
    // A plain file in the place of the first level: no folder can be created below it, whatever
    // rights the test runs with.
    Home.MakeFile(QStringLiteral("eps/datei"));
    QString dir = parent;
    QString message;
    Run(dir, [&] {
        WhenModalShown(
            [&](QWidget* Window) {
                auto* input = static_cast<QInputDialog*>(Window);
                input->setTextValue(QStringLiteral("datei/unter"));
                CatchMessage(message);
                input->accept();
            },
            Dialog.get());
        Dialog->spbNewClick();
        // The failure leaves the selection where it was.
        EXPECT_EQ(Selected()->Path(), parent);
        Dialog->btbCancel->click();
    });
    EXPECT_EQ(message,
        QStringLiteral("Verzeichnis:\n") + parent
            + QStringLiteral("/datei/unter\nkonnte nicht erstellt werden!"));
}

// The folder to delete: two subdirectories with three files in all.
QString MakeDeleteTree(const testutil::TTempHome& Home)
{
    // Only weg and what lies in it gets deleted; eps above it remains and is the folder the tree
    // selects afterwards.
    Home.MakeDir(QStringLiteral("eps/weg/a"));
    Home.MakeDir(QStringLiteral("eps/weg/b"));
    Home.MakeFile(QStringLiteral("eps/weg/a/1.eps"));
    Home.MakeFile(QStringLiteral("eps/weg/a/2.eps"));
    // A hidden file, so the count of three shows that the deletion also reaches what a plain
    // listing leaves out.
    Home.MakeFile(QStringLiteral("eps/weg/b/.versteckt"));
    return Home.Path(QStringLiteral("eps/weg"));
}

TEST_F(ShellDirDlgTest, DeleteForGoodCountsAndSelectsTheParent)
{
    const QString doomed = MakeDeleteTree(Home);
    const TDeleted deleted = DeleteWith(doomed, QStringLiteral("Endgültig"));
    EXPECT_EQ(deleted.Question, QStringLiteral("Lösche \"") + doomed + QLatin1Char('"'));
    // The folder itself counts: weg, a and b make 3 directories, and 1.eps, 2.eps and .versteckt
    // make 3 files.
    EXPECT_EQ(deleted.Message, QStringLiteral("3 Verzeichnisse mit 3 Dateien gelöscht!"));
    EXPECT_EQ(deleted.SelectedAfter, Home.Path(QStringLiteral("eps")));
    // weg was the only folder in eps, so the tree read anew shows none.
    EXPECT_EQ(deleted.FoldersAfter, 0);
    EXPECT_FALSE(QFileInfo::exists(doomed));
}

TEST_F(ShellDirDlgTest, DeleteForGoodWithAFileThatCannotGoKeepsItsWayAndReports)
{
    const QString doomed = MakeDeleteTree(Home);
    const QString stuck = Home.MakeFile(QStringLiteral("eps/weg/a/bleibt.eps"));
    // A local of the test body, so it is gone before the fixture removes the home with the file in
    // it.
    const testutil::TUnchangeablePath guard(stuck.toStdString());
    if (!guard.Ok())
        GTEST_SKIP() << guard.Reason();
    const TDeleted deleted = DeleteWith(doomed, QStringLiteral("Endgültig"));
    EXPECT_EQ(deleted.Message,
        QStringLiteral("Fehler beim Löschen des Verzeichnisses:\n") + doomed + QLatin1Char('!'));
    EXPECT_EQ(deleted.SelectedAfter, Home.Path(QStringLiteral("eps")));
    // weg is still there, as the folder a in it keeps the file that could not go.
    EXPECT_EQ(deleted.FoldersAfter, 1);
    EXPECT_TRUE(QFileInfo::exists(stuck));
    // One failure does not end the deletion: the other file in a and the whole of b are gone, and
    // only the way to the stuck file is left.
    EXPECT_FALSE(QFileInfo::exists(doomed + QStringLiteral("/a/1.eps")));
    EXPECT_FALSE(QFileInfo::exists(doomed + QStringLiteral("/b")));
}

TEST_F(ShellDirDlgTest, DeleteIntoTheTrashLeavesItRestorable)
{
    const QString doomed = MakeDeleteTree(Home);
    const TDeleted deleted = DeleteWith(doomed, QStringLiteral("In Papierkorb"));
    EXPECT_EQ(deleted.Message, doomed + QStringLiteral(" wurde in den Papierkorb verschoben!"));
    EXPECT_EQ(deleted.SelectedAfter, Home.Path(QStringLiteral("eps")));
    EXPECT_EQ(deleted.FoldersAfter, 0);
    EXPECT_FALSE(QFileInfo::exists(doomed));
    // The layout of the freedesktop.org trash: the deleted tree lies under files, and a file of
    // the same name with .trashinfo added lies under info. Its Path entry records where the tree
    // came from, which a restore needs.
    EXPECT_TRUE(QFileInfo::exists(Home.Trash() + QStringLiteral("/files/weg/a/1.eps")));
    QFile info(Home.Trash() + QStringLiteral("/info/weg.trashinfo"));
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    EXPECT_TRUE(info.readAll().contains("Path="));
}

TEST_F(ShellDirDlgTest, TheHomeFolderIsNeverDeletedWhole)
{
    Home.MakeFile(QStringLiteral("Dokumente/haus.eps"));
    // Answers the question with the final deletion, so the refusal has to come from the command
    // itself and not from the choice made.
    const TDeleted deleted = DeleteWith(Home.Home(), QStringLiteral("Endgültig"));
    // The message says why.
    EXPECT_EQ(deleted.Message,
        QStringLiteral("Fehler beim Löschen des Verzeichnisses:\n") + Home.Home()
            + QStringLiteral("!\nDer persönliche Ordner wird nicht gelöscht."));
    EXPECT_TRUE(QFileInfo::exists(Home.Path(QStringLiteral("Dokumente/haus.eps"))));
}

TEST_F(ShellDirDlgTest, CancellingTheDeleteQuestionChangesNothing)
{
    const QString doomed = MakeDeleteTree(Home);
    QString dir = doomed;
    Run(dir, [&] {
        // AnswerDelete is not used here, since no message is expected after the question is
        // cancelled.
        WhenModalShown(
            [](QWidget* Window) { QTest::keyClick(Window, Qt::Key_Escape); }, Dialog.get());
        Dialog->itmDeleteClick();
        EXPECT_EQ(Selected()->Path(), doomed);
        Dialog->btbCancel->click();
    });
    EXPECT_TRUE(QFileInfo::exists(doomed + QStringLiteral("/a/1.eps")));
}

TEST_F(ShellDirDlgTest, TheContextMenuRefreshesTheNode)
{
    const QString parent = Home.MakeDir(QStringLiteral("eps"));
    Home.MakeDir(QStringLiteral("eps/alt"));
    QString dir = parent;
    QStringList items;
    Run(dir, [&] {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return Selected()->Populated() && Selected()->ChildCount() == 1; }, WaitMs));
        // Made by another program: the tree does not see it by itself.
        Home.MakeDir(QStringLiteral("eps/neu"));
        QDir(Home.Path(QStringLiteral("eps/alt"))).removeRecursively();
        // Time in which a tree that watched the disk would notice the change; the check after it
        // shows that it still has the old child.
        widgettest::ProcessEventsFor(200);
        EXPECT_EQ(Selected()->Child(0)->Name(), QStringLiteral("alt"));

        // A timer closes the menu while it is open. No entry is picked, so the refresh that the
        // test waits for comes from asking for the menu, not from "Aktualisieren".
        QTimer::singleShot(100, [&] {
            for (QAction* action : Dialog->PopupMenu->actions())
                items << action->text();
            Dialog->PopupMenu->close();
        });
        const QRect node = Tree()->visualRect(Tree()->currentIndex());
        // Sent by hand in place of a right click. visualRect and the position in this signal both
        // count from the view's viewport, so the centre needs no conversion.
        Q_EMIT Tree()->customContextMenuRequested(node.center());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // The count was 1 before as well, with alt gone and neu come; only the name shows
                // that the node was read again.
                return Selected()->ChildCount() == 1
                    && Selected()->Child(0)->Name() == QStringLiteral("neu");
            },
            WaitMs));
        Dialog->btbCancel->click();
    });
    // The empty text in the list is the separator between the commands on the folder and the last
    // two.
    EXPECT_EQ(items,
        QStringList(
            { QStringLiteral("Verzeichnis erstellen"), QStringLiteral("Verzeichnis löschen"),
                QString(), QStringLiteral("Aktualisieren"), QStringLiteral("Abbrechen") }));
}

TEST_F(ShellDirDlgTest, F5RefreshesTheSelectedNode)
{
    const QString parent = Home.MakeDir(QStringLiteral("eps"));
    QString dir = parent;
    Run(dir, [&] {
        // The first reading has to be over, or the folder made next could be found by it and not
        // by F5.
        ASSERT_TRUE(QTest::qWaitFor([&] { return Selected()->Populated(); }, WaitMs));
        Home.MakeDir(QStringLiteral("eps/neu"));
        QTest::keyClick(Tree(), Qt::Key_F5);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Selected()->ChildCount() == 1; }, WaitMs));
        Dialog->btbCancel->click();
    });
}

TEST_F(ShellDirDlgTest, SettingsRoundTripAndTheHistoryReadsFifteenEntries)
{
    const QString ini = Home.Path(QStringLiteral("auswahl.ini"));
    {
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray text = "[Anderes]\nWert=1\n[Verzeichnisse]\n";
        // Writes History0 to History19 with an empty History3: more than are read, and a gap among
        // those that are.
        for (int i = 0; i < 20; ++i)
            text += "History" + QByteArray::number(i) + "="
                + (i == 3 ? QByteArray() : "/daten/" + QByteArray::number(i)) + "\n";
        text += "Top=120\nLeft=130\nHeight=300\nDirWidth=350\nFileWidth=200\nFileview=1\n";
        file.write(text);
    }
    Dialog->LoadFromIni(ini, QStringLiteral("Verzeichnisse"));
    ASSERT_EQ(Dialog->cbxSelectedDir->count(), 14); // History0..14 without the empty History3
    // The gap is closed up: entries 0 to 2 keep their places, History4 moves to index 3, and so on
    // to History14 at index 13.
    EXPECT_EQ(Dialog->cbxSelectedDir->itemText(3), QStringLiteral("/daten/4"));
    EXPECT_EQ(Dialog->cbxSelectedDir->itemText(13), QStringLiteral("/daten/14"));
    // QPoint takes x first, so Left=130 comes before Top=120.
    EXPECT_EQ(Dialog->pos(), QPoint(130, 120));
    EXPECT_EQ(Dialog->height(), 300);
    EXPECT_TRUE(Dialog->cbxFiles->isChecked());

    QString dir = Home.Documents();
    Run(dir, [&] {
        EXPECT_TRUE(Dialog->PanelRight->isVisible());
        EXPECT_EQ(Dialog->width(), 350 + 3 + 200);
        Dialog->btbOK->click();
    });
    Dialog.reset();

    TIniFile written(ini.toStdString());
    EXPECT_EQ(written.ReadString("Anderes", "Wert", ""), "1");
    // OK added the documents to the 14 entries read, which makes 15, written without a gap as
    // History0 to History14.
    EXPECT_EQ(written.ReadString("Verzeichnisse", "History14", ""), Home.Documents().toStdString());
    // The file had a History15 at the start. The default coming back shows that entries beyond the
    // list are removed and not left standing.
    EXPECT_EQ(written.ReadString("Verzeichnisse", "History15", "-"), "-");
    EXPECT_EQ(written.ReadInteger("Verzeichnisse", "DirWidth", 0), 350);
    EXPECT_EQ(written.ReadInteger("Verzeichnisse", "FileWidth", 0), 200);
    EXPECT_TRUE(written.ReadBool("Verzeichnisse", "Fileview", false));

    // Read back by the next dialog; a top of 0 centres it.
    WriteIniInteger(ini.toStdString(), "Verzeichnisse", "Top", 0);
    Dialog = std::make_unique<TShellDirDialog>();
    Dialog->LoadFromIni(ini, QStringLiteral("Verzeichnisse"));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(Dialog->cbxSelectedDir->count(), 15);
    EXPECT_EQ(Dialog->cbxSelectedDir->itemText(14), Home.Documents());
    // Centred on the whole screen, not on the work area. A Top of 0 decides for both directions:
    // Left is not used either.
    EXPECT_EQ(Dialog->pos().y(), screen.y() + (screen.height() - Dialog->height()) / 2);
    EXPECT_EQ(Dialog->pos().x(), screen.x() + (screen.width() - Dialog->width()) / 2);
}

TEST_F(ShellDirDlgTest, LoadingFromAMissingFileOrSectionOnlyClearsTheHistory)
{
    QString dir = Home.Documents();
    // OK puts one entry into the history, so that the clearing can be seen.
    Run(dir, [&] { Dialog->btbOK->click(); });
    const QPoint position = Dialog->pos();
    Dialog->LoadFromIni(Home.Path(QStringLiteral("fehlt.ini")), QStringLiteral("Verzeichnisse"));
    EXPECT_EQ(Dialog->cbxSelectedDir->count(), 0);
    EXPECT_EQ(Dialog->pos(), position);
    // Nothing was read, but the section is written when the dialog closes.
    Run(dir, [&] { Dialog->btbCancel->click(); });
    // The missing file is created by the close, with the section but with no history in it.
    TIniFile written(Home.Path(QStringLiteral("fehlt.ini")).toStdString());
    EXPECT_TRUE(written.SectionExists("Verzeichnisse"));
    EXPECT_EQ(written.ReadString("Verzeichnisse", "History0", "-"), "-");
}

// The settings are kept when the dialog closes; destroying it writes nothing.
TEST_F(ShellDirDlgTest, DestroyingTheDialogWritesNothing)
{
    const QString ini = Home.Path(QStringLiteral("auswahl.ini"));
    // Names the file and section that a close would write to; the dialog is then destroyed without
    // having been run.
    Dialog->LoadFromIni(ini, QStringLiteral("Verzeichnisse"));
    Dialog.reset();
    EXPECT_FALSE(QFileInfo::exists(ini));
}

// A settings file that cannot be written loses the history the user built up: the close says
// so in the default error report, with the words the main window uses for its own file, and
// the next close writes again once the file can be written.
TEST_F(ShellDirDlgTest, AFailedWriteOfTheSectionIsReported)
{
    // One way to make the settings file unwritable: Ini is the path given to the dialog, Make puts
    // the obstacle in its way, and Name shows in the failure messages.
    struct TCase
    {
        const char* Name;
        QString Ini;
        std::function<void()> Make;
    };
    // Both obstacles hold even for root, whom file permissions would not stop: a path that leads
    // through a plain file, and a folder where the file should be.
    const TCase cases[] = {
        { "folder is a file", Home.Path(QStringLiteral("datei/auswahl.ini")),
            [this] { Home.MakeFile(QStringLiteral("datei")); } },
        { "file is a folder", Home.Path(QStringLiteral("ordner.ini")),
            [this] { Home.MakeDir(QStringLiteral("ordner.ini")); } },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Make();
        Dialog->LoadFromIni(c.Ini, QStringLiteral("Verzeichnisse"));
        // Made anew in each pass and before Run, so it holds the messages of this case alone. The
        // chooser is passed to it because it is modal too and is not to be counted.
        widgettest::TModalCollector messages({ Dialog.get() });
        QString dir = Home.Documents();
        // The failed write does not change the answer: the chosen directory is still returned with
        // OK.
        ASSERT_TRUE(Run(dir, [&] { Dialog->btbOK->click(); }));
        EXPECT_EQ(messages.Texts(),
            QStringList { QStringLiteral("In %1 kann nicht geschrieben werden").arg(c.Ini) });
        EXPECT_EQ(messages.Shown().at(0).Title, QStringLiteral("Mosaikor"));
    }

    // Once the folder is there, the same dialog keeps its section without a word.
    QFile::remove(Home.Path(QStringLiteral("datei")));
    Home.MakeDir(QStringLiteral("datei"));
    // Loading the same path again empties the history, so the documents folder chosen next is
    // written as History0.
    Dialog->LoadFromIni(cases[0].Ini, QStringLiteral("Verzeichnisse"));
    widgettest::TModalCollector messages({ Dialog.get() });
    QString dir = Home.Documents();
    ASSERT_TRUE(Run(dir, [&] { Dialog->btbOK->click(); }));
    EXPECT_TRUE(messages.Shown().empty());
    EXPECT_EQ(TIniFile(cases[0].Ini.toStdString()).ReadString("Verzeichnisse", "History0", ""),
        Home.Documents().toStdString());
}

TEST_F(ShellDirDlgTest, ARefusedRenameInTheFileListSaysWhy)
{
    Home.MakeFile(QStringLiteral("Dokumente/haus.eps"));
    Home.MakeFile(QStringLiteral("Dokumente/stern.eps"));
    Dialog->cbxFiles->setChecked(true);
    QString dir = Home.Documents();
    QString message;
    Run(dir, [&] {
        TShellListView* list = Dialog->ShellListView;
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->FileCount() == 2; }, WaitMs));
        // Indexes are looked up afresh after every event loop: the message runs one.
        ASSERT_TRUE(
            list->IndexOfFile(QStringLiteral("haus.eps")).flags().testFlag(Qt::ItemIsEditable));
        CatchMessage(message);
        // The target exists, so the rename is refused, and the message window opens and closes
        // within this call.
        EXPECT_FALSE(list->RenameFile(
            list->IndexOfFile(QStringLiteral("haus.eps")), QStringLiteral("stern.eps")));
        // A name that is free is taken.
        const QModelIndex haus = list->IndexOfFile(QStringLiteral("haus.eps"));
        ASSERT_TRUE(haus.isValid());
        EXPECT_TRUE(list->RenameFile(haus, QStringLiteral("dach.eps")));
        Dialog->btbCancel->click();
    });
    EXPECT_EQ(message,
        QStringLiteral("Die Datei \"haus.eps\" kann nicht in \"stern.eps\" umbenannt werden:\n"
                       "Es gibt schon eine Datei oder einen Ordner dieses Namens."));
    EXPECT_TRUE(QFileInfo::exists(Home.Path(QStringLiteral("Dokumente/dach.eps"))));
    QFile stern(Home.Path(QStringLiteral("Dokumente/stern.eps")));
    ASSERT_TRUE(stern.open(QIODevice::ReadOnly));
    // The old content shows that the file was not overwritten. A plain POSIX rename would have
    // replaced it without a word.
    EXPECT_EQ(stern.readAll(), QByteArray("x"));
}

TEST_F(ShellDirDlgTest, EnterInTheNameEditorRenamesAndKeepsTheDialogOpen)
{
    Home.MakeFile(QStringLiteral("Dokumente/haus.eps"));
    Dialog->cbxFiles->setChecked(true);
    QString dir = Home.Documents();
    bool stayedOpen = false;
    Run(dir, [&] {
        TShellListView* list = Dialog->ShellListView;
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->FileCount() == 1; }, WaitMs));
        const QModelIndex haus = list->IndexOfFile(QStringLiteral("haus.eps"));
        list->setCurrentIndex(haus);
        list->setFocus();
        QTest::keyClick(list, Qt::Key_F2);
        // F2 has opened the editor in the list, and it holds the focus; this is the way to reach
        // it from outside.
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        editor->setText(QStringLiteral("villa.eps"));
        // In this dialog Enter also means OK, so the editor has to use the key up itself.
        QTest::keyClick(editor, Qt::Key_Return);
        widgettest::ProcessEventsFor(50);
        // Noted while the dialog is still running, before the cancel below closes it.
        stayedOpen = Dialog->isVisible();
        Dialog->btbCancel->click();
    });
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(QFileInfo::exists(Home.Path(QStringLiteral("Dokumente/villa.eps"))));
}

TEST_F(ShellDirDlgTest, RenamingTouchesNothingOutsideTheFolderShown)
{
    Home.MakeFile(QStringLiteral("Dokumente/haus.eps"));
    Home.MakeFile(QStringLiteral("aussen.eps"));
    Dialog->cbxFiles->setChecked(true);
    QString dir = Home.Documents();
    Run(dir, [&] {
        TShellListView* list = Dialog->ShellListView;
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->FileCount() == 1; }, WaitMs));
        // An index of the model that is no file of the folder shown (the folder itself, the
        // folders above it, a file elsewhere) is refused without touching the disk.
        QFileSystemModel* files = list->FileModel();
        // The folder shown and the one above it, both valid indexes of the same model, which holds
        // more than the list displays.
        for (const QString& path : { Home.Home(), Home.Documents() }) {
            const QModelIndex outside = files->index(path);
            ASSERT_TRUE(outside.isValid());
            EXPECT_FALSE(list->RenameFile(outside, QStringLiteral("dach.eps")))
                << path.toStdString();
        }
        const QModelIndex elsewhere = files->index(Home.Path(QStringLiteral("aussen.eps")));
        // The model need not have an index for a file in a folder the list has not shown; without
        // one there is nothing to refuse.
        if (elsewhere.isValid()) {
            EXPECT_FALSE(list->RenameFile(elsewhere, QStringLiteral("dach.eps")));
        }
        Dialog->btbCancel->click();
    });
    EXPECT_TRUE(QFileInfo(Home.Documents()).isDir());
    EXPECT_TRUE(QFileInfo::exists(Home.Path(QStringLiteral("aussen.eps"))));
    // Looks in both places where a rename let through could have put the new name.
    EXPECT_FALSE(QFileInfo::exists(Home.Path(QStringLiteral("dach.eps"))));
    EXPECT_FALSE(QFileInfo::exists(Home.Path(QStringLiteral("Dokumente/dach.eps"))));
}

TEST(ShellDirDlgWindowTest, TheMainWindowsDirectoryButtonFillsTheDirectoryBoxAndEpsIntoTheFileBox)
{
    testutil::TTempHome home;
    const QString eps = home.MakeDir(QStringLiteral("eps"));
    auto form = std::make_unique<THauptForm>(testutil::BuiltTools());
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    ASSERT_EQ(form->VerzEdit->currentText(), QString());

    // Cancel changes nothing; the chooser starts in the documents folder.
    QString started;
    WhenModalShown([&](QWidget* Window) {
        auto* chooser = dynamic_cast<TShellDirDialog*>(Window);
        ASSERT_NE(chooser, nullptr);
        ASSERT_TRUE(SettledIn(chooser));
        started = chooser->ShellTreeView->Path();
        EXPECT_EQ(chooser->windowTitle(), QStringLiteral("Verzeichnis für EPS-Dateien"));
        EXPECT_TRUE(chooser->spbHome->isHidden());
        EXPECT_FALSE(chooser->cbxFiles->isHidden());
        chooser->btbCancel->click();
    });
    form->VerzWahlBtn->click();
    EXPECT_EQ(started, home.Documents());
    EXPECT_EQ(form->VerzEdit->currentText(), QString());
    EXPECT_EQ(form->FileEdit->currentText(), QString());

    WhenModalShown([&](QWidget* Window) {
        auto* chooser = static_cast<TShellDirDialog*>(Window);
        ASSERT_TRUE(SettledIn(chooser));
        ASSERT_TRUE(chooser->ShellTreeView->SetPath(eps));
        ASSERT_TRUE(SettledIn(chooser));
        chooser->btbOK->click();
    });
    form->VerzWahlBtn->click();
    EXPECT_EQ(form->VerzEdit->currentText(), eps + QLatin1Char('/'));
    EXPECT_EQ(form->VerzEdit->itemText(0), eps + QLatin1Char('/'));
    EXPECT_EQ(form->FileEdit->currentText(), QStringLiteral("*.eps"));
    EXPECT_EQ(form->FileEdit->itemText(0), QStringLiteral("*.eps"));

    // The next call starts in the directory of the box, and the chooser is the same one.
    TShellDirDialog* first = TheShellDirDialog();
    WhenModalShown([&](QWidget* Window) {
        auto* chooser = static_cast<TShellDirDialog*>(Window);
        EXPECT_EQ(chooser, first);
        ASSERT_TRUE(SettledIn(chooser));
        started = chooser->ShellTreeView->Path();
        chooser->btbCancel->click();
    });
    form->VerzWahlBtn->click();
    EXPECT_EQ(started, eps);
    form.reset();
    DestroyProgramForms();
}

} // namespace
