#include "platform/ChildProcess.h"

#include "platform/NoPipeSignal.h"
#include "platform/PlatformFile.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// No wait of ours is longer, so a cancel request is seen within this time.
constexpr int SliceMs = 100;
// What a pipe holds where its size cannot be changed (Linux's default).
constexpr int DefaultPipeSize = 64 * 1024;
// A full pipe is refilled once the child has taken half of it: the writer sleeps in short steps
// meanwhile, and a read of the child from a pipe that is no longer full wakes nobody.
constexpr long RefillStepMicroseconds = 500;
constexpr std::size_t ErrorOutputLimit = 64 * 1024;

// A write to a pipe whose reader has gone fails with EPIPE instead of raising SIGPIPE, which
// would end the whole program.
ssize_t WriteToPipe(int Fd, const void* Data, std::size_t Size)
{
    const TNoPipeSignal noSignal;
    return ::write(Fd, Data, Size);
}

bool SetNonBlocking(int Fd)
{
    const int flags = ::fcntl(Fd, F_GETFL);
    return flags >= 0 && ::fcntl(Fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

} // namespace

TChildProcess::~TChildProcess() { Kill(); }

#ifndef NDEBUG
void TChildProcess::CheckStarter() const noexcept
{
    if (FPid > 0 && FStarter.Ended()) {
        std::fputs("TChildProcess: the thread that started the child has ended while the child "
                   "ran, and the child was killed with it; that thread must live until the "
                   "child has been reaped\n",
            stderr);
        std::abort();
    }
}
#endif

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

    int error = 0;
    const std::string path = FindProgram(Program, error);
    if (path.empty()) {
        FProgramMissing = error == ENOENT;
        return Fail(ReasonText(error));
    }
    TStartedChild child;
    if (!StartChild(path, Program, Args, FTemporaryFolder.Path(), FLimits, child, error)) {
        RemoveTemporaryFolder();
        FProgramMissing = error == ENOENT;
        return Fail(ReasonText(error));
    }

    FPid = child.Pid;
    FStarter = child.Starter;
    FPidHandle = std::move(child.PidHandle);
    FInput = std::move(child.Input);
    FInputReader = std::move(child.InputReader);
    FInputCapacity = child.InputCapacity;
    FOutput = std::move(child.Output);
    FError = std::move(child.Error);
    FInputSent = 0;
    FInputTaken = 0;
    FErrorOutput.clear();
    FExitStatus = -1;
    FTermSignal = 0;
    // Our ends never block: every wait of ours is a poll in slices.
    if (!SetNonBlocking(FInput.Get()) || !SetNonBlocking(FOutput.Get())
        || !SetNonBlocking(FError.Get())) {
        const int saved = errno;
        Kill();
        return Fail(ReasonText(saved));
    }
    return true;
}

bool TChildProcess::MakeTemporaryFolder()
{
    if (!FTemporaryFolder.Make("mosaikor-kind"))
        return Fail(ReasonText(FTemporaryFolder.ErrorCode()));
    return true;
}

void TChildProcess::RemoveTemporaryFolder() noexcept { FTemporaryFolder.Remove(); }

bool TChildProcess::ReadAvailable(TFileHandle& Fd, bool IsStdout)
{
    char block[65536];
    for (;;) {
        const ssize_t got = ::read(Fd.Get(), block, sizeof block);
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
            Fd.Reset();
            return true;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return true;
        const int saved = errno;
        Fd.Reset();
        return Fail(ReasonText(saved));
    }
}

bool TChildProcess::PollOnce(bool WantWrite, bool& CanWrite, int TimeoutMs)
{
    return PollMicroseconds(WantWrite, CanWrite, TimeoutMs * 1000L);
}

