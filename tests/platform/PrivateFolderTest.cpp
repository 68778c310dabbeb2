// The private folder in a temporary folder of the test's own: made new, only ours to enter,
// and gone with everything in it.
#include "platform/PrivateFolder.h"

#include "testutil.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;
using testutil::TTempDir;
using testutil::WriteFileBytes;

// Points TMPDIR at Folder for one test and puts the old value back afterwards.
class TTemporaryBase
{
public:
    explicit TTemporaryBase(const std::string& Folder)
    {
        if (const char* old = std::getenv("TMPDIR"))
            FOld = old;
        ::setenv("TMPDIR", Folder.c_str(), 1);
    }
    ~TTemporaryBase()
    {
        if (FOld)
            ::setenv("TMPDIR", FOld->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }

private:
    std::optional<std::string> FOld;
};

TEST(PrivateFolderTest, ItIsNewEmptyAndOnlyOurs)
{
    TTempDir base;
    const TTemporaryBase tmpdir(base.Path());
    TPrivateFolder folder;
    EXPECT_TRUE(folder.Path().empty());
    ASSERT_TRUE(folder.Make("mosaikor-gs")) << folder.ErrorCode();
    const fs::path made = folder.Path();
    EXPECT_EQ(made.parent_path(), fs::path(base.Path()));
    EXPECT_EQ(made.filename().string().rfind("mosaikor-gs-", 0), 0u);
    EXPECT_EQ(made.filename().string().size(), std::string("mosaikor-gs-XXXXXX").size());
    EXPECT_TRUE(fs::is_empty(made));
    EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all);

    // A second one never has the first one's name.
    TPrivateFolder other;
    ASSERT_TRUE(other.Make("mosaikor-gs")) << other.ErrorCode();
    EXPECT_NE(other.Path(), folder.Path());
}

TEST(PrivateFolderTest, ItGoesWithEverythingInIt)
{
    TTempDir base;
    const TTemporaryBase tmpdir(base.Path());
    std::string first;
    {
        TPrivateFolder folder;
        ASSERT_TRUE(folder.Make("mosaikor-kind")) << folder.ErrorCode();
        first = folder.Path();
        fs::create_directory(first + "/sub");
        WriteFileBytes(first + "/sub/part.ps", "%!PS\n");
        // Making another removes the one held before.
        ASSERT_TRUE(folder.Make("mosaikor-kind")) << folder.ErrorCode();
        EXPECT_FALSE(fs::exists(first));
        first = folder.Path();
        WriteFileBytes(first + "/part.pdf", "%PDF-1.4\n");
    }
    EXPECT_FALSE(fs::exists(first));
    EXPECT_TRUE(fs::is_empty(base.Path()));

    TPrivateFolder folder;
    ASSERT_TRUE(folder.Make("mosaikor-gs")) << folder.ErrorCode();
    const std::string path = folder.Path();
    folder.Remove();
    EXPECT_TRUE(folder.Path().empty());
    EXPECT_FALSE(fs::exists(path));
    folder.Remove(); // nothing held: nothing done
}

TEST(PrivateFolderTest, AMissingBaseIsTheSystemsReason)
{
    TTempDir base;
    const TTemporaryBase tmpdir(base.File("missing"));
    TPrivateFolder folder;
    EXPECT_FALSE(folder.Make("mosaikor-gs"));
    EXPECT_EQ(folder.ErrorCode(), ENOENT);
    EXPECT_TRUE(folder.Path().empty());
}

} // namespace
