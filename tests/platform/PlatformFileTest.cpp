// The file handle's opening rules and IsSameFile on real files.
#include "platform/PlatformFile.h"

#include "testutil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testutil::ReadFileBytes;
using testutil::TTempDir;
using testutil::WriteFileBytes;

// Identity counts here, not spelling or content: the same path, a detour through a folder, a
// symbolic link and a hard link all reach one file, while a.ps and b.ps hold equal bytes and still
// differ. A missing file is the same as nothing, not even itself.
TEST(PlatformFileTest, IsSameFile)
{
    TTempDir dir;
    WriteFileBytes(dir.File("a.ps"), "same bytes");
    WriteFileBytes(dir.File("b.ps"), "same bytes");
    fs::create_symlink(dir.File("a.ps"), dir.File("link.ps"));
    fs::create_hard_link(dir.File("a.ps"), dir.File("hard.ps"));
    // The folder has to exist, since the system walks a path step by step: without it sub/../a.ps
    // would not be found.
    fs::create_directory(dir.File("sub"));

    struct TCase
    {
        std::string A;
        std::string B;
        bool Same;
    };
    const TCase cases[] = {
        { dir.File("a.ps"), dir.File("a.ps"), true },
        { dir.File("a.ps"), dir.File("sub/../a.ps"), true },
        { dir.File("a.ps"), dir.File("link.ps"), true },
        { dir.File("hard.ps"), dir.File("a.ps"), true },
        { dir.File("a.ps"), dir.File("b.ps"), false },
        { dir.File("a.ps"), dir.File("missing.ps"), false },
        { dir.File("missing.ps"), dir.File("missing.ps"), false },
    };
    for (const auto& row : cases)
        EXPECT_EQ(IsSameFile(row.A, row.B), row.Same) << row.A << " / " << row.B;
}

// While one handle holds the exclusive lock, Create on the same path fails at once for the second
// handle and leaves it closed; after the first closes, the same call succeeds and empties the
// file.
TEST(PlatformFileTest, CreateWaitsForTheLockBeforeEmptying)
{
    TTempDir dir;
    const std::string path = dir.File("out.ps");
    WriteFileBytes(path, "held by the first job");
    TPlatformFile first;
    ASSERT_TRUE(first.Open(path, TFileAccess::ReadWrite, TFileShare::Exclusive))
        << first.ErrorString();
    TPlatformFile second;
    EXPECT_FALSE(second.Create(path, TFileShare::Exclusive));
    EXPECT_THAT(second.ErrorString(), HasSubstr("anderen Prozess"));
    EXPECT_FALSE(second.IsOpen());
    // The bytes outlive the refused Create. Truncating as part of the open would already have lost
    // them before the lock was tried.
    EXPECT_EQ(ReadFileBytes(path), "held by the first job");
    // Deny-none takes no lock, so it gets in (and may empty the file: that is what it asked).
    TPlatformFile reader;
    EXPECT_TRUE(reader.Open(path, TFileAccess::Read, TFileShare::DenyNone));
    EXPECT_TRUE(first.Close());
    // The reader is still open here but holds no lock, so closing the first handle is enough.
    EXPECT_TRUE(second.Create(path, TFileShare::Exclusive)) << second.ErrorString();
    EXPECT_EQ(ReadFileBytes(path), "");
}

TEST(PlatformFileTest, OpeningRules)
{
    TTempDir dir;
    const std::string null = testutil::MakeCharDevice(dir, "null", testutil::NullDevice);
    const std::string full = testutil::MakeCharDevice(dir, "full", testutil::FullDevice);
    if (null.empty() || full.empty())
        GTEST_SKIP() << "no device node can be made here (mknod)";
    TPlatformFile file;
    // A directory is no file, for reading or for creating.
    EXPECT_FALSE(file.Open(dir.Path(), TFileAccess::Read, TFileShare::DenyNone));
    EXPECT_FALSE(file.ErrorString().empty());
    EXPECT_FALSE(file.Create(dir.Path(), TFileShare::Exclusive));
    // A device is opened as it is, never truncated or replaced.
    EXPECT_TRUE(file.Create(null, TFileShare::DenyNone)) << file.ErrorString();
    EXPECT_TRUE(file.Write("x", 1));
    EXPECT_TRUE(file.Close());
    // OpenDevice makes nothing new: a missing lp0 fails and no ordinary file appears in its place.
    // The message compared below comes from this call.
    EXPECT_FALSE(file.OpenDevice(dir.File("lp0")));
    EXPECT_FALSE(fs::exists(dir.File("lp0")));
    // The reasons users meet most are given in German.
    EXPECT_EQ(file.ErrorString(), "Die Datei oder der Ordner wurde nicht gefunden.");
    // The node is no folder, so a name below it fails while the path is being walked.
    EXPECT_FALSE(file.Create(full + "/x", TFileShare::Exclusive));
    EXPECT_EQ(file.ErrorString(), "Ein Teil des Pfads ist kein Ordner.");
    // Reading reports how much came; at the end, nothing.
    WriteFileBytes(dir.File("data"), "12345");
    ASSERT_TRUE(file.Open(dir.File("data"), TFileAccess::Read, TFileShare::DenyNone));
    char buffer[8];
    // Five bytes into a buffer of eight is a success with a short count. The end is a count of 0,
    // whereas a failure, as after Close below, is an empty optional.
    EXPECT_EQ(file.Read(buffer, sizeof buffer), std::optional<std::size_t>(5));
    EXPECT_EQ(file.Read(buffer, sizeof buffer), std::optional<std::size_t>(0));
    EXPECT_EQ(file.Size(), std::optional<std::int64_t>(5));
    EXPECT_FALSE(file.Write("x", 1)); // opened for reading only
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.Read(buffer, 1).has_value());
}

} // namespace
