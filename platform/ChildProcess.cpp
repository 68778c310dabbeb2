#include "platform/ChildProcess.h"

#include "platform/PlatformFile.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// No wait of ours is longer, so a cancel request is seen within this time.
constexpr int SliceMs = 100;
constexpr std::size_t ErrorOutputLimit = 64 * 1024;

// A write to a pipe whose reader has gone raises SIGPIPE, which would end the whole program.
// The signal is held back for this thread during the write, and a SIGPIPE that the write
// raised is taken from the pending ones before it is let through again; the write then fails
// with EPIPE.
ssize_t WriteToPipe(int Fd, const void* Data, std::size_t Size)
{
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    const bool pendingBefore = sigismember(&pending, SIGPIPE) == 1;
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    const ssize_t written = ::write(Fd, Data, Size);
    const int saved = errno;
    if (written < 0 && saved == EPIPE && !pendingBefore) {
        const timespec now { 0, 0 };
        while (sigtimedwait(&pipeSignal, nullptr, &now) < 0 && errno == EINTR) { }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = saved;
    return written;
}

void CloseFd(int& Fd)
{
    if (Fd >= 0)
        ::close(Fd);
    Fd = -1;
}

bool SetNonBlocking(int Fd)
{
    const int flags = ::fcntl(Fd, F_GETFL);
    return flags >= 0 && ::fcntl(Fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

} // namespace

TChildProcess::~TChildProcess() { Kill(); }

bool TChildProcess::Fail(const std::string& Reason)
{
    FErrorString = Reason;
    return false;
}

bool TChildProcess::Start(const std::string& Program, const std::vector<std::string>& Args,
    TOutputHandler OnOutput, TCancelCheck CancelCheck)
{
    FOnOutput = std::move(OnOutput);
    FCancelCheck = std::move(CancelCheck);
    FProgramMissing = false;

    // The child's input is a pipe, so that it can also open it by name (/dev/stdin) and read it
    // as a file; a write to a child that has gone is kept from raising SIGPIPE (WriteToPipe).
    // input[0] is the child's read end, input[1] ours.
    int input[2];
    int output[2];
    int error[2];
    if (::pipe2(input, O_CLOEXEC) != 0)
        return Fail(ReasonText(errno));
    if (::pipe2(output, O_CLOEXEC) != 0) {
        const int saved = errno;
        ::close(input[0]);
        ::close(input[1]);
        return Fail(ReasonText(saved));
    }
    if (::pipe2(error, O_CLOEXEC) != 0) {
        const int saved = errno;
        ::close(input[0]);
        ::close(input[1]);
        ::close(output[0]);
        ::close(output[1]);
        return Fail(ReasonText(saved));
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, error[1], STDERR_FILENO);

    // The child starts with no signal blocked and SIGPIPE at its default, whatever the thread
    // that starts it has set up.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(Program.c_str()));
    for (const std::string& arg : Args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int spawned =
        ::posix_spawnp(&pid, Program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(input[0]);
    ::close(output[1]);
    ::close(error[1]);
    if (spawned != 0) {
        ::close(input[1]);
        ::close(output[0]);
        ::close(error[0]);
        FProgramMissing = spawned == ENOENT;
        return Fail(ReasonText(spawned));
    }

    FPid = pid;
    FInput = input[1];
    FOutput = output[0];
    FError = error[0];
    FErrorOutput.clear();
    FExitStatus = -1;
    FTermSignal = 0;
    if (!SetNonBlocking(FInput) || !SetNonBlocking(FOutput) || !SetNonBlocking(FError)) {
        const int saved = errno;
        Kill();
        return Fail(ReasonText(saved));
    }
    return true;
}

bool TChildProcess::ReadAvailable(int& Fd, bool IsStdout)
{
    char block[65536];
    for (;;) {
        const ssize_t got = ::read(Fd, block, sizeof block);
        if (got > 0) {
            const auto size = static_cast<std::size_t>(got);
            if (IsStdout) {
                if (FOnOutput && !FOnOutput(block, size))
                    return Fail("Die Ausgabe kann nicht geschrieben werden.");
            } else if (FErrorOutput.size() < ErrorOutputLimit) {
                FErrorOutput.append(block, std::min(size, ErrorOutputLimit - FErrorOutput.size()));
            }
            continue;
        }
        if (got == 0) {
            CloseFd(Fd);
            return true;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return true;
        const int saved = errno;
        CloseFd(Fd);
        return Fail(ReasonText(saved));
    }
}

bool TChildProcess::PollOnce(bool WantWrite, bool& CanWrite, int TimeoutMs)
{
    CanWrite = false;
    pollfd fds[3];
    nfds_t count = 0;
    int outputIndex = -1;
    int errorIndex = -1;
    int inputIndex = -1;
    if (FOutput >= 0) {
        outputIndex = static_cast<int>(count);
        fds[count++] = { FOutput, POLLIN, 0 };
    }
    if (FError >= 0) {
        errorIndex = static_cast<int>(count);
        fds[count++] = { FError, POLLIN, 0 };
    }
    if (WantWrite && FInput >= 0) {
        inputIndex = static_cast<int>(count);
        fds[count++] = { FInput, POLLOUT, 0 };
    }
    if (count == 0)
        return true;
    const int ready = ::poll(fds, count, TimeoutMs);
    if (ready < 0)
        return errno == EINTR ? true : Fail(ReasonText(errno));
    if (outputIndex >= 0 && fds[outputIndex].revents != 0 && !ReadAvailable(FOutput, true))
        return false;
    if (errorIndex >= 0 && fds[errorIndex].revents != 0 && !ReadAvailable(FError, false))
        return false;
    if (inputIndex >= 0 && fds[inputIndex].revents != 0)
        CanWrite = true; // POLLERR and POLLHUP too: the next write tells what happened
    return true;
}

TChildProcess::TWaitResult TChildProcess::Write(const void* Data, std::size_t Size)
{
    const char* bytes = static_cast<const char*>(Data);
    while (Size > 0) {
        if (FInput < 0) {
            Fail("Das Programm nimmt keine Daten mehr an.");
            return TWaitResult::Failed;
        }
        const ssize_t sent = WriteToPipe(FInput, bytes, Size);
        if (sent > 0) {
            bytes += sent;
            Size -= static_cast<std::size_t>(sent);
            // What the child says meanwhile is read now and then, so that it never waits on us.
            bool ignored = false;
            if (!PollOnce(false, ignored, 0))
                return TWaitResult::Failed;
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            bool canWrite = false;
            if (!PollOnce(true, canWrite, SliceMs))
                return TWaitResult::Failed;
            if (!canWrite && FCancelCheck && FCancelCheck())
                return TWaitResult::Cancelled;
            continue;
        }
        const int saved = sent < 0 ? errno : EPIPE;
        CloseInput();
        Fail(saved == EPIPE ? "Das Programm nimmt keine Daten mehr an." : ReasonText(saved));
        return TWaitResult::Failed;
    }
    return TWaitResult::Done;
}

void TChildProcess::CloseInput() { CloseFd(FInput); }

TChildProcess::TWaitResult TChildProcess::Finish()
{
    CloseInput();
    while (FOutput >= 0 || FError >= 0) {
        bool ignored = false;
        if (!PollOnce(false, ignored, SliceMs))
            return TWaitResult::Failed;
        if (FCancelCheck && FCancelCheck())
            return TWaitResult::Cancelled;
    }
    // Both outputs have ended, so the child is ending; it is waited for in slices all the same.
    while (FPid > 0) {
        if (!Reap(false))
            return TWaitResult::Failed;
        if (FPid <= 0)
            break;
        if (FCancelCheck && FCancelCheck())
            return TWaitResult::Cancelled;
        ::poll(nullptr, 0, 10);
    }
    return TWaitResult::Done;
}

bool TChildProcess::Reap(bool Block)
{
    int status = 0;
    pid_t done = -1;
    do {
        done = ::waitpid(FPid, &status, Block ? 0 : WNOHANG);
    } while (done < 0 && errno == EINTR);
    if (done < 0) {
        FPid = -1;
        return Fail(ReasonText(errno));
    }
    if (done == 0)
        return true;
    FPid = -1;
    if (WIFEXITED(status))
        FExitStatus = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        FTermSignal = WTERMSIG(status);
    return true;
}

void TChildProcess::CloseAll()
{
    CloseFd(FInput);
    CloseFd(FOutput);
    CloseFd(FError);
}

void TChildProcess::Kill() noexcept
{
    CloseAll();
    if (FPid > 0) {
        ::kill(FPid, SIGKILL);
        Reap(true);
    }
}
