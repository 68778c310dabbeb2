/*
 * Runs renames on real files in a temporary folder and turns the error number each refused one
 * hands out into the German sentence for the user, then checks the directory question for a
 * folder, a file and a missing path.
 */
#include "platform/RenameEntry.h"

#include "platform/PathProbe.h"
#include "platform/PlatformFile.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

using testutil::ReadFileBytes;
using testutil::WriteFileBytes;

TEST(RenameEntryTest, RenamesButNeverReplaces)
{
    testutil::TTempDir dir;
    WriteFileBytes(dir.File("a.eps"), "A");
    WriteFileBytes(dir.File("b.eps"), "B");
    int error = 0;
    EXPECT_FALSE(RenameEntry(dir.File("a.eps"), dir.File("b.eps"), error));
    EXPECT_EQ(RenameReasonText(error), "Es gibt schon eine Datei oder einen Ordner dieses Namens.");
    EXPECT_EQ(ReadFileBytes(dir.File("b.eps")), "B");
    // Cleared of the refused rename's number, so that the 0 expected after the success holds even
    // if a success leaves error untouched.
    error = 0;
    EXPECT_TRUE(RenameEntry(dir.File("a.eps"), dir.File("c.eps"), error));
    EXPECT_EQ(error, 0);
    EXPECT_EQ(ReadFileBytes(dir.File("c.eps")), "A");
    // The name d.eps is free, so only the missing source can make this fail.
    EXPECT_FALSE(RenameEntry(dir.File("fehlt.eps"), dir.File("d.eps"), error));
    EXPECT_EQ(RenameReasonText(error), "Die Datei oder der Ordner wurde nicht gefunden.");
}

// A name the file system refuses (EINVAL within a folder) is told as such; other reasons as
// the system's.
TEST(RenameEntryTest, TheReasonsAreTheSystemsInGerman)
{
    EXPECT_EQ(RenameReasonText(EINVAL), "Der Name ist hier nicht erlaubt.");
    EXPECT_EQ(RenameReasonText(EEXIST), ReasonText(EEXIST));
    EXPECT_EQ(RenameReasonText(EACCES), ReasonText(EACCES));
}

TEST(PathProbeTest, AnswersForDirectoriesFilesAndNothing)
{
    testutil::TTempDir dir;
    WriteFileBytes(dir.File("datei"), "x");
    // Compared as optionals, so an empty result fails here too: a missing path has to give a
    // definite false, just as a plain file does.
    EXPECT_EQ(IsDirectoryWithin(dir.Path(), 5000), std::optional<bool>(true));
    EXPECT_EQ(IsDirectoryWithin(dir.File("datei"), 5000), std::optional<bool>(false));
    EXPECT_EQ(IsDirectoryWithin(dir.File("fehlt"), 5000), std::optional<bool>(false));
}

} // namespace
