// The SIGPIPE guard: a write into a pipe that nobody reads fails with EPIPE and no signal
// reaches the process, and a SIGPIPE that was pending before stays pending.
#include "platform/NoPipeSignal.h"

#include "platform/FileHandle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace {

std::atomic<int> PipeSignalsSeen { 0 };

void CountPipeSignal(int) { ++PipeSignalsSeen; }

// Counts the SIGPIPEs delivered while it lives, instead of letting the first end the test.
class TCountPipeSignals
{
public:
    TCountPipeSignals()
    {
        PipeSignalsSeen = 0;
        struct sigaction counting
        {
        };
        counting.sa_handler = CountPipeSignal;
        sigemptyset(&counting.sa_mask);
        EXPECT_EQ(::sigaction(SIGPIPE, &counting, &FOld), 0);
    }
    ~TCountPipeSignals() { ::sigaction(SIGPIPE, &FOld, nullptr); }
    TCountPipeSignals(const TCountPipeSignals&) = delete;
    TCountPipeSignals& operator=(const TCountPipeSignals&) = delete;

private:
    struct sigaction FOld
    {
    };
};

bool PipeSignalPending()
{
    sigset_t pending;
    return ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
}

bool PipeSignalBlocked()
{
    sigset_t mask;
    return ::pthread_sigmask(SIG_SETMASK, nullptr, &mask) == 0 && sigismember(&mask, SIGPIPE) == 1;
}

// The write end of a pipe whose read end is closed.
TFileHandle BrokenPipe()
{
    TFileHandle readEnd;
    TFileHandle writeEnd;
    int error = 0;
    EXPECT_TRUE(TFileHandle::OpenPipe(readEnd, writeEnd, O_CLOEXEC, error)) << error;
    readEnd.Reset();
    return writeEnd;
}

TEST(NoPipeSignalTest, AWriteWithoutReaderFailsWithEpipeAndRaisesNothing)
{
    const TCountPipeSignals counter;
    ASSERT_FALSE(PipeSignalBlocked());
    const TFileHandle pipe = BrokenPipe();
    ssize_t written = 0;
    {
        const TNoPipeSignal noSignal;
        EXPECT_TRUE(PipeSignalBlocked());
        written = ::write(pipe.Get(), "x", 1);
    }
    // errno outlives the guard, so the caller can still report it.
    EXPECT_EQ(errno, EPIPE);
    EXPECT_EQ(written, -1);
    EXPECT_FALSE(PipeSignalBlocked());
    EXPECT_FALSE(PipeSignalPending());
    EXPECT_EQ(PipeSignalsSeen, 0);
}

TEST(NoPipeSignalTest, ASignalPendingBeforeStaysPending)
{
    const TCountPipeSignals counter;
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t old;
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &pipeSignal, &old), 0);
    ASSERT_EQ(::pthread_kill(::pthread_self(), SIGPIPE), 0);
    ASSERT_TRUE(PipeSignalPending());

    const TFileHandle pipe = BrokenPipe();
    {
        const TNoPipeSignal noSignal;
        EXPECT_EQ(::write(pipe.Get(), "x", 1), -1);
        EXPECT_EQ(errno, EPIPE);
    }
    EXPECT_TRUE(PipeSignalBlocked());
    EXPECT_TRUE(PipeSignalPending());

    // Taken off here, so that it does not reach the next test.
    const timespec now {};
    EXPECT_EQ(::sigtimedwait(&pipeSignal, nullptr, &now), SIGPIPE);
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    EXPECT_EQ(PipeSignalsSeen, 0);
}

TEST(NoPipeSignalTest, AnInactiveGuardLeavesTheMaskAlone)
{
    ASSERT_FALSE(PipeSignalBlocked());
    const TNoPipeSignal inactive(false);
    EXPECT_FALSE(PipeSignalBlocked());
}

} // namespace
