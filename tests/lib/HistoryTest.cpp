/*
 * Checks how history lists travel between memory and the numbered HistoryN keys of an ini section,
 * and how a new text enters a list. The loading and saving tests work on an ini file in a
 * temporary directory and compare either the list or the exact bytes of the file. One test sends a
 * list through both directions, while the last works in memory alone. Index 0 is the top of the
 * list, and the capacity bounds what is read, saved and kept.
 */
#include "lib/History.h"

#include "lib/IniFile.h"

#include "testutil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testutil::ReadFileBytes;
using testutil::WriteFileBytes;
using Items = std::vector<std::string>;

TEST(HistoryTest, LoadSkipsGapsAndReadsOnlyCapacityIndices)
{
    testutil::TTempDir dir;
    const std::string path = dir.File("a.ini");
    WriteFileBytes(path,
        "[Directories]\nHistory0=/a\nHistory2=/c\nHistory3=/d\n"
        "[Files]\nHistory0=0\nHistory1=1\nHistory2=2\nHistory3=3\nHistory4=4\n"
        "[Empty]\n; nothing\n"
        "[Blank]\nHistory0=\nHistory1=x\n");

    // The section is found although its case differs. The missing History1 closes up, so three
    // items result from indices 0, 2 and 3, and "old" is replaced rather than added to.
    THistoryList directories;
    directories.Items = { "old" };
    LoadHistory(path, "directories", directories);
    EXPECT_EQ(directories.Items, (Items { "/a", "/c", "/d" }));

    // Capacity 3 reads indices 0 to 2, so History3 and History4 are left out.
    THistoryList files { {}, 3 };
    LoadHistory(path, "Files", files);
    EXPECT_EQ(files.Items, (Items { "0", "1", "2" }));

    // An empty value counts as a gap: History0 is skipped and "x" from History1 becomes the first
    // item.
    THistoryList blank;
    LoadHistory(path, "Blank", blank);
    EXPECT_EQ(blank.Items, (Items { "x" }));

    // A missing section, a section without keys and a missing file leave the list alone.
    for (const char* section : { "Missing", "Empty" }) {
        THistoryList kept { { "keep" }, 15 };
        LoadHistory(path, section, kept);
        EXPECT_EQ(kept.Items, (Items { "keep" })) << section;
    }
    THistoryList kept { { "keep" }, 15 };
    LoadHistory(dir.File("missing.ini"), "Files", kept);
    EXPECT_EQ(kept.Items, (Items { "keep" }));
}

TEST(HistoryTest, SaveReplacesTheSection)
{
    testutil::TTempDir dir;
    const std::string path = dir.File("a.ini");
    WriteFileBytes(path, "[Files]\nHistory0=old\nHistory7=older\n[Config]\nPrinter=3\n");
    // The old section goes as a whole, otherwise History7 would outlive the shorter new list. The
    // semicolon stays part of the one value, and the other section keeps its contents.
    SaveHistory(path, "Files", THistoryList { { "a.eps", "b*.eps;c.eps" }, 15 });
    EXPECT_EQ(ReadFileBytes(path),
        "[Config]\nPrinter=3\n[Files]\nHistory0=a.eps\nHistory1=b*.eps;c.eps\n");

    // Never more than the capacity; and an empty list leaves no section.
    SaveHistory(path, "Files", THistoryList { { "1", "2", "3" }, 2 });
    EXPECT_EQ(ReadFileBytes(path), "[Config]\nPrinter=3\n[Files]\nHistory0=1\nHistory1=2\n");
    SaveHistory(path, "Files", THistoryList {});
    EXPECT_EQ(ReadFileBytes(path), "[Config]\nPrinter=3\n");
}

TEST(HistoryTest, SavedListsLoadBack)
{
    testutil::TTempDir dir;
    const std::string path = dir.File("a.ini");
    // Inner and outer blanks, quotes and non-ASCII letters would come back changed if saving or
    // loading trimmed, unquoted or converted them.
    const THistoryList saved { { "/home/u/EPS Bilder", " spaced ", "\"quoted\"", "Grüße" }, 15 };
    TIniFile ini(path);
    SaveHistory(ini, "Directories", saved);
    // LoadHistory below gets the path and not this object, so the changes have to be in the file
    // by then.
    ini.UpdateFile();
    THistoryList loaded;
    LoadHistory(path, "Directories", loaded);
    EXPECT_EQ(loaded.Items, saved.Items);
}

TEST(HistoryTest, AddToHistory)
{
    // Texts are matched without regard to case, umlauts included, and a match moves up in its
    // stored spelling. At capacity 3, adding "4" to 1, 2, 3 pushes out "3", whereas adding "3"
    // only moves it, so nothing is lost.
    struct
    {
        const char* Name;
        Items Before;
        int Capacity;
        const char* Text;
        Items After;
    } cases[] = {
        { "new text on top", { "a", "b" }, 15, "c", { "c", "a", "b" } },
        { "empty text", { "a", "b" }, 15, "", { "a", "b" } },
        { "already first", { "A", "b" }, 15, "a", { "A", "b" } },
        { "moves in its old case", { "a", "b", "c", "/EPS/Dir", "e" }, 15, "/eps/dir",
            { "/EPS/Dir", "a", "b", "c", "e" } },
        { "full list drops the oldest", { "1", "2", "3" }, 3, "4", { "4", "1", "2" } },
        { "full list moves without dropping", { "1", "2", "3" }, 3, "3", { "3", "1", "2" } },
        { "into an empty list", {}, 15, "x", { "x" } },
        { "case of umlauts", { "x", "ÄRGER" }, 15, "ärger", { "ÄRGER", "x" } },
    };
    for (const auto& c : cases) {
        THistoryList list { c.Before, c.Capacity };
        AddToHistory(list, c.Text);
        EXPECT_EQ(list.Items, c.After) << c.Name;
    }
}

} // namespace
