// Pattern matching, the NTFS order and the attribute filters of the directory search.
#include "platform/DirectorySearch.h"

#include "testutil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using testutil::TTempDir;
using testutil::WriteFileBytes;
using TNames = std::vector<std::string>;

TEST(DirectorySearchTest, MatchesPattern)
{
    struct TCase
    {
        const char* Name;
        const char* Pattern;
        bool Matches;
    };
    // The pattern has to cover the whole name. A closing .* also takes a name without a dot, but
    // only where the rest already fits: "ab" fails on "a.*" because the b is left over. In
    // mississippi the first star takes nothing, iss follows, the second star has to take issi, and
    // ppi ends the name.
    const TCase cases[] = {
        { "a.eps", "*.eps", true },
        { "a.eps", "*", true },
        { "", "*", true },
        { "a.eps", "*.*", true },
        { "noext", "*.*", true }, // as on Windows
        { "a.b.c", "*.*", true },
        { "abc", "a*.*", true },
        { "abc", "b*.*", false },
        { "a", "a.*", true },
        { "ab", "a.*", false },
        { "a.eps", "a.*", true },
        { "a.eps", "?.eps", true },
        { "ab.eps", "?.eps", false },
        { ".eps", "?.eps", false },
        { "ä.eps", "?.eps", true }, // one character, two bytes
        { "ab.eps", "a?.e?s", true },
        { "A.eps", "a.eps", false }, // case is exact
        { "a.EPS", "*.eps", false },
        { "a.eps.bak", "*.eps", false },
        { "aXbXc", "a*b*c", true },
        { "aXbX", "a*b*c", false },
        { "mississippi", "m*iss*ppi", true },
        { "mississippi", "m*iss*x", false },
        { "a", "", false },
        { "", "", true },
        { "x", "x**", true },
        { "[a].eps", "[a].eps", true }, // brackets are plain characters
        { "b.eps", "[ab].eps", false },
    };
    for (const auto& row : cases)
        EXPECT_EQ(MatchesPattern(row.Name, row.Pattern), row.Matches)
            << row.Name << " ~ " << row.Pattern;
}

TEST(DirectorySearchTest, MatchesPatternWithoutRegardToCase)
{
    struct TCase
    {
        const char* Name;
        const char* Pattern;
        bool Matches;
    };
    // Case is compared by character, not by byte: b?LD.* fits Bild.Eps with ? taking the i, and Ä
    // fits ä although each is two bytes in UTF-8.
    const TCase cases[] = {
        { "BILD.EPS", "*.eps", true },
        { "bild.eps", "*.EPS", true },
        { "Bild.Eps", "b?LD.*", true },
        { "ÄRGER.EPS", "ä*.eps", true }, // beyond ASCII too
        { "noext", "*.*", true },
        { "STRASSE.eps", "straße.*", false }, // one character for one: no "ß" to "SS"
        { "a.eps.bak", "*.EPS", false },
        { "x.ps", "*.eps", false },
    };
    for (const auto& row : cases)
        EXPECT_EQ(MatchesPattern(row.Name, row.Pattern, TPatternCase::Ignore), row.Matches)
            << row.Name << " ~ " << row.Pattern;
}

TEST(DirectorySearchTest, FindsWithoutRegardToCaseInTheSameOrder)
{
    TTempDir dir;
    // b.EPS and B.eps differ only in case, so the folder must be on a file system that keeps them
    // apart.
    for (const char* name : { "b.EPS", "A.eps", "c.eps", "B.eps", "d.ps", "BILD.EPS" })
        WriteFileBytes(dir.File(name), "");
    TNames found;
    int error = 0;
    EXPECT_TRUE(FindFiles(dir.Path(), "*.eps", saRegular, found, error, TPatternCase::Ignore));
    // B.eps and b.EPS are equal without case, and then the capital goes first (42 before 62). Both
    // come before BILD.EPS because the dot (2E) sorts before I (49).
    EXPECT_EQ(found, (TNames { "A.eps", "B.eps", "b.EPS", "BILD.EPS", "c.eps" }));
    EXPECT_TRUE(FindFiles(dir.Path(), "*.eps", saRegular, found, error));
    EXPECT_EQ(found, (TNames { "A.eps", "B.eps", "c.eps" }));
    // A plain name is looked up as it stands in either mode.
    EXPECT_TRUE(FindFiles(dir.Path(), "bild.eps", saRegular, found, error, TPatternCase::Ignore));
    // The call succeeds all the same: a folder in which nothing fits is no error, and the list
    // from the call before is replaced.
    EXPECT_EQ(found, TNames {});
    EXPECT_TRUE(FindFiles(dir.Path(), "BILD.EPS", saRegular, found, error, TPatternCase::Ignore));
    EXPECT_EQ(found, (TNames { "BILD.EPS" }));
}

