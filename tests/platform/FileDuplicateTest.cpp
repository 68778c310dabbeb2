// Keeping a file for later: a regular file's size and a descriptor of its own that outlives
// the one it was made from.
#include "platform/FileDuplicate.h"

#include "testutil.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <limits>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using testutil::TTempDir;
using testutil::WriteFileBytes;

TEST(FileDuplicateTest, OnlyARegularFileHasASize)
{
    TTempDir dir;
    // The text is 24 bytes long: 15 up to and including the space, 8 for EPSF-3.0 and 1 for the
    // newline.
    WriteFileBytes(dir.File("photo.eps"), "%!PS-Adobe-3.0 EPSF-3.0\n");
    const TFileHandle file(::open(dir.File("photo.eps").c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(RegularFileSize(file.Get()), 24);

    TFileHandle readEnd;
    TFileHandle writeEnd;
    int error = 0;
    ASSERT_TRUE(TFileHandle::OpenPipe(readEnd, writeEnd, O_CLOEXEC, error)) << error;
    EXPECT_FALSE(RegularFileSize(readEnd.Get()).has_value());
    // A folder has a size in stat as well; what rules it out is its type.
    const TFileHandle folder(::open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    EXPECT_FALSE(RegularFileSize(folder.Get()).has_value());
    EXPECT_FALSE(RegularFileSize(-1).has_value());
}

TEST(FileDuplicateTest, TheDuplicateOutlivesTheOriginal)
{
    TTempDir dir;
    WriteFileBytes(dir.File("photo.eps"), "0123456789");
    TFileHandle file(::open(dir.File("photo.eps").c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(file.IsOpen());

    int error = 0;
    const TFileHandle kept = DuplicateFileHandle(file.Get(), error);
    ASSERT_TRUE(kept.IsOpen());
    EXPECT_NE(kept.Get(), file.Get());
    // The close-on-exec flag belongs to the descriptor, not to the open file, and a plain dup
    // would clear it; the duplicate would then pass into programs started later.
    EXPECT_NE(::fcntl(kept.Get(), F_GETFD) & FD_CLOEXEC, 0);
    ASSERT_TRUE(file.Close(error)) << error;

    char bytes[4] = {};
    // pread takes its own offset: four bytes from offset 3 of 0123456789 are 3456, wherever the
    // file position stands.
    ASSERT_EQ(::pread(kept.Get(), bytes, sizeof bytes, 3), 4);
    EXPECT_EQ(std::string(bytes, sizeof bytes), "3456");
}

TEST(FileDuplicateTest, NoDescriptorGivesNoDuplicate)
{
    int error = 0;
    const TFileHandle none = DuplicateFileHandle(-1, error);
    EXPECT_FALSE(none.IsOpen());
    EXPECT_EQ(error, EBADF);
}

// The table's size (FDSize in /proc/self/status) and how many descriptors are open.
int DescriptorTableSize()
{
    const std::string status = testutil::ReadFileBytes("/proc/self/status");
    const std::size_t at = status.find("FDSize:");
    // 7 is the length of "FDSize:"; stoi skips the blank space after it.
    return at == std::string::npos ? -1 : std::stoi(status.substr(at + 7));
}

int OpenDescriptors()
{
    int count = 0;
    // The iterator holds a descriptor on the folder itself and counts it too. That is one too many
    // in each call, so two counts can still be compared.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

TEST(FileDuplicateTest, ReservingDescriptorsGrowsTheTableAndLeavesNothingOpen)
{
    const int open = OpenDescriptors();
    // This lies 1000 above the present table, so the table has to grow: 256 would give 1256.
    const int wanted = DescriptorTableSize() + 1000;
    rlimit limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    // Descriptor numbers stay below the soft limit, so a number equal to it is already out of
    // reach.
    if (limit.rlim_cur != RLIM_INFINITY && static_cast<rlim_t>(wanted) >= limit.rlim_cur)
        GTEST_SKIP() << "the limit of open files is below " << wanted;
    ReserveDescriptors(wanted);
    // A table of n places holds the numbers 0 to n - 1, so room for the number wanted takes more
    // than wanted places.
    EXPECT_GT(DescriptorTableSize(), wanted);
    EXPECT_EQ(OpenDescriptors(), open);
    // Beyond the limit nothing happens, and nothing fails.
    ReserveDescriptors(std::numeric_limits<int>::max());
    EXPECT_EQ(OpenDescriptors(), open);
}

} // namespace
