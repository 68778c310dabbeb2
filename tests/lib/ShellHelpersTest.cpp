/*
 * Exercises the folder, link, delete and copy helpers on real entries in temporary folders. Where
 * a helper depends on environment variables, the test redirects them, so that the trash and the
 * user's folders lie inside those folders too. DeleteDirTree reports through counters it adds to,
 * while the shell-style calls return negative or non-zero numbers on failure. TTree offers a
 * folder of mixed entries with links leading outside, and its tests check both what is gone and
 * what survived behind the links. Cases that need a locked or mounted folder are skipped when that
 * can't be set up.
 */
#include "lib/ShellHelpers.h"

#include "FileSystemTraps.h"
#include "testutil.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <sys/stat.h>

namespace {

using testutil::ReadFileBytes;
using testutil::WriteFileBytes;

QString Q(const std::string& Text) { return QString::fromStdString(Text); }
// QFileInfo::exists follows links and is false for a dangling one; asking isSymLink as well lets a
// leftover link count as still there.
bool Exists(const std::string& Path)
{
    const QFileInfo info(Q(Path));
    return info.exists() || info.isSymLink();
}
// The assertion leaves only this helper, not the calling test, which goes on after the failure is
// recorded.
void MakeDir(const std::string& Path) { ASSERT_TRUE(QDir().mkpath(Q(Path))) << Path; }
// The target is stored as it is given, so a relative one counts from the folder of the link.
void Link(const std::string& Target, const std::string& Link)
{
    ASSERT_TRUE(QFile::link(Q(Target), Q(Link))) << Link;
}

// Sets an environment variable for the test's lifetime and restores the old value.
class TEnvironmentVariable
{
public:
    TEnvironmentVariable(const char* Name, const std::string& Value)
        : FName(Name)
        , FHadValue(qEnvironmentVariableIsSet(Name))
        , FOldValue(qgetenv(Name))
    {
        // The old value was saved in the initialiser list, before this overwrites it.
        qputenv(Name, QByteArray::fromStdString(Value));
    }
    ~TEnvironmentVariable()
    {
        // A variable that was not set must be removed again, since set but empty is a different
        // state.
        if (FHadValue)
            qputenv(FName, FOldValue);
        else
            qunsetenv(FName);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; string literals do.
    const char* FName;
    bool FHadValue;
    QByteArray FOldValue;
};

TEST(ShellHelpersTest, ShellFoldersAreTheXdgFolders)
{
    testutil::TTempDir dir;
    const std::string config = dir.File("config");
    const std::string documents = dir.File("Dokumente");
    MakeDir(config);
    MakeDir(documents);
    WriteFileBytes(config + "/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"" + documents + "\"\n");
    TEnvironmentVariable configHome("XDG_CONFIG_HOME", config);

    EXPECT_EQ(GetShellFolderPath(CSIDL_APPDATA), config);
    EXPECT_EQ(GetShellFolderPath(CSIDL_PERSONAL), documents);
    for (const int other : { 0, 1, 6, 25, 27, 35, -1 })
        EXPECT_EQ(GetShellFolderPath(other), "") << other;

    // A named folder that does not exist gives the empty text.
    ASSERT_TRUE(QDir(Q(documents)).removeRecursively());
    EXPECT_EQ(GetShellFolderPath(CSIDL_PERSONAL), "");
    // The second object saves the value set by the first, and destruction runs in reverse order,
    // so the value from before the test is restored last.
    TEnvironmentVariable missingConfig("XDG_CONFIG_HOME", dir.File("nowhere"));
    EXPECT_EQ(GetShellFolderPath(CSIDL_APPDATA), "");
}

TEST(ShellHelpersTest, ReadShellLinkReadsSymbolicLinks)
{
    testutil::TTempDir dir;
    MakeDir(dir.File("target"));
    Link(dir.File("target"), dir.File("shortcut"));
    Link("target", dir.File("relative"));
    Link(dir.File("gone"), dir.File("dangling"));
    WriteFileBytes(dir.File("plain.lnk"), "no link");

    // The results start with filler values, so the checks show that each one is overwritten, also
    // when the call fails.
    std::string target = "x", arguments = "x", workDir = "x", description = "x";
    bool runAsAdmin = true;
    EXPECT_GE(
        ReadShellLink(dir.File("shortcut"), target, arguments, workDir, description, runAsAdmin),
        0);
    EXPECT_EQ(target, dir.File("target"));
    EXPECT_EQ(arguments + workDir + description, "");
    EXPECT_FALSE(runAsAdmin);
    EXPECT_TRUE(GetLinkTarget(dir.File("relative"), target, arguments, workDir, description));
    // The link holds just "target", yet the full path is expected: a relative target is resolved
    // against the link's folder.
    EXPECT_EQ(target, dir.File("target"));

    for (const char* name : { "missing", "dangling", "plain.lnk" }) {
        target = arguments = workDir = description = "x";
        runAsAdmin = true;
        EXPECT_LT(
            ReadShellLink(dir.File(name), target, arguments, workDir, description, runAsAdmin), 0)
            << name;
        EXPECT_EQ(target + arguments + workDir + description, "") << name;
        EXPECT_FALSE(runAsAdmin) << name;
        EXPECT_FALSE(GetLinkTarget(dir.File(name), target, arguments, workDir, description));
    }
}

TEST(ShellHelpersTest, NoOptionalFeatureIsEnabled)
{
    EXPECT_FALSE(IsSmb1ClientEnabled());
    EXPECT_FALSE(IsOptionalFeatureEnabled("SMB1Protocol-Client"));
    EXPECT_FALSE(IsOptionalFeatureEnabled("Keine-Solche-Funktion"));
}

TEST(ShellHelpersTest, IsNormalEntry)
{
    // The second argument is a set of first characters to leave out: with "._", _tmp is refused,
    // while a_ passes because its underscore is not in front. The entries "." and ".." are refused
    // even with an empty set.
    EXPECT_FALSE(IsNormalEntry(".", ""));
    EXPECT_FALSE(IsNormalEntry("..", ""));
    EXPECT_TRUE(IsNormalEntry(".hidden", ""));
    EXPECT_TRUE(IsNormalEntry("...", ""));
    EXPECT_TRUE(IsNormalEntry("a", ""));
    EXPECT_FALSE(IsNormalEntry(".hidden", "._"));
    EXPECT_FALSE(IsNormalEntry("_tmp", "._"));
    EXPECT_TRUE(IsNormalEntry("a_", "._"));
}

// A tree of every kind of entry, with links that point out of it to things that must survive.
struct TTree
{
    // Must stay the first member, because Top and Outside are initialised from it in the order of
    // declaration.
    testutil::TTempDir Dir;
    std::string Top = Dir.File("top");
    std::string Outside = Dir.File("outside");

