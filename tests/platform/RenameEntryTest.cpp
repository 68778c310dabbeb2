/*
 * Checks on real files that RenameEntry moves an entry only to a free name and puts a German
 * sentence into its reason argument when it fails, and that IsDirectoryWithin tells folders from
 * everything else.
 */
#include "platform/RenameEntry.h"

#include "platform/PathProbe.h"
#include "testutil.h"

#include <gtest/gtest.h>

namespace {

using testutil::ReadFileBytes;
using testutil::WriteFileBytes;

TEST(RenameEntryTest, RenamesButNeverReplaces)
{
    testutil::TTempDir dir;
    WriteFileBytes(dir.File("a.eps"), "A");
    WriteFileBytes(dir.File("b.eps"), "B");
    std::string reason;
    EXPECT_FALSE(RenameEntry(dir.File("a.eps"), dir.File("b.eps"), reason));
    EXPECT_EQ(reason, "Es gibt schon eine Datei oder einen Ordner dieses Namens.");
    EXPECT_EQ(ReadFileBytes(dir.File("b.eps")), "B");
    EXPECT_TRUE(RenameEntry(dir.File("a.eps"), dir.File("c.eps"), reason));
    // The reason still held the text of the refused rename, so success has to clear it.
    EXPECT_EQ(reason, "");
    EXPECT_EQ(ReadFileBytes(dir.File("c.eps")), "A");
    EXPECT_FALSE(RenameEntry(dir.File("fehlt.eps"), dir.File("d.eps"), reason));
    EXPECT_EQ(reason, "Die Datei oder der Ordner wurde nicht gefunden.");
}

TEST(PathProbeTest, AnswersForDirectoriesFilesAndNothing)
{
    testutil::TTempDir dir;
    WriteFileBytes(dir.File("datei"), "x");
    EXPECT_EQ(IsDirectoryWithin(dir.Path(), 5000), std::optional<bool>(true));
    EXPECT_EQ(IsDirectoryWithin(dir.File("datei"), 5000), std::optional<bool>(false));
    // A missing path gets a definite false, just like a file, and not an empty optional.
    EXPECT_EQ(IsDirectoryWithin(dir.File("fehlt"), 5000), std::optional<bool>(false));
}

} // namespace
