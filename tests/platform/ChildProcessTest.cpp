#include "platform/ChildProcess.h"

#include "testutil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(ChildProcessTest, WhatGoesInComesOutAndTheExitStatusIsKept)
{
    std::string output;
    TChildProcess child;
    ASSERT_TRUE(child.Start("sh", { "-c", "cat; echo fertig >&2; exit 7" },
        [&output](const char* Data, std::size_t Size) {
            output.append(Data, Size);
            return true;
        },
        {}))
        << child.ErrorString();
    // More than the pipe holds (we make it 1 MiB), so that both sides have to wait for each
    // other, and the pipe is refilled many times.
    std::string input;
    for (int i = 0; input.size() < 3 * 1024 * 1024; ++i)
        input += "Zeile " + std::to_string(i) + "\n";
    ASSERT_EQ(child.Write(input.data(), input.size()), TChildProcess::TWaitResult::Done)
        << child.ErrorString();
    ASSERT_EQ(child.Finish(), TChildProcess::TWaitResult::Done) << child.ErrorString();
    EXPECT_EQ(output, input);
    EXPECT_EQ(child.ExitStatus(), 7);
    EXPECT_EQ(child.ErrorOutput(), "fertig\n");
}

TEST(ChildProcessTest, AChildThatStopsReadingFailsTheWriteWithoutKillingUs)
{
    TChildProcess child;
    ASSERT_TRUE(child.Start("sh", { "-c", "echo kaputt >&2; exit 3" }, {}, {}));
    const std::string block(1024 * 1024, 'x');
    TChildProcess::TWaitResult result = TChildProcess::TWaitResult::Done;
    for (int i = 0; i < 8 && result == TChildProcess::TWaitResult::Done; ++i)
        result = child.Write(block.data(), block.size());
    EXPECT_EQ(result, TChildProcess::TWaitResult::Failed);
    EXPECT_EQ(child.Finish(), TChildProcess::TWaitResult::Done);
    EXPECT_EQ(child.ExitStatus(), 3);
    EXPECT_EQ(child.ErrorOutput(), "kaputt\n");
}

