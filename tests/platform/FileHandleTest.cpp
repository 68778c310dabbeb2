// The descriptor owner on real descriptors: moves hand the descriptor over, a descriptor is
// closed exactly once, and a failed close is reported.
#include "platform/FileHandle.h"

#include "testutil.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace {

using testutil::TTempDir;

bool IsOpenDescriptor(int Descriptor) { return ::fcntl(Descriptor, F_GETFD) != -1; }

int OpenFile(const TTempDir& Dir, const std::string& Name)
{
    const int descriptor =
        ::open(Dir.File(Name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
    EXPECT_GE(descriptor, 0) << Name;
    return descriptor;
}

TEST(FileHandleTest, AnEmptyOwnerHoldsNothing)
{
    TFileHandle empty;
    EXPECT_FALSE(empty.IsOpen());
    EXPECT_EQ(empty.Get(), -1);
    int error = 0;
    EXPECT_TRUE(empty.Close(error));
    EXPECT_EQ(error, 0);
    // A failed open (-1) makes an empty owner too.
    const TFileHandle failed(-1);
    EXPECT_FALSE(failed.IsOpen());
}

TEST(FileHandleTest, TheOwnerClosesWhenItGoes)
{
    TTempDir dir;
    int descriptor = -1;
    {
        const TFileHandle file(OpenFile(dir, "a"));
        descriptor = file.Get();
        ASSERT_TRUE(IsOpenDescriptor(descriptor));
    }
    EXPECT_FALSE(IsOpenDescriptor(descriptor));
}

TEST(FileHandleTest, AMoveHandsTheDescriptorOver)
{
    TTempDir dir;
    TFileHandle first(OpenFile(dir, "a"));
    const int descriptor = first.Get();

    TFileHandle second(std::move(first));
    // The moved-from state is what is tested here.
    EXPECT_FALSE(first.IsOpen()); // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(second.Get(), descriptor);
    EXPECT_TRUE(IsOpenDescriptor(descriptor));

    // A move assignment closes what the target held before.
    TFileHandle third(OpenFile(dir, "b"));
    const int replaced = third.Get();
    third = std::move(second);
    EXPECT_FALSE(second.IsOpen()); // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(third.Get(), descriptor);
    EXPECT_TRUE(IsOpenDescriptor(descriptor));
    EXPECT_FALSE(IsOpenDescriptor(replaced));
}

TEST(FileHandleTest, ADescriptorIsNeverClosedTwice)
{
    TTempDir dir;
    const int other = OpenFile(dir, "other");
    int number = -1;
    {
        TFileHandle file(OpenFile(dir, "a"));
        number = file.Get();
        int error = 0;
        EXPECT_TRUE(file.Close(error));
        EXPECT_FALSE(file.IsOpen());
        // Another file takes the number over, as the next open of any thread may.
        ASSERT_EQ(::dup2(other, number), number);
        // Neither a second close nor the destructor touches it.
        EXPECT_TRUE(file.Close(error));
        EXPECT_EQ(error, 0);
        file.Reset();
    }
    EXPECT_TRUE(IsOpenDescriptor(number));
    ::close(number);
    ::close(other);
}

TEST(FileHandleTest, AFailedCloseIsReportedAndLeavesTheOwnerEmpty)
{
    TTempDir dir;
    const int descriptor = OpenFile(dir, "a");
    TFileHandle file(descriptor);
    // Closed behind the owner's back: the owner's close is refused.
    ASSERT_EQ(::close(descriptor), 0);
    int error = 0;
    EXPECT_FALSE(file.Close(error));
    EXPECT_EQ(error, EBADF);
    EXPECT_FALSE(file.IsOpen());
    error = 0;
    EXPECT_TRUE(file.Close(error));
    EXPECT_EQ(error, 0);
}

TEST(FileHandleTest, ReleaseGivesTheDescriptorUpAndResetTakesANewOne)
{
    TTempDir dir;
    TFileHandle file(OpenFile(dir, "a"));
    const int first = file.Get();
    EXPECT_EQ(file.Release(), first);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_TRUE(IsOpenDescriptor(first));

    file.Reset(first);
    EXPECT_EQ(file.Get(), first);
    // The same descriptor again is kept, not closed.
    file.Reset(first);
    EXPECT_TRUE(IsOpenDescriptor(first));

    const int second = OpenFile(dir, "b");
    file.Reset(second);
    EXPECT_FALSE(IsOpenDescriptor(first));
    EXPECT_EQ(file.Get(), second);
    file.Reset();
    EXPECT_FALSE(IsOpenDescriptor(second));
}

TEST(FileHandleTest, AResetKeepsErrno)
{
    TTempDir dir;
    TFileHandle file(OpenFile(dir, "a"));
    ::close(file.Get()); // so that the owner's own close fails
    errno = ENOSPC;
    file.Reset();
    EXPECT_EQ(errno, ENOSPC);
}

TEST(FileHandleTest, APipeGoesToTwoOwners)
{
    TFileHandle readEnd;
    TFileHandle writeEnd;
    int error = 0;
    ASSERT_TRUE(TFileHandle::OpenPipe(readEnd, writeEnd, O_CLOEXEC | O_NONBLOCK, error)) << error;
    EXPECT_NE(::fcntl(readEnd.Get(), F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_NE(::fcntl(writeEnd.Get(), F_GETFL) & O_NONBLOCK, 0);
    ASSERT_EQ(::write(writeEnd.Get(), "abc", 3), 3);
    char got[4] = {};
    EXPECT_EQ(::read(readEnd.Get(), got, sizeof got), 3);
    EXPECT_STREQ(got, "abc");

    // A failure leaves both empty, and what they held is closed.
    const int oldRead = readEnd.Get();
    const int oldWrite = writeEnd.Get();
    EXPECT_FALSE(TFileHandle::OpenPipe(readEnd, writeEnd, -1, error));
    EXPECT_EQ(error, EINVAL);
    EXPECT_FALSE(readEnd.IsOpen());
    EXPECT_FALSE(writeEnd.IsOpen());
    EXPECT_FALSE(IsOpenDescriptor(oldRead));
    EXPECT_FALSE(IsOpenDescriptor(oldWrite));
}

} // namespace
