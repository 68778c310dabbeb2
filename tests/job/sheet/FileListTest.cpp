// The job's file list on real folders: items cut from the file box and their expansion into
// sorted lists of regular files.
#include "job/sheet/FileList.h"

#include "testutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testutil::TTempDir;
using testutil::WriteFileBytes;

using TNames = std::vector<std::string>;

TEST(FileListTest, CutFirstItemCutsUntilTheTextIsEmpty)
{
    const std::vector<std::pair<std::string, TNames>> cases = {
        { "a.eps;b.eps", { "a.eps", "b.eps" } },
        { "a.eps; b.eps", { "a.eps", " b.eps" } }, // items are not trimmed
        { "a.eps;", { "a.eps" } },
        { ";a.eps", { "", "a.eps" } },
        { ";;", { "", "" } },
        { "*.eps", { "*.eps" } },
    };
    for (const auto& [files, expected] : cases) {
        std::string text = files;
        TNames items;
        while (!text.empty())
            items.push_back(CutFirstItem(text, ';'));
        EXPECT_EQ(items, expected) << files;
    }
    std::string empty;
    EXPECT_EQ(CutFirstItem(empty, ';'), "");
    EXPECT_EQ(empty, "");
    std::string rest = "a|b";
    EXPECT_EQ(CutFirstItem(rest, '|'), "a");
    EXPECT_EQ(rest, "b");
}

class ExpandPatternTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* name : { "a.eps", "B.eps", "b.eps", "c.EPS", "Zeta.eps", "_under.eps",
                 "ä.eps", "noext", "x.eps.bak", ".h.eps" })
            WriteFileBytes(Dir.File(name), "%!PS-Adobe-3.0 EPSF-3.0\r\n");
        fs::create_directory(Dir.File("x.eps"));
        fs::create_directory(Dir.File("sub"));
        WriteFileBytes(Dir.File("sub/s.eps"), "%!PS\r\n");
        WriteFileBytes(Dir.File("sub/t.ps"), "%!PS\r\n");
        fs::create_symlink(Dir.File("a.eps"), Dir.File("link.eps"));
        fs::create_symlink(Dir.File("gone.eps"), Dir.File("dangling.eps"));
        fs::create_symlink(Dir.File("sub"), Dir.File("dirlink.eps"));
    }

    TTempDir Dir;
};

TEST_F(ExpandPatternTest, ListsRegularFilesInAFixedOrder)
{
    const std::vector<std::pair<std::string, TNames>> cases = {
        // Upper-cased and compared by UTF-16 units: "_" (0x5F) after the letters, "Ä" last;
        // B.eps and b.eps are equal so, and keep their byte order. Left out: the hidden file,
        // the directory, the dangling link, the link to a directory.
        { "*.eps",
            { "a.eps", "B.eps", "b.eps", "c.EPS", "link.eps", "Zeta.eps", "_under.eps", "ä.eps" } },
        { "*.*",
            { "a.eps", "B.eps", "b.eps", "c.EPS", "link.eps", "noext", "x.eps.bak", "Zeta.eps",
                "_under.eps", "ä.eps" } },
        { "*",
            { "a.eps", "B.eps", "b.eps", "c.EPS", "link.eps", "noext", "x.eps.bak", "Zeta.eps",
                "_under.eps", "ä.eps" } },
        { "?.eps", { "a.eps", "B.eps", "b.eps", "c.EPS", "ä.eps" } },
        { "a.eps", { "a.eps" } },
        { "link.eps", { "link.eps" } },
        { "x.eps", {} },
        { "dangling.eps", {} },
        { ".h.eps", {} },
        { "missing.eps", {} },
        { "", {} },
        { " a.eps", {} },
        { "sub/*", { "s.eps", "t.ps" } },
        { "sub/s.eps", { "s.eps" } },
        { "nosuchdir/*.eps", {} },
    };
    for (const auto& [item, expected] : cases)
        EXPECT_EQ(ExpandPattern(Dir.Path(), item), expected) << item;
}

