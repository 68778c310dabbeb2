// The spool on real files: what goes in reads back, a range of a file comes in whole or tells
// whether the file or the spool failed, and cutting free what was read keeps the rest.
#include "platform/SpoolFile.h"

#include "testutil.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using testutil::ReadFileBytes;
using testutil::TTempDir;
using testutil::WriteFileBytes;

// Bytes that differ from block to block, so a range read from the wrong place shows.
std::string Pattern(std::size_t Size)
{
    std::string bytes(Size, '\0');
    for (std::size_t i = 0; i < Size; ++i)
        bytes[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
    return bytes;
}

// 0 when Call succeeds, else the error number it hands out (-1 for a failure without one,
// -2 for a success that names one).
template <class TCall> int ErrorOf(TCall&& Call)
{
    int error = 0;
    if (Call(error))
        return error == 0 ? 0 : -2;
    return error != 0 ? error : -1;
}

std::string ReadBack(const TSpoolFile& Spool, std::int64_t Offset, std::size_t Count)
{
    std::string bytes(Count, '\0');
    int error = 0;
    const auto got = Spool.ReadAt(bytes.data(), Count, Offset, error);
    EXPECT_TRUE(got.has_value()) << error;
    bytes.resize(got.value_or(0));
    return bytes;
}

TSpoolFile MakeSpool(const TTempDir& Dir)
{
    TSpoolFile spool;
    EXPECT_EQ(ErrorOf([&](int& e) { return spool.Create(Dir.File("spool.ps"), e); }), 0);
    return spool;
}

TEST(SpoolFileTest, WhatIsAppendedReadsBack)
{
    TTempDir dir;
    TSpoolFile spool = MakeSpool(dir);
    ASSERT_TRUE(spool.IsOpen());
    EXPECT_EQ(spool.End(), 0);
    EXPECT_EQ(ErrorOf([&](int& e) { return spool.Append("%!PS\n", 5, e); }), 0);
    EXPECT_EQ(ErrorOf([&](int& e) { return spool.Append("showpage\n", 9, e); }), 0);
    EXPECT_EQ(spool.End(), 14);
    EXPECT_EQ(ReadBack(spool, 0, 14), "%!PS\nshowpage\n");
    // Fewer only at the end, and nothing beyond it.
    EXPECT_EQ(ReadBack(spool, 5, 100), "showpage\n");
    EXPECT_EQ(ReadBack(spool, 14, 10), "");
    EXPECT_EQ(ReadFileBytes(dir.File("spool.ps")), "%!PS\nshowpage\n");
}

TEST(SpoolFileTest, ItIsNewAndOnlyOursToRead)
{
    TTempDir dir;
    WriteFileBytes(dir.File("there.ps"), "someone else's");
    TSpoolFile spool;
    // An existing file is never taken over, not even a link to one.
    EXPECT_EQ(ErrorOf([&](int& e) { return spool.Create(dir.File("there.ps"), e); }), EEXIST);
    EXPECT_FALSE(spool.IsOpen());
    EXPECT_EQ(ReadFileBytes(dir.File("there.ps")), "someone else's");
    EXPECT_EQ(
        ErrorOf([&](int& e) { return spool.Create(dir.File("missing/spool.ps"), e); }), ENOENT);

    ASSERT_EQ(ErrorOf([&](int& e) { return spool.Create(dir.File("spool.ps"), e); }), 0);
    struct stat status
    {
    };
    ASSERT_EQ(::stat(dir.File("spool.ps").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_NE(::fcntl(spool.Get(), F_GETFD) & FD_CLOEXEC, 0);
    spool.Close();
    EXPECT_FALSE(spool.IsOpen());
    EXPECT_EQ(spool.End(), 0);
}

TEST(SpoolFileTest, ARangeOfAFileComesInWhole)
{
    TTempDir dir;
    const std::string source = Pattern(300000);
    WriteFileBytes(dir.File("photo.eps"), source);
    const TFileHandle file(::open(dir.File("photo.eps").c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(file.IsOpen());
    ASSERT_EQ(::lseek(file.Get(), 17, SEEK_SET), 17);

    TSpoolFile spool = MakeSpool(dir);
    ASSERT_EQ(ErrorOf([&](int& e) { return spool.Append("head\n", 5, e); }), 0);
    char scratch[4096];
    int error = -1;
    EXPECT_EQ(spool.AppendRange(file.Get(), 1000, 250000, scratch, sizeof scratch, error),
        TCopyOutcome::Done);
    EXPECT_EQ(spool.End(), 5 + 250000);
    EXPECT_EQ(ReadBack(spool, 0, 5), "head\n");
    EXPECT_EQ(ReadBack(spool, 5, 250000), source.substr(1000, 250000));
    // The source's own position stays where it was.
    EXPECT_EQ(::lseek(file.Get(), 0, SEEK_CUR), 17);
    // An empty range adds nothing.
    EXPECT_EQ(
        spool.AppendRange(file.Get(), 0, 0, scratch, sizeof scratch, error), TCopyOutcome::Done);
    EXPECT_EQ(spool.End(), 5 + 250000);
}

TEST(SpoolFileTest, WhatTheKernelCannotCopyIsRead)
{
    // A device is nothing copy_file_range copies from: the bytes come by reading.
    TTempDir dir;
    const std::string zero = testutil::MakeCharDevice(dir, "zero", testutil::ZeroDevice);
    if (zero.empty())
        GTEST_SKIP() << "no device node can be made here (mknod)";
    const TFileHandle device(::open(zero.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(device.IsOpen());
    TSpoolFile spool = MakeSpool(dir);
    char scratch[1000];
    int error = -1;
    EXPECT_EQ(spool.AppendRange(device.Get(), 0, 10000, scratch, sizeof scratch, error),
        TCopyOutcome::Done);
    EXPECT_EQ(spool.End(), 10000);
    EXPECT_EQ(ReadBack(spool, 0, 10000), std::string(10000, '\0'));
}

TEST(SpoolFileTest, AShorterSourceIsTheSourcesFailure)
{
    TTempDir dir;
    const std::string source = Pattern(100);
    WriteFileBytes(dir.File("short.eps"), source);
    const TFileHandle file(::open(dir.File("short.eps").c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(file.IsOpen());
    TSpoolFile spool = MakeSpool(dir);
    char scratch[64];
    int error = -1;
    EXPECT_EQ(spool.AppendRange(file.Get(), 40, 100, scratch, sizeof scratch, error),
        TCopyOutcome::SourceEnded);
    EXPECT_EQ(error, 0);
    // What the file had is in, counted.
    EXPECT_EQ(spool.End(), 60);
    EXPECT_EQ(ReadBack(spool, 0, 60), source.substr(40));
}

TEST(SpoolFileTest, AFailedReadIsTheSourcesFailure)
{
    TTempDir dir;
    WriteFileBytes(dir.File("photo.eps"), Pattern(1000));
    // A descriptor that may only write: every read of it fails.
    const TFileHandle file(::open(dir.File("photo.eps").c_str(), O_WRONLY | O_CLOEXEC));
    ASSERT_TRUE(file.IsOpen());
    TSpoolFile spool = MakeSpool(dir);
    char scratch[64];
    int error = 0;
    EXPECT_EQ(spool.AppendRange(file.Get(), 0, 1000, scratch, sizeof scratch, error),
        TCopyOutcome::ReadFailed);
    EXPECT_EQ(error, EBADF);
    EXPECT_EQ(spool.End(), 0);
}

TEST(SpoolFileTest, AFailedWriteIsTheSpoolsFailure)
{
    TTempDir dir;
    WriteFileBytes(dir.File("photo.eps"), Pattern(1000));
    WriteFileBytes(dir.File("spool.ps"), "");
    const TFileHandle file(::open(dir.File("photo.eps").c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(file.IsOpen());
    // A spool that may only be read refuses every write.
    TSpoolFile spool(TFileHandle(::open(dir.File("spool.ps").c_str(), O_RDONLY | O_CLOEXEC)));
    ASSERT_TRUE(spool.IsOpen());
    EXPECT_EQ(ErrorOf([&](int& e) { return spool.Append("x", 1, e); }), EBADF);
    char scratch[64];
    int error = 0;
    EXPECT_EQ(spool.AppendRange(file.Get(), 0, 1000, scratch, sizeof scratch, error),
        TCopyOutcome::WriteFailed);
    EXPECT_EQ(error, EBADF);
    EXPECT_EQ(spool.End(), 0);
}

TEST(SpoolFileTest, AFullDeviceIsTheSpoolsFailure)
{
    TTempDir dir;
    const std::string full = testutil::MakeCharDevice(dir, "full", testutil::FullDevice);
    if (full.empty())
        GTEST_SKIP() << "no device node can be made here (mknod)";
    WriteFileBytes(dir.File("photo.eps"), Pattern(1000));
    const TFileHandle file(::open(dir.File("photo.eps").c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(file.IsOpen());
    TSpoolFile spool(TFileHandle(::open(full.c_str(), O_RDWR | O_CLOEXEC)));
    ASSERT_TRUE(spool.IsOpen());
    EXPECT_EQ(ErrorOf([&](int& e) { return spool.Append("%!PS\n", 5, e); }), ENOSPC);
    // The file reads well; the spool takes nothing of it.
    char scratch[64];
    int error = 0;
    EXPECT_EQ(spool.AppendRange(file.Get(), 0, 1000, scratch, sizeof scratch, error),
        TCopyOutcome::WriteFailed);
    EXPECT_EQ(error, ENOSPC);
    EXPECT_EQ(spool.End(), 0);
}

TEST(SpoolFileTest, CuttingFreeWhatWasReadKeepsTheRest)
{
    TTempDir dir;
    const std::string bytes = Pattern(1 << 20);
    TSpoolFile spool = MakeSpool(dir);
    ASSERT_EQ(ErrorOf([&](int& e) { return spool.Append(bytes.data(), bytes.size(), e); }), 0);
    const std::int64_t cut = 3 * 65536 + 123;
    const int error = ErrorOf([&](int& e) { return spool.DropBefore(cut, e); });
    if (error == EOPNOTSUPP)
        GTEST_SKIP() << "the file system here punches no holes";
    EXPECT_EQ(error, 0);
    EXPECT_EQ(spool.Dropped(), cut);
    // The bytes after the cut read as they were, and the file keeps its size.
    EXPECT_EQ(ReadBack(spool, cut, bytes.size()), bytes.substr(static_cast<std::size_t>(cut)));
    struct stat status
    {
    };
    ASSERT_EQ(::fstat(spool.Get(), &status), 0);
    EXPECT_EQ(status.st_size, static_cast<off_t>(bytes.size()));
    // What was cut out reads as nothing but zeros.
    EXPECT_EQ(ReadBack(spool, 0, 65536), std::string(65536, '\0'));
    // Cutting again up to the same place, or before it, cuts nothing more.
    EXPECT_EQ(ErrorOf([&](int& e) { return spool.DropBefore(cut, e); }), 0);
    EXPECT_EQ(ErrorOf([&](int& e) { return spool.DropBefore(100, e); }), 0);
    EXPECT_EQ(spool.Dropped(), cut);
    // The writer goes on after the cut as before.
    ASSERT_EQ(ErrorOf([&](int& e) { return spool.Append("end\n", 4, e); }), 0);
    EXPECT_EQ(ReadBack(spool, static_cast<std::int64_t>(bytes.size()), 10), "end\n");
}

} // namespace