TEST(ChildProcessTest, AWaitForAChildThatTakesNothingEndsSoonAfterTheCancel)
{
    TChildProcess child;
    const auto start = std::chrono::steady_clock::now();
    const auto cancelAt = start + std::chrono::milliseconds(300);
    ASSERT_TRUE(child.Start("sleep", { "30" }, {},
        [cancelAt]() { return std::chrono::steady_clock::now() >= cancelAt; }));
    const std::string block(8 * 1024 * 1024, 'x');
    EXPECT_EQ(child.Write(block.data(), block.size()), TChildProcess::TWaitResult::Cancelled);
    child.Kill();
    EXPECT_FALSE(child.Running());
    // Far below the child's own 30 s: the wait did not outlast the cancel by much.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST(ChildProcessTest, AProgramThatIsNotInstalledIsToldApart)
{
    TChildProcess child;
    EXPECT_FALSE(child.Start("mosaikor-no-such-program", {}, {}, {}));
    EXPECT_TRUE(child.ProgramMissing());
    EXPECT_FALSE(child.ErrorString().empty());
}

TEST(ChildProcessTest, AFailingOutputHandlerEndsTheWait)
{
    TChildProcess child;
    ASSERT_TRUE(child.Start("sh", { "-c", "echo a; cat >/dev/null" },
        [](const char*, std::size_t) { return false; }, {}));
    EXPECT_EQ(child.Finish(), TChildProcess::TWaitResult::Failed);
    child.Kill();
}

TEST(ChildProcessTest, APrivateTemporaryFolderIsEmptyOursAloneAndGoesAfterTheChild)
{
    std::string output;
    TChildProcess child;
    ASSERT_TRUE(child.MakeTemporaryFolder()) << child.ErrorString();
    ASSERT_TRUE(child.Start("sh",
        { "-c",
            "echo \"$TMPDIR\"; echo \"$TEMP\"; echo \"$TMP\"; ls -A \"$TMPDIR\"; "
            "touch \"$TMPDIR/spur\"" },
        [&output](const char* Data, std::size_t Size) {
            output.append(Data, Size);
            return true;
        },
        {}))
        << child.ErrorString();
    const std::string folder = child.TemporaryFolder();
    ASSERT_FALSE(folder.empty());
    struct stat info
    {
    };
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    ASSERT_EQ(child.Finish(), TChildProcess::TWaitResult::Done) << child.ErrorString();
    // The three names, and nothing listed in it.
    EXPECT_EQ(output, folder + "\n" + folder + "\n" + folder + "\n");
    EXPECT_TRUE(std::filesystem::exists(folder + "/spur"));
    child.Kill();
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_TRUE(child.TemporaryFolder().empty());
}

// A child must not outlive a program that is killed outright: it gets SIGKILL with it. This
// test adopts the orphaned grandchild (a subreaper), so that it can see how it ended.
TEST(ChildProcessTest, AChildDiesWithAProgramThatIsKilled)
{
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    int pids[2];
    ASSERT_EQ(::pipe(pids), 0);
    const pid_t program = ::fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        ::close(pids[0]);
        TChildProcess child;
        // The grandchild tells its process id and then sleeps far longer than the test runs.
        child.Start("sh", { "-c", "echo $$; exec sleep 600" },
            [&pids](const char* Data, std::size_t Size) {
                return ::write(pids[1], Data, Size) == static_cast<ssize_t>(Size);
            },
            {});
        child.Finish();
        ::_exit(0);
    }
    ::close(pids[1]);
    std::string text;
    char block[32];
    while (text.find('\n') == std::string::npos) {
        const ssize_t got = ::read(pids[0], block, sizeof block);
        ASSERT_GT(got, 0);
        text.append(block, static_cast<std::size_t>(got));
    }
    ::close(pids[0]);
    const pid_t grandchild = static_cast<pid_t>(std::stol(text));
    ASSERT_EQ(::kill(program, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(program, &status, 0), program);
    ASSERT_EQ(::waitpid(grandchild, &status, 0), grandchild);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
}

// A mask of /proc/<pid>/status ("SigBlk:", "SigIgn:") as bits, signal n being bit n - 1.
unsigned long long StatusMask(const std::string& Status, const std::string& Key)
{
    const std::size_t at = Status.find(Key);
    if (at == std::string::npos)
        return ~0ULL;
    return std::stoull(Status.substr(at + Key.size()), nullptr, 16);
}

// The child starts with nothing of our signal state but what a shell would pass on: no signal
// blocked, SIGPIPE at its default, whatever the thread that starts it has set up; and that
// thread gets its own state back.
TEST(ChildProcessTest, AChildStartsWithNoSignalBlockedAndSigpipeAtItsDefault)
{
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR2);
    sigset_t before;
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &blocked, &before), 0);
    struct sigaction ignore
    {
    };
    ignore.sa_handler = SIG_IGN;
    struct sigaction oldPipe
    {
    };
    ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &oldPipe), 0);

    std::string status;
    TChildProcess child;
    const bool started = child.Start("cat", { "/proc/self/status" },
        [&status](const char* Data, std::size_t Size) {
            status.append(Data, Size);
            return true;
        },
        {});
    sigset_t after;
    ::pthread_sigmask(SIG_SETMASK, &before, &after);
    ::sigaction(SIGPIPE, &oldPipe, nullptr);
    ASSERT_TRUE(started) << child.ErrorString();
    ASSERT_EQ(child.Finish(), TChildProcess::TWaitResult::Done) << child.ErrorString();

    EXPECT_EQ(sigismember(&after, SIGUSR2), 1) << "the starting thread's mask changed";
    EXPECT_EQ(sigismember(&after, SIGUSR1), sigismember(&before, SIGUSR1));
    EXPECT_EQ(StatusMask(status, "SigBlk:"), 0ULL) << status;
    EXPECT_EQ(StatusMask(status, "SigIgn:") & (1ULL << (SIGPIPE - 1)), 0ULL) << status;
}

TEST(ChildProcessTest, WhatTheChildLeftUnreadIsCounted)
{
    TChildProcess child;
    // Takes exactly 10 bytes and ends.
    ASSERT_TRUE(child.Start("head", { "-c", "10" }, {}, {}));
    const std::string input(1000, 'x');
    ASSERT_EQ(child.Write(input.data(), input.size()), TChildProcess::TWaitResult::Done);
    ASSERT_EQ(child.Finish(), TChildProcess::TWaitResult::Done);
    EXPECT_GE(child.InputTaken(), 10u);
    EXPECT_LE(child.InputTaken(), input.size());
}

