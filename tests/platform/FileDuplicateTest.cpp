// Keeping a file for later: a regular file's size and a descriptor of its own that outlives
// the one it was made from.
#include "platform/FileDuplicate.h"

#include "testutil.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

using testutil::TTempDir;
using testutil::WriteFileBytes;

TEST(FileDuplicateTest, OnlyARegularFileHasASize)
{
    TTempDir dir;
    WriteFileBytes(dir.File("photo.eps"), "%!PS-Adobe-3.0 EPSF-3.0\n");
    const TFileHandle file(::open(dir.File("photo.eps").c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(RegularFileSize(file.Get()), 24);

    TFileHandle readEnd;
    TFileHandle writeEnd;
    ASSERT_EQ(TFileHandle::OpenPipe(readEnd, writeEnd, O_CLOEXEC), 0);
    EXPECT_FALSE(RegularFileSize(readEnd.Get()).has_value());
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

    const TFileHandle kept = DuplicateFileHandle(file.Get());
    ASSERT_TRUE(kept.IsOpen());
    EXPECT_NE(kept.Get(), file.Get());
    EXPECT_NE(::fcntl(kept.Get(), F_GETFD) & FD_CLOEXEC, 0);
    ASSERT_EQ(file.Close(), 0);

    char bytes[4] = {};
    ASSERT_EQ(::pread(kept.Get(), bytes, sizeof bytes, 3), 4);
    EXPECT_EQ(std::string(bytes, sizeof bytes), "3456");
}

TEST(FileDuplicateTest, NoDescriptorGivesNoDuplicate)
{
    errno = 0;
    const TFileHandle none = DuplicateFileHandle(-1);
    EXPECT_FALSE(none.IsOpen());
    EXPECT_EQ(errno, EBADF);
}

} // namespace