bool TChildProcess::PollMicroseconds(bool WantWrite, bool& CanWrite, long Timeout)
{
    CanWrite = false;
    pollfd fds[3];
    nfds_t count = 0;
    int outputIndex = -1;
    int errorIndex = -1;
    int inputIndex = -1;
    if (FOutput.IsOpen()) {
        outputIndex = static_cast<int>(count);
        fds[count++] = { FOutput.Get(), POLLIN, 0 };
    }
    if (FError.IsOpen()) {
        errorIndex = static_cast<int>(count);
        fds[count++] = { FError.Get(), POLLIN, 0 };
    }
    if (WantWrite && FInput.IsOpen()) {
        inputIndex = static_cast<int>(count);
        fds[count++] = { FInput.Get(), POLLOUT, 0 };
    }
    if (count == 0)
        return true;
    const timespec wait { Timeout / 1000000, (Timeout % 1000000) * 1000 };
    const int ready = ::ppoll(fds, count, &wait, nullptr);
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
    CheckStarter();
    const char* bytes = static_cast<const char*>(Data);
    while (Size > 0) {
        if (!FInput.IsOpen()) {
            Fail("Das Programm nimmt keine Daten mehr an.");
            return TWaitResult::Failed;
        }
        const ssize_t sent = WriteToPipe(FInput.Get(), bytes, Size);
        if (sent > 0) {
            bytes += sent;
            Size -= static_cast<std::size_t>(sent);
            if (!Took(static_cast<std::size_t>(sent)))
                return TWaitResult::Failed;
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            bool canWrite = false;
            const TWaitResult waited = AwaitRoom(canWrite);
            if (waited != TWaitResult::Done)
                return waited;
            continue;
        }
        const int saved = sent < 0 ? errno : EPIPE;
        CloseInput();
        Fail(saved == EPIPE ? "Das Programm nimmt keine Daten mehr an." : ReasonText(saved));
        return TWaitResult::Failed;
    }
    return TWaitResult::Done;
}

TCopyOutcome TChildProcess::WriteFrom(int Source, std::int64_t Offset, std::int64_t Length,
    char* Scratch, std::size_t ScratchSize, int& ErrorNumber)
{
    CheckStarter();
    struct stat info
    {
    };
    const bool regular = ::fstat(Source, &info) == 0 && S_ISREG(info.st_mode);
    // A full pipe reported as full again right after it had room: whatever the reason, the
    // rest is read instead of waiting on it.
    bool hadRoom = false;
    while (regular && Length > 0 && FInput.IsOpen()) {
        const std::size_t want = static_cast<std::size_t>(
            std::min<std::int64_t>(Length, FInputCapacity > 0 ? FInputCapacity : DefaultPipeSize));
        loff_t at = Offset;
        ssize_t moved = 0;
        {
            const TNoPipeSignal noSignal;
            moved = ::splice(Source, &at, FInput.Get(), nullptr, want, SPLICE_F_NONBLOCK);
        }
        if (moved > 0) {
            Offset += moved;
            Length -= moved;
            hadRoom = false;
            if (!Took(static_cast<std::size_t>(moved)))
                return TCopyOutcome::WriteFailed;
            continue;
        }
        if (moved < 0 && errno == EINTR)
            continue;
        if (moved < 0 && errno == EAGAIN && !hadRoom) {
            const TWaitResult waited = AwaitRoom(hadRoom);
            if (waited == TWaitResult::Cancelled)
                return TCopyOutcome::Cancelled;
            if (waited == TWaitResult::Failed)
                return TCopyOutcome::WriteFailed;
            continue;
        }
        // Nothing moved: the source ends here, cannot be spliced (a file system without it) or
        // fails, or the child has gone. Reading and writing the rest tells which, and says so.
        break;
    }
    if (Length <= 0)
        return TCopyOutcome::Done;
    TWaitResult written = TWaitResult::Done;
    const TCopyOutcome outcome = CopyRangeByReading(
        Source, Offset, Length, Scratch, ScratchSize, {},
        [this, &written](const char* Data, std::size_t Size) {
            written = Write(Data, Size);
            return written == TWaitResult::Done;
        },
        ErrorNumber);
    if (outcome == TCopyOutcome::WriteFailed && written == TWaitResult::Cancelled)
        return TCopyOutcome::Cancelled;
    return outcome;
}

// The child's input took Count bytes. What the child says meanwhile is read now and then, so
// that it never waits on us.
bool TChildProcess::Took(std::size_t Count)
{
    FInputSent += Count;
    bool ignored = false;
    return PollOnce(false, ignored, 0);
}