    TTree()
    {
        MakeDir(Outside + "/inner");
        WriteFileBytes(Outside + "/keep.txt", "keep");
        WriteFileBytes(Outside + "/inner/keep2.txt", "keep");
        MakeDir(Top + "/a/b");
        MakeDir(Top + "/.hidden");
        MakeDir(Top + "/empty");
        WriteFileBytes(Top + "/1.eps", "x");
        WriteFileBytes(Top + "/.dot", "x");
        WriteFileBytes(Top + "/a/2.eps", "x");
        WriteFileBytes(Top + "/a/b/3.eps", "x");
        WriteFileBytes(Top + "/.hidden/4", "x");
        // Removing a file on Unix needs write permission on its folder, not on the file, so this
        // one has to go as well.
        WriteFileBytes(Top + "/a/readonly.txt", "x");
        ::chmod((Top + "/a/readonly.txt").c_str(), 0444);
        Link(Outside, Top + "/a/dirlink");
        Link(Outside + "/keep.txt", Top + "/filelink");
        Link(Top + "/nowhere", Top + "/a/b/dangling");
        ::mkfifo((Top + "/fifo").c_str(), 0600);
    }
    // 4 directories below the top; 6 files, 3 links and a fifo.
    static constexpr int SubDirs = 4;
    // A change to the tree must be carried over here and to the counts of 2 and 5 in the test that
    // deletes only "a".
    static constexpr int Entries = 10;

