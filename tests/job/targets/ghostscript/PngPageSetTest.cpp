#include "job/targets/ghostscript/PngPageSet.h"

#include "testutil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using testutil::TTempDir;
using testutil::WriteFileBytes;

TEST(PngPageNameTest, ThePageNumberGoesBeforeTheExtension)
{
    EXPECT_EQ(PngPageName("a/b.png", 1), "a/b-1.png");
    EXPECT_EQ(PngPageName("a/B.PNG", 12), "a/B-12.PNG");
    EXPECT_EQ(PngPageName("x.y/bogen", 2), "x.y/bogen-2.png");
}

// A name is a page of the target only as PngPageName spells it, so that the job passes over
// exactly the names the target writes or removes, and no picture that merely looks alike.
TEST(PngPageNameTest, APageNumberIsReadOnlyFromThePagesOwnSpelling)
{
    struct TCase
    {
        std::string Path;
        std::string Candidate;
        std::optional<int> Page;
    };
    const TCase cases[] = {
        { "a/out.png", "a/out-1.png", 1 },
        { "a/out.png", "a/out-7.png", 7 },
        { "a/out.png", "a/out-123456789.png", 123456789 },
        { "a/B.PNG", "a/B-12.PNG", 12 },
        { "x.y/bogen", "x.y/bogen-2.png", 2 },
        { "out-1.png", "out-1-3.png", 3 },
        { "a/out.png", "a/out.png", std::nullopt },
        { "a/out.png", "a/out-.png", std::nullopt },
        { "a/out.png", "a/out-0.png", std::nullopt },
        { "a/out.png", "a/out-07.png", std::nullopt },
        { "a/out.png", "a/out-1234567890.png", std::nullopt },
        { "a/out.png", "a/out-1a.png", std::nullopt },
        { "a/out.png", "a/out-1.PNG", std::nullopt },
        { "a/out.png", "a/./out-1.png", std::nullopt },
        { "a/out.png", "b/out-1.png", std::nullopt },
        { "a/out.png", "a/xout-1.png", std::nullopt },
    };
    for (const TCase& c : cases)
        EXPECT_EQ(PngPageNumber(c.Path, c.Candidate), c.Page) << c.Path << " " << c.Candidate;
}

std::set<int> NumbersPresent(const std::string& Path)
{
    std::set<int> numbers;
    for (const TPngPage& page : PngPagesPresent(Path))
        numbers.insert(page.Number);
    return numbers;
}

// Only regular files spelled as pages are pages of the set: a link under a page's name, a
// folder and a picture that merely looks alike are neither listed nor removed.
TEST(PngPageSetTest, OnlyRegularFilesOfThePagesNamesArePagesAndOnlyThoseBeyondAreRemoved)
{
    TTempDir dir;
    const std::string target = dir.File("bogen.png");
    for (const char* name : { "bogen-1.png", "bogen-2.png", "bogen-3.png", "bogen-03.png",
             "bogen.png", "anders-4.png" })
        WriteFileBytes(dir.File(name), "x");
    std::filesystem::create_symlink(dir.File("anders-4.png"), dir.File("bogen-4.png"));
    std::filesystem::create_directory(dir.File("bogen-5.png"));

    EXPECT_EQ(NumbersPresent(target), (std::set<int> { 1, 2, 3 }));
    RemovePngPagesBeyond(target, 1);
    EXPECT_EQ(NumbersPresent(target), (std::set<int> { 1 }));
    for (const char* stays :
        { "bogen-1.png", "bogen-03.png", "bogen.png", "anders-4.png", "bogen-5.png" })
        EXPECT_TRUE(std::filesystem::exists(dir.File(stays))) << stays;
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("bogen-4.png")));
}

// The sheet passes over every name spelled as a page, and, by status, another spelling of a
// page that was there at the look-up and a link to it; a page made after the look-up is told
// by its name alone.
TEST(PngPageSetTest, TheOwnPagesAreToldByNameAndByTheStatusOfTheLastLookUp)
{
    TTempDir dir;
    const std::string target = dir.File("bogen.png");
    WriteFileBytes(dir.File("bogen-1.png"), "1");
    WriteFileBytes(dir.File("bild.png"), "b");
    std::filesystem::create_symlink(dir.File("bogen-1.png"), dir.File("verweis.png"));
    TPngOwnPages own(target);

    EXPECT_TRUE(own.IsPageName(dir.File("bogen-1.png")));
    EXPECT_TRUE(own.IsPageName(dir.File("bogen-9.png")));
    EXPECT_FALSE(own.IsPageName(dir.File("bild.png")));
    EXPECT_FALSE(own.IsPageName(dir.Path() + "/./bogen-1.png"));

    const auto status = [](const std::string& Path) { return *FileStatus(Path); };
    EXPECT_FALSE(own.IsPage(status(dir.File("bogen-1.png")))) << "before the look-up";
    own.LookUp();
    EXPECT_TRUE(own.IsPage(status(dir.Path() + "/./bogen-1.png")));
    EXPECT_TRUE(own.IsPage(status(dir.File("verweis.png"))));
    EXPECT_FALSE(own.IsPage(status(dir.File("bild.png"))));

    WriteFileBytes(dir.File("bogen-2.png"), "2");
    EXPECT_FALSE(own.IsPage(status(dir.File("bogen-2.png"))));
    own.LookUp();
    EXPECT_TRUE(own.IsPage(status(dir.File("bogen-2.png"))));
}

// The lock is the first page held open: another open of it for writing is refused until the
// lock is released, and a release of nothing held is no failure.
TEST(PngPageSetTest, TheFirstPageHeldOpenLocksTheSetUntilItIsReleased)
{
    TTempDir dir;
    const std::string first = dir.File("bogen-1.png");
    auto page = std::make_unique<TPlatformFile>();
    ASSERT_TRUE(page->CreateOutput(first)) << page->ErrorString();
    TPngSetLock lock;
    lock.Hold(std::move(page));
    EXPECT_TRUE(lock.Held());

    TPlatformFile second;
    EXPECT_FALSE(second.CreateOutput(first));

    std::string reason;
    EXPECT_TRUE(lock.Release(reason)) << reason;
    EXPECT_FALSE(lock.Held());
    EXPECT_TRUE(lock.Release(reason));
    TPlatformFile third;
    EXPECT_TRUE(third.CreateOutput(first)) << third.ErrorString();
}

} // namespace