// The pipe is full: one wait of a slice for room, reading the child's output meanwhile (see
// AwaitRefill). Done to try again, with CanWrite telling whether there is room.
TChildProcess::TWaitResult TChildProcess::AwaitRoom(bool& CanWrite)
{
    CanWrite = false;
    if (!PollOnce(true, CanWrite, SliceMs))
        return TWaitResult::Failed;
    if (CanWrite && !AwaitRefill())
        return TWaitResult::Failed;
    // Our own read end keeps the pipe from breaking when the child goes, so its end shows as
    // the end of its outputs.
    if (!FOutput.IsOpen() && !FError.IsOpen() && ChildEnded()) {
        CloseInput();
        Fail("Das Programm nimmt keine Daten mehr an.");
        return TWaitResult::Failed;
    }
    if (!CanWrite && FCancelCheck && FCancelCheck())
        return TWaitResult::Cancelled;
    return TWaitResult::Done;
}

// The pipe was full and the child has taken a block: we wait, reading its output meanwhile,
// until it has taken half, so that the refill is one large write rather than one for each of
// its blocks. A child that reads slowly (a heavy page) costs one wake-up per step. A pipe of
// the default size, or one whose fill cannot be told, is refilled at once.
bool TChildProcess::AwaitRefill()
{
    if (FInputCapacity <= DefaultPipeSize)
        return true;
    for (;;) {
        const std::optional<std::size_t> queued = UnreadInput();
        if (!FInput.IsOpen() || !queued || *queued <= static_cast<std::size_t>(FInputCapacity / 2))
            return true;
        // A child whose outputs have ended is ending: the next wait tells.
        if ((!FOutput.IsOpen() && !FError.IsOpen()) || (FCancelCheck && FCancelCheck()))
            return true;
        bool ignored = false;
        if (!PollMicroseconds(false, ignored, RefillStepMicroseconds))
            return false;
    }
}

std::optional<std::size_t> TChildProcess::UnreadInput() const
{
    int unread = 0;
    if (!FInputReader.IsOpen() || ::ioctl(FInputReader.Get(), FIONREAD, &unread) != 0 || unread < 0)
        return std::nullopt;
    return static_cast<std::size_t>(unread);
}

void TChildProcess::CloseInput() { FInput.Reset(); }

TChildProcess::TWaitResult TChildProcess::Finish()
{
    CheckStarter();
    CloseInput();
    while (FOutput.IsOpen() || FError.IsOpen()) {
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
        AwaitChildEnd(SliceMs);
    }
    return TWaitResult::Done;
}

TChildProcess::TWaitResult TChildProcess::ReadOutput(int TimeoutMs)
{
    CheckStarter();
    bool ignored = false;
    if (!PollOnce(false, ignored, std::clamp(TimeoutMs, 0, SliceMs)))
        return TWaitResult::Failed;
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
        FPidHandle.Reset();
        return Fail(ReasonText(errno));
    }
    if (done == 0)
        return true;
    FPid = -1;
    FPidHandle.Reset();
    // Nobody reads the pipe any more: what is still in it the child never took.
    const std::optional<std::size_t> unread = UnreadInput();
    FInputTaken = unread ? FInputSent - std::min<std::uint64_t>(FInputSent, *unread) : FInputSent;
    FInputReader.Reset();
    if (WIFEXITED(status))
        FExitStatus = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        FTermSignal = WTERMSIG(status);
    return true;
}

bool TChildProcess::ChildEnded()
{
    if (FPid > 0 && !Reap(false))
        return true;
    if (FPid <= 0)
        return true;
    AwaitChildEnd(10);
    return false;
}

// The child closes its outputs on its way out, a little before it can be reaped: a sleep of a
// whole step there would be added to every process's end.
void TChildProcess::AwaitChildEnd(int TimeoutMs)
{
    if (!FPidHandle.IsOpen()) {
        ::poll(nullptr, 0, std::min(TimeoutMs, 10));
        return;
    }
    pollfd ended { FPidHandle.Get(), POLLIN, 0 };
    while (::poll(&ended, 1, TimeoutMs) < 0 && errno == EINTR) { }
}

void TChildProcess::CloseAll()
{
    FInput.Reset();
    FOutput.Reset();
    FError.Reset();
}

void TChildProcess::Kill() noexcept
{
    CheckStarter();
    CloseAll();
    if (FPid > 0) {
        ::kill(FPid, SIGKILL);
        Reap(true);
    }
    FInputReader.Reset();
    RemoveTemporaryFolder();
}
