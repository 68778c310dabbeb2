// The cache of rendered pieces: keys that change with the file, the size bound that lets the
// pieces used longest ago go first, and pieces that are moved in whole.
#include "job/pieces/drawings/RenderCache.h"
#include "platform/FileStamp.h"
#include "testutil.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace {

namespace fs = std::filesystem;
using testutil::TTempDir;

std::string StorePiece(TRenderCache& Cache, const std::string& Key, std::size_t Size,
    const std::set<std::string>& Keep = {})
{
    const std::string file = Cache.NewPieceFile();
    EXPECT_FALSE(file.empty());
    testutil::WriteFileBytes(file, std::string(Size, 'x'));
    return Cache.Store(file, Key, Keep).value_or("");
}

// Makes a piece look used Seconds ago.
void Age(const std::string& Path, int Seconds)
{
    fs::last_write_time(Path, fs::file_time_type::clock::now() - std::chrono::seconds(Seconds));
}

// What a key is made of: the file's path and stamp, the page and the variant of rendering.
struct TKeyParts
{
    std::string Path;
    TFileStamp Stamp;
    int Page = 1;
    std::string Variant = "pdf cell=170";

    std::string Key() const { return TRenderCache::Key(Path, Stamp, Page, Variant); }
};

// A part of the key and a change of it; the change may need a real file of another kind, and
// gives a reason when this machine cannot make one.
struct TKeyChange
{
    const char* Field;
    std::function<std::optional<std::string>(TKeyParts&, const TTempDir&)> Change;
};

void PrintTo(const TKeyChange& Change, std::ostream* Out) { *Out << Change.Field; }

// The file's time of change, to the nanosecond, given to another file.
void CopyModifiedTime(const std::string& From, const std::string& To)
{
    fs::last_write_time(To, fs::last_write_time(From));
}

const TKeyChange KeyChanges[] = {
    { "path",
        [](TKeyParts& Parts, const TTempDir&) -> std::optional<std::string> {
            Parts.Path += "x";
            return std::nullopt;
        } },
    { "page",
        [](TKeyParts& Parts, const TTempDir&) -> std::optional<std::string> {
            Parts.Page = 2;
            return std::nullopt;
        } },
    { "variant",
        [](TKeyParts& Parts, const TTempDir&) -> std::optional<std::string> {
            Parts.Variant = "pdf cell=100";
            return std::nullopt;
        } },
    { "size",
        [](TKeyParts& Parts, const TTempDir&) -> std::optional<std::string> {
            ++Parts.Stamp.Size;
            return std::nullopt;
        } },
    { "seconds",
        [](TKeyParts& Parts, const TTempDir&) -> std::optional<std::string> {
            ++Parts.Stamp.ModifiedSeconds;
            return std::nullopt;
        } },
    { "nanoseconds", // changed within the same second
        [](TKeyParts& Parts, const TTempDir&) -> std::optional<std::string> {
            Parts.Stamp.ModifiedNanoseconds = (Parts.Stamp.ModifiedNanoseconds + 1) % 1000000000;
            return std::nullopt;
        } },
    // A file written anew under its name (a copy renamed over it, as editors save) keeps its
    // path, size and time of change; only its inode tells it apart.
    { "inode",
        [](TKeyParts& Parts, const TTempDir& Dir) -> std::optional<std::string> {
            const std::string copy = Dir.File("neu.pdf");
            fs::copy_file(Parts.Path, copy);
            CopyModifiedTime(Parts.Path, copy);
            fs::rename(copy, Parts.Path);
            const std::optional<TFileStamp> renewed = FileStampOf(Parts.Path);
            EXPECT_TRUE(renewed.has_value());
            if (!renewed)
                return std::nullopt;
            EXPECT_EQ(renewed->Size, Parts.Stamp.Size);
            EXPECT_EQ(renewed->ModifiedSeconds, Parts.Stamp.ModifiedSeconds);
            EXPECT_EQ(renewed->ModifiedNanoseconds, Parts.Stamp.ModifiedNanoseconds);
            EXPECT_EQ(renewed->Device, Parts.Stamp.Device);
            EXPECT_NE(renewed->Inode, Parts.Stamp.Inode);
            Parts.Stamp = *renewed;
            return std::nullopt;
        } },
    // The same file on another file system (a mount taken over by another disk): the device
    // of a real file in memory (/dev/shm), everything else as it was.
    { "device",
        [](TKeyParts& Parts, const TTempDir&) -> std::optional<std::string> {
            const QTemporaryDir memory(QStringLiteral("/dev/shm/RenderCacheTest-XXXXXX"));
            if (!memory.isValid())
                return "no temporary folder in /dev/shm";
            const std::string copy = memory.path().toStdString() + "/b.pdf";
            fs::copy_file(Parts.Path, copy);
            const std::optional<TFileStamp> there = FileStampOf(copy);
            if (!there || there->Device == Parts.Stamp.Device)
                return "/dev/shm is on the file system of the temporary folder";
            Parts.Stamp.Device = there->Device;
            return std::nullopt;
        } },
};