// A range of a file goes in as it stands, from the kernel's pages (a regular file) or read in
// blocks (a device); a file that has become shorter than the range is the source's end.
TEST(ChildProcessTest, RangesOfAFileOrADeviceGoInAsTheyStand)
{
    testutil::TTempDir dir;
    std::string content;
    for (int i = 0; content.size() < 3 * 1024 * 1024; ++i)
        content += "Zeile " + std::to_string(i) + "\n";
    testutil::WriteFileBytes(dir.File("quelle"), content);
    const std::string zero = testutil::MakeCharDevice(dir, "null", testutil::ZeroDevice);
    const struct
    {
        std::string Path;
        std::int64_t Offset;
        std::int64_t Length;
        std::string Expected;
        TCopyOutcome Outcome;
    } cases[] = {
        { dir.File("quelle"), 1001, 2500000, content.substr(1001, 2500000), TCopyOutcome::Done },
        { zero, 0, 300000, std::string(300000, '\0'), TCopyOutcome::Done },
        { dir.File("quelle"), 3000000, static_cast<std::int64_t>(content.size()),
            content.substr(3000000), TCopyOutcome::SourceEnded },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path + " " + std::to_string(c.Offset));
        if (c.Path.empty())
            continue; // no device nodes here (not root, or nodev)
        const int fd = ::open(c.Path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        std::string output;
        TChildProcess child;
        ASSERT_TRUE(child.Start("cat", {},
            [&output](const char* Data, std::size_t Size) {
                output.append(Data, Size);
                return true;
            },
            {}));
        char scratch[4096];
        int error = -1;
        EXPECT_EQ(
            child.WriteFrom(fd, c.Offset, c.Length, scratch, sizeof scratch, error), c.Outcome);
        if (c.Outcome == TCopyOutcome::SourceEnded) {
            EXPECT_EQ(error, 0);
        }
        ASSERT_EQ(child.Finish(), TChildProcess::TWaitResult::Done);
        EXPECT_TRUE(output == c.Expected) << output.size() << " statt " << c.Expected.size();
        EXPECT_EQ(child.InputSent(), c.Expected.size());
        // The file's own position is left alone.
        EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 0);
        ::close(fd);
    }
}

// A child that takes nothing holds the range up until the cancel, as it holds up Write.
TEST(ChildProcessTest, ARangeForAChildThatTakesNothingEndsWithTheCancel)
{
    testutil::TTempDir dir;
    testutil::WriteFileBytes(dir.File("quelle"), std::string(4 * 1024 * 1024, 'x'));
    const int fd = ::open(dir.File("quelle").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    TChildProcess child;
    const auto cancelAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    ASSERT_TRUE(child.Start("sleep", { "30" }, {},
        [cancelAt] { return std::chrono::steady_clock::now() >= cancelAt; }));
    char scratch[4096];
    int error = 0;
    EXPECT_EQ(child.WriteFrom(fd, 0, 4 * 1024 * 1024, scratch, sizeof scratch, error),
        TCopyOutcome::Cancelled);
    child.Kill();
    ::close(fd);
}

// The child dies with the thread that started it. A debug build tells a program that lets that
// thread end first and then uses the child, instead of leaving it to wonder why its child was
// killed.
TEST(ChildProcessTest, UsingAChildWhoseStartingThreadHasEndedIsCaughtInADebugBuild)
{
#ifdef NDEBUG
    GTEST_SKIP() << "checked in debug builds only";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto startElsewhereThenFinish = [] {
        TChildProcess child;
        std::thread starter([&child] { child.Start("sleep", { "30" }, {}, {}); });
        starter.join();
        child.Finish();
    };
    EXPECT_DEATH(startElsewhereThenFinish(), "the thread that started the child has ended");
    // Started and used on one thread, or used on another while the starter lives: no check
    // fires.
    TChildProcess child;
    ASSERT_TRUE(child.Start("cat", {}, {}, {})) << child.ErrorString();
    std::thread user([&child] { EXPECT_EQ(child.Finish(), TChildProcess::TWaitResult::Done); });
    user.join();
    EXPECT_EQ(child.ExitStatus(), 0);
#endif
}

} // namespace
