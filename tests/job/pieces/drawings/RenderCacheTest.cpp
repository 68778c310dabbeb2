// The cache of rendered pieces: keys that change with the file, the size bound that lets the
// pieces used longest ago go first, and pieces that are moved in whole.
#include "job/pieces/drawings/RenderCache.h"
#include "platform/FileStamp.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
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

TEST(RenderCacheTest, KeyChangesWithEveryPartOfTheFilesVersion)
{
    TFileStamp stamp;
    stamp.Size = 100;
    stamp.ModifiedSeconds = 1700000000;
    stamp.ModifiedNanoseconds = 5;
    const std::string key = TRenderCache::Key("/a/b.pdf", stamp, 1, "pdf cell=170");
    EXPECT_EQ(key, TRenderCache::Key("/a/b.pdf", stamp, 1, "pdf cell=170"));
    EXPECT_NE(key, TRenderCache::Key("/a/c.pdf", stamp, 1, "pdf cell=170"));
    EXPECT_NE(key, TRenderCache::Key("/a/b.pdf", stamp, 2, "pdf cell=170"));
    EXPECT_NE(key, TRenderCache::Key("/a/b.pdf", stamp, 1, "pdf cell=100"));
    TFileStamp other = stamp;
    other.Size = 101;
    EXPECT_NE(key, TRenderCache::Key("/a/b.pdf", other, 1, "pdf cell=170"));
    other = stamp;
    other.ModifiedNanoseconds = 6; // changed within the same second
    EXPECT_NE(key, TRenderCache::Key("/a/b.pdf", other, 1, "pdf cell=170"));
    // The fields are kept apart: a path ending in a digit does not run into the size.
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