class RenderCacheKeyTest : public testing::TestWithParam<TKeyChange>
{
};

// Every part of the file's version, the page and the variant make their own key: a change of
// any one renders anew.
TEST_P(RenderCacheKeyTest, ChangesWithThePart)
{
    TTempDir dir;
    const std::string file = dir.File("b.pdf");
    testutil::WriteFileBytes(file, "%PDF-1.4\n");
    const std::optional<TFileStamp> stamp = FileStampOf(file);
    ASSERT_TRUE(stamp.has_value());
    TKeyParts parts { file, *stamp };
    const std::string key = parts.Key();
    EXPECT_EQ(key, parts.Key());
    if (const std::optional<std::string> skip = GetParam().Change(parts, dir))
        GTEST_SKIP() << *skip;
    EXPECT_NE(parts.Key(), key);
}

INSTANTIATE_TEST_SUITE_P(EveryPart, RenderCacheKeyTest, testing::ValuesIn(KeyChanges),
    [](const testing::TestParamInfo<TKeyChange>& Info) { return std::string(Info.param.Field); });

// The fields are kept apart: a path ending in a digit does not run into the size.
TEST(RenderCacheTest, KeyFieldsDoNotRunIntoEachOther)
{
    TFileStamp stamp;
    stamp.Size = 100;
    TFileStamp shorter = stamp;
    shorter.Size = 0;
    EXPECT_NE(
        TRenderCache::Key("/a/b1", shorter, 1, "x"), TRenderCache::Key("/a/b", stamp, 1, "x"));
}

TEST(RenderCacheTest, StoredPieceIsFoundAndNewFilesAreNotPieces)
{
    TTempDir dir;
    TRenderCache cache(dir.File("cache"), 1 << 20);
    ASSERT_TRUE(cache.Usable());
    EXPECT_FALSE(cache.Find("k1").has_value());
    const std::string file = cache.NewPieceFile();
    testutil::WriteFileBytes(file, "%!PS-Adobe-3.0 EPSF-3.0\n");
    // Half made, it is not found under any key.
    EXPECT_FALSE(cache.Find("k1").has_value());
    const std::optional<std::string> stored = cache.Store(file, "k1");
    ASSERT_TRUE(stored.has_value());
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(cache.Find("k1"), stored);
    EXPECT_EQ(testutil::ReadFileBytes(*stored), "%!PS-Adobe-3.0 EPSF-3.0\n");
    // Only the user may look into the folder: the pieces show what the files hold.
    EXPECT_EQ(fs::status(cache.Folder()).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST(RenderCacheTest, TheBoundLetsThePiecesUsedLongestAgoGo)
{
    TTempDir dir;
    TRenderCache cache(dir.File("cache"), 350);
    const std::string a = StorePiece(cache, "a", 100);
    const std::string b = StorePiece(cache, "b", 100);
    const std::string c = StorePiece(cache, "c", 100);
    Age(a, 300);
    Age(b, 200);
    Age(c, 100);
    // Found again: used now, so it is the youngest.
    ASSERT_TRUE(cache.Find("a").has_value());
    // 400 bytes: one must go, the one used longest ago (b).
    StorePiece(cache, "d", 100);
    EXPECT_TRUE(fs::exists(a));
    EXPECT_FALSE(fs::exists(b));
    EXPECT_TRUE(fs::exists(c));
    // A piece the sheet still needs stays, however old.
    Age(c, 1000);
    StorePiece(cache, "e", 100, { "c" });
    EXPECT_TRUE(fs::exists(c));
    EXPECT_FALSE(fs::exists(a) && fs::exists(cache.PiecePath("d")));
    // Files that are not pieces are not the cache's to remove.
    testutil::WriteFileBytes(dir.File("cache/fremd.txt"), std::string(1000, 'y'));
    StorePiece(cache, "f", 100);
    EXPECT_TRUE(fs::exists(dir.File("cache/fremd.txt")));
}

TEST(RenderCacheTest, PiecesLeftHalfMadeGoAfterADay)
{
    TTempDir dir;
    TRenderCache cache(dir.File("cache"), 1 << 20);
    const std::string old = cache.NewPieceFile();
    const std::string recent = cache.NewPieceFile();
    Age(old, 2 * 24 * 3600);
    Age(recent, 600); // another job may still be writing it
    cache.Trim();
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::exists(recent));
}

TEST(RenderCacheTest, FollowsXdgCacheHome)
{
    TTempDir dir;
    qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(dir.Path()));
    const TRenderCache cache;
    EXPECT_EQ(cache.Folder(), dir.File("mosaikor"));
    EXPECT_TRUE(fs::is_directory(dir.File("mosaikor")));
}

} // namespace