TEST_F(ExpandPatternTest, AnItemWithItsOwnDirectoryIsSearchedThere)
{
    EXPECT_EQ(ExpandPattern("/nonexistent", Dir.File("sub/*.eps")), (TNames { "s.eps" }));
    EXPECT_EQ(ExpandPattern(Dir.File("sub"), "../?.eps"),
        (TNames { "a.eps", "B.eps", "b.eps", "c.EPS", "ä.eps" }));
    EXPECT_EQ(ExpandPattern(Dir.File("missing"), "*.eps"), TNames {});
    EXPECT_EQ(ExpandPattern(Dir.File("a.eps"), "*"), TNames {}); // a file is no directory
    // The Windows style splits at the backslash that JoinPath put in.
    EXPECT_EQ(ExpandPattern(Dir.Path(), "?.eps", TPathStyle::Windows),
        (TNames { "a.eps", "B.eps", "b.eps", "c.EPS", "ä.eps" }));
}

// A pattern finds names in any letter case, in the same order as ever; a name without
// wildcards is looked up as it stands, so it finds only the file of exactly that name.
TEST_F(ExpandPatternTest, PatternsIgnoreLetterCaseAndPlainNamesDoNot)
{
    WriteFileBytes(Dir.File("BILD.EPS"), "%!PS\r\n");
    WriteFileBytes(Dir.File("Ärger.Eps"), "%!PS\r\n");
    const std::vector<std::pair<std::string, TNames>> cases = {
        { "*.eps",
            { "a.eps", "B.eps", "b.eps", "BILD.EPS", "c.EPS", "link.eps", "Zeta.eps", "_under.eps",
                "ä.eps", "Ärger.Eps" } },
        { "*.EPS",
            { "a.eps", "B.eps", "b.eps", "BILD.EPS", "c.EPS", "link.eps", "Zeta.eps", "_under.eps",
                "ä.eps", "Ärger.Eps" } },
        { "bild.*", { "BILD.EPS" } },
        { "B*.eps", { "B.eps", "b.eps", "BILD.EPS" } },
        { "ä*", { "ä.eps", "Ärger.Eps" } },
        { "C.EP?", { "c.EPS" } },
        { "SUB/*.EPS", {} }, // the directory part is a path, looked up exactly
        { "sub/S.*", { "s.eps" } },
        { "BILD.EPS", { "BILD.EPS" } },
        { "bild.eps", {} },
        { "C.EPS", {} },
        { "A.eps", {} },
    };
    for (const auto& [item, expected] : cases)
        EXPECT_EQ(ExpandPattern(Dir.Path(), item), expected) << item;
}

TEST(FileListTest, ItemDirectory)
{
    struct TCase
    {
        std::string Directory;
        std::string Item;
        TPathStyle Style;
        std::string Expected;
    };
    const TCase cases[] = {
        { "/eps", "*.eps", TPathStyle::Native, "/eps" },
        { "/eps/", "*.eps", TPathStyle::Native, "/eps" },
        { "/eps", "sub/*.eps", TPathStyle::Native, "/eps/sub" },
        { "/eps", "/other/a.eps", TPathStyle::Native, "/other" },
        { "/eps", "/a.eps", TPathStyle::Native, "/" },
        { "", "a.eps", TPathStyle::Native, "" },
        { "", "sub/a.eps", TPathStyle::Native, "sub" },
        { "C:\\eps", "*.eps", TPathStyle::Windows, "C:\\eps" },
        { "C:\\eps", "D:\\x\\*.eps", TPathStyle::Windows, "D:\\x" },
    };
    for (const auto& row : cases)
        EXPECT_EQ(ItemDirectory(row.Directory, row.Item, row.Style), row.Expected)
            << row.Directory << " + " << row.Item;
}

TEST_F(ExpandPatternTest, AnEmptyDirectoryMeansTheCurrentOne)
{
    const fs::path saved = fs::current_path();
    fs::current_path(Dir.File("sub"));
    const TNames names = ExpandPattern("", "*.eps");
    const TNames plain = ExpandPattern("", "t.ps");
    fs::current_path(saved);
    EXPECT_EQ(names, (TNames { "s.eps" }));
    EXPECT_EQ(plain, (TNames { "t.ps" }));
}

// Every match is listed; nothing is cut at 1000.
TEST(ExpandPatternManyTest, ListsMoreThanAThousandNames)
{
    TTempDir dir;
    for (int i = 0; i < 1203; ++i)
        WriteFileBytes(dir.File("f" + std::to_string(10000 + i) + ".eps"), "");
    const TNames names = ExpandPattern(dir.Path(), "*.eps");
    ASSERT_EQ(names.size(), 1203u);
    EXPECT_EQ(names.front(), "f10000.eps");
    EXPECT_EQ(names.back(), "f11202.eps");
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
}

} // namespace