    void ExpectOutsideUntouched() const
    {
        EXPECT_EQ(ReadFileBytes(Outside + "/keep.txt"), "keep");
        EXPECT_EQ(ReadFileBytes(Outside + "/inner/keep2.txt"), "keep");
        // filelink points to keep.txt while no link names keep2.txt, so a permission change made
        // through the link would show up as a difference.
        EXPECT_EQ(QFileInfo(Q(Outside + "/keep.txt")).permissions(),
            QFileInfo(Q(Outside + "/inner/keep2.txt")).permissions());
    }
};

TEST(DeleteDirTreeTest, DeletesEverythingAndNothingBehindLinks)
{
    TTree tree;
    int dirs = 10, files = 20, failures = 30; // the counters are only added to
    DeleteDirTree(tree.Top, "", true, dirs, files, failures);
    // The extra 1 is the top itself: 10 + 4 + 1 = 15.
    EXPECT_EQ(dirs, 10 + TTree::SubDirs + 1);
    EXPECT_EQ(files, 20 + TTree::Entries);
    EXPECT_EQ(failures, 30);
    EXPECT_FALSE(Exists(tree.Top));
    tree.ExpectOutsideUntouched();
}

TEST(DeleteDirTreeTest, KeepsTheTopUnlessAsked)
{
    TTree tree;
    int dirs = 0, files = 0, failures = 0;
    DeleteDirTree(tree.Top, "", false, dirs, files, failures);
    EXPECT_EQ(dirs, TTree::SubDirs);
    EXPECT_EQ(files, TTree::Entries);
    EXPECT_EQ(failures, 0);
    ASSERT_TRUE(QFileInfo(Q(tree.Top)).isDir());
    // Without the Hidden and System flags, isEmpty would overlook leftovers such as .dot, the fifo
    // or a dangling link.
    EXPECT_TRUE(
        QDir(Q(tree.Top))
            .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    tree.ExpectOutsideUntouched();
}

TEST(DeleteDirTreeTest, SubPathDeletesOnlyThatSubdirectory)
{
    TTree tree;
    int dirs = 0, files = 0, failures = 0;
    DeleteDirTree(tree.Top, "a", false, dirs, files, failures); // a subdirectory always goes
    EXPECT_EQ(dirs, 2); // a/b and a
    EXPECT_EQ(files, 5); // 2.eps, readonly.txt, dirlink, 3.eps, dangling
    EXPECT_EQ(failures, 0);
    EXPECT_FALSE(Exists(tree.Top + "/a"));
    EXPECT_TRUE(Exists(tree.Top + "/1.eps"));
    tree.ExpectOutsideUntouched();
}

TEST(DeleteDirTreeTest, MissingDirectoryCountsNothing)
{
    testutil::TTempDir dir;
    WriteFileBytes(dir.File("file"), "x");
    int dirs = 0, files = 0, failures = 0;
    DeleteDirTree(dir.File("missing"), "", true, dirs, files, failures);
    DeleteDirTree(dir.Path(), "missing/deeper", true, dirs, files, failures);
    DeleteDirTree(dir.File("file"), "", true, dirs, files, failures); // no directory
    EXPECT_EQ(dirs + files + failures, 0);
    EXPECT_TRUE(Exists(dir.File("file")));
}

TEST(DeleteDirTreeTest, EntriesThatCannotBeRemovedCountAsFailures)
{
    testutil::TTempDir dir;
    const std::string top = dir.File("top");
    MakeDir(top + "/locked");
    WriteFileBytes(top + "/free.txt", "x");
    WriteFileBytes(top + "/locked/1.txt", "x");
    WriteFileBytes(top + "/locked/2.txt", "x");
    int dirs = 0, files = 0, failures = 0;
    {
        // The lock object lives only in this block, so the checks below run after its end.
        testutil::TUnchangeablePath locked(top + "/locked");
        if (!locked.Ok())
            GTEST_SKIP() << locked.Reason();
        DeleteDirTree(top, "", true, dirs, files, failures);
    }
    // Both files of the locked folder fail, so it stays; the top then can't be removed either.
    EXPECT_EQ(files, 1);
    EXPECT_EQ(failures, 3);
    EXPECT_EQ(dirs, 0);
    EXPECT_FALSE(Exists(top + "/free.txt"));
    EXPECT_TRUE(Exists(top + "/locked/1.txt"));
    EXPECT_TRUE(Exists(top + "/locked/2.txt"));
}

TEST(DeleteDirTreeTest, AMountedFolderIsNeitherEnteredNorRemoved)
{
    testutil::TTempDir dir;
    const std::string top = dir.File("top");
    const std::string outside = dir.File("outside");
    MakeDir(outside + "/inner");
    WriteFileBytes(outside + "/inner/keep.txt", "keep");
    MakeDir(top + "/mounted");
    WriteFileBytes(top + "/free.txt", "x");
    int dirs = 0, files = 0, failures = 0;
    {
        // The bind mount shows outside at top/mounted, so a walk that entered it would delete the
        // files of a folder beyond the tree.
        testutil::TBindMount mount(outside, top + "/mounted");
        if (!mount.Ok())
            GTEST_SKIP() << mount.Reason();
        DeleteDirTree(top, "", true, dirs, files, failures);
        // Has to be checked while the mount exists; afterwards top/mounted is an empty folder
        // again.
        EXPECT_TRUE(Exists(top + "/mounted/inner/keep.txt"));
    }
    // The mount point can't go, so neither can the top; the folder behind it is untouched.
    EXPECT_EQ(ReadFileBytes(outside + "/inner/keep.txt"), "keep");
    EXPECT_EQ(files, 1);
    EXPECT_EQ(failures, 2);
    EXPECT_EQ(dirs, 0);
    EXPECT_FALSE(Exists(top + "/free.txt"));
}

TEST(ShellDeleteDirTest, DeletesForGoodOrIntoTheTrash)
{
    testutil::TTempDir dir;
    // The trash of this test's own home, on the same file system as the folders it trashes.
    TEnvironmentVariable home("HOME", dir.Path());
    // XDG_DATA_HOME decides where the trash is, so trashed folders end up in share/Trash: the
    // content under files, a .trashinfo record under info.
    TEnvironmentVariable dataHome("XDG_DATA_HOME", dir.File("share"));
    MakeDir(dir.File("share"));
    MakeDir(dir.File("forgood/sub"));
    WriteFileBytes(dir.File("forgood/sub/a.eps"), "x");
    MakeDir(dir.File("totrash/sub"));
    WriteFileBytes(dir.File("totrash/sub/a.eps"), "trashed");
    MakeDir(dir.File("legacy"));

    EXPECT_EQ(ShellDeleteDir(dir.File("forgood"), false, true), ShellOk);
    EXPECT_FALSE(Exists(dir.File("forgood")));
    EXPECT_EQ(ShellDeleteDir(dir.File("totrash"), true, false), ShellOk);
    EXPECT_FALSE(Exists(dir.File("totrash")));
    EXPECT_EQ(ReadFileBytes(dir.File("share/Trash/files/totrash/sub/a.eps")), "trashed");
    EXPECT_TRUE(Exists(dir.File("share/Trash/info/totrash.trashinfo")));
    // The trailing slash has to be accepted. This call reports 0 for success and another number
    // for failure, whereas ShellDeleteDir goes negative.
    EXPECT_EQ(LegacyDeleteDir(dir.File("legacy") + "/", "Löschen", false, true), 0);
    EXPECT_FALSE(Exists(dir.File("legacy")));

    EXPECT_LT(ShellDeleteDir(dir.File("missing"), false, true), 0);
    EXPECT_LT(ShellDeleteDir(dir.File("missing"), true, true), 0);
    EXPECT_NE(LegacyDeleteDir(dir.File("missing") + "/", "", false, true), 0);
    // An empty path is an error and must not be read as the current folder.
    EXPECT_LT(ShellDeleteDir("", false, true), 0);
}

TEST(ShellDeleteDirTest, ALinkToAFolderIsRemovedAsALink)
{
    testutil::TTempDir dir;
    MakeDir(dir.File("real"));
    WriteFileBytes(dir.File("real/keep.eps"), "keep");
    Link(dir.File("real"), dir.File("link"));
    // Following the link would empty the real folder; only the entry of the link itself may go.
    EXPECT_EQ(ShellDeleteDir(dir.File("link"), false, true), ShellOk);
    EXPECT_FALSE(Exists(dir.File("link")));
    EXPECT_EQ(ReadFileBytes(dir.File("real/keep.eps")), "keep");
}

TEST(ShellDeleteDirTest, AFailedDeleteReportsFailure)
{
    testutil::TTempDir dir;
    MakeDir(dir.File("victim/locked"));
    WriteFileBytes(dir.File("victim/locked/a.eps"), "x");
    testutil::TUnchangeablePath locked(dir.File("victim/locked"));
    if (!locked.Ok())
        GTEST_SKIP() << locked.Reason();
    EXPECT_LT(ShellDeleteDir(dir.File("victim"), false, true), 0);
    // Runs on what the first attempt left, since a.eps in the locked folder could not go.
    EXPECT_NE(LegacyDeleteDir(dir.File("victim/"), "", false, true), 0);
    EXPECT_TRUE(Exists(dir.File("victim/locked/a.eps")));
}

TEST(ShellFileOpTest, CopiesAndMovesFolders)
{
    testutil::TTempDir dir;
    MakeDir(dir.File("src/sub"));
    WriteFileBytes(dir.File("src/sub/a.eps"), "a");
    // A relative target keeps working inside the copy, where it leads to the copied a.eps.
    Link("sub/a.eps", dir.File("src/link"));
    MakeDir(dir.File("dest"));

    EXPECT_EQ(ShellFileOp(dir.File("src"), dir.File("dest/copy"), FO_COPY, 0), ShellOk);
    EXPECT_EQ(ReadFileBytes(dir.File("dest/copy/sub/a.eps")), "a");
    EXPECT_TRUE(QFileInfo(Q(dir.File("dest/copy/link"))).isSymLink());
    EXPECT_EQ(ReadFileBytes(dir.File("src/sub/a.eps")), "a");
    // Nothing is overwritten.
    EXPECT_LT(ShellFileOp(dir.File("src"), dir.File("dest/copy"), FO_COPY, 0), 0);

    EXPECT_EQ(ShellFileOp(dir.File("src"), dir.File("dest/moved"), FO_MOVE, 0), ShellOk);
    EXPECT_FALSE(Exists(dir.File("src")));
    EXPECT_EQ(ReadFileBytes(dir.File("dest/moved/sub/a.eps")), "a");
    EXPECT_EQ(LegacyFileOp(dir.File("dest/moved"), dir.File("back"), "", FO_MOVE, 0), 0);
    // The call before has moved dest/moved away, so the source is missing now and the move has to
    // fail.
    EXPECT_NE(LegacyFileOp(dir.File("dest/moved"), dir.File("back2"), "", FO_MOVE, 0), 0);
}

} // namespace