TEST(DirectorySearchTest, SortsLikeNtfs)
{
    // The order goes by the upper-case form: z counts as 5A and so comes before [ (5B), which its
    // own 7A would not, and é (C9) comes before ß (DF).
    TNames names = { "~tilde", "b", "_x", "A", "a", "1", "Ä", "z", "ß", "SS", "[", "é" };
    SortLikeNtfs(names);
    // Keys: "~" 7E, "B", "_" 5F, "A", "A", "1", U+00C4, "Z", U+00DF (unchanged), "SS",
    // "[" 5B, U+00C9.
    EXPECT_EQ(
        names, (TNames { "1", "A", "a", "b", "SS", "z", "[", "_x", "~tilde", "Ä", "é", "ß" }));
}

TEST(DirectorySearchTest, FiltersByAttributes)
{
    TTempDir dir;
    WriteFileBytes(dir.File("file.eps"), "");
    WriteFileBytes(dir.File(".hidden.eps"), "");
    fs::create_directory(dir.File("dir.eps"));
    fs::create_directory(dir.File(".hiddendir.eps"));
    // A link is judged by its target, so filelink counts as a file and dirlink as a folder.
    fs::create_symlink(dir.File("file.eps"), dir.File("filelink.eps"));
    fs::create_symlink(dir.File("dir.eps"), dir.File("dirlink.eps"));
    // The dangling link and the FIFO are neither file nor folder, so no row below expects them.
    fs::create_symlink(dir.File("nothing"), dir.File("dangling.eps"));
    ASSERT_EQ(::mkfifo(dir.File("fifo.eps").c_str(), 0600), 0);

    // saHidden adds the names that begin with a dot to the kinds asked for; it brings in no other
    // kind.
    const std::vector<std::pair<unsigned, TNames>> cases = {
        { saRegular, { "file.eps", "filelink.eps" } },
        { saRegular | saHidden, { ".hidden.eps", "file.eps", "filelink.eps" } },
        { saDirectory, { "dir.eps", "dirlink.eps" } },
        { saDirectory | saHidden, { ".hiddendir.eps", "dir.eps", "dirlink.eps" } },
        { saRegular | saDirectory, { "dir.eps", "dirlink.eps", "file.eps", "filelink.eps" } },
    };
    for (const auto& [attributes, expected] : cases) {
        TNames found;
        int error = 0;
        EXPECT_TRUE(FindFiles(dir.Path(), "*.eps", attributes, found, error));
        EXPECT_EQ(found, expected) << "attributes " << attributes;
        EXPECT_EQ(error, 0);
    }
}

TEST(DirectorySearchTest, AMissingDirectoryIsReportedByResult)
{
    TTempDir dir;
    // The stale entry shows that a failed search empties the list too.
    TNames found = { "stale" };
    int error = 0;
    EXPECT_FALSE(FindFiles(dir.File("missing"), "*", saRegular, found, error));
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(error, ENOENT);
    // A plain name is looked up without matching a pattern, so its failure in a missing folder is
    // checked separately.
    EXPECT_FALSE(FindFiles(dir.File("missing"), "plain.eps", saRegular, found, error));
}

TEST(DirectorySearchTest, AnUnreadableDirectoryGivesNothing)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every directory";
    TTempDir dir;
    fs::create_directory(dir.File("locked"));
    WriteFileBytes(dir.File("locked/a.eps"), "");
    // The rights go only after the file is in the folder, as nothing could be created there
    // afterwards.
    fs::permissions(dir.File("locked"), fs::perms::none);
    TNames found;
    int error = 0;
    // EXPECT, so that the rights come back below even if this fails; without them the folder could
    // not be emptied.
    EXPECT_FALSE(FindFiles(dir.File("locked"), "*.eps", saRegular, found, error));
    EXPECT_TRUE(found.empty());
    fs::permissions(dir.File("locked"), fs::perms::owner_all);
}

} // namespace
