#include "platform/ChildProcess.h"

#include "platform/NoPipeSignal.h"
#include "platform/PlatformFile.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <cstdlib>
#include <iterator>
#include <optional>
#include <string_view>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// No wait of ours is longer, so a cancel request is seen within this time.
constexpr int SliceMs = 100;
// The child's input pipe is made this large where the system allows it. A child that reads in
// small blocks (Ghostscript takes 4 KiB at a time) from a full pipe wakes its writer at every
// block; with room for many blocks the writer refills it in large steps (see AwaitRefill).
constexpr int InputPipeSize = 1024 * 1024;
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

// Program looked up in PATH as a shell does (a name with a slash is taken as it stands); empty
// with Error set when there is none to run.
std::string FindProgram(const std::string& Program, int& Error)
{
    const auto runnable = [](const std::string& Path) {
        struct stat info
        {
        };
        return ::stat(Path.c_str(), &info) == 0 && S_ISREG(info.st_mode)
            && ::access(Path.c_str(), X_OK) == 0;
    };
    if (Program.find('/') != std::string::npos) {
        if (runnable(Program))
            return Program;
        Error = ::access(Program.c_str(), F_OK) == 0 ? EACCES : ENOENT;
        return {};
    }
    const char* searchPath = std::getenv("PATH");
    const std::string folders = searchPath ? searchPath : "/bin:/usr/bin";
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string folder = folders.substr(start, end - start);
        const std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + Program;
        if (runnable(candidate))
            return candidate;
        if (end == folders.size())
            break;
        start = end + 1;
    }
    Error = ENOENT;
    return {};
}

// Our environment for the child, with the temporary folder variables set to Folder when it is
// not empty.
std::vector<std::string> ChildEnvironment(const std::string& Folder)
{
    const char* const temporaryNames[] = { "TMPDIR=", "TEMP=", "TMP=" };
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        const bool temporary = std::any_of(std::begin(temporaryNames), std::end(temporaryNames),
            [&text](const char* Name) { return text.rfind(Name, 0) == 0; });
        if (!(temporary && !Folder.empty()))
            entries.emplace_back(text);
    }
    if (!Folder.empty()) {
        for (const char* name : temporaryNames)
            entries.push_back(name + Folder);
    }
    return entries;
}

// Moves Fd to Target in the child, keeping it open across the exec.
bool MoveTo(int Fd, int Target)
{
    if (Fd == Target)
        return ::fcntl(Fd, F_SETFD, 0) == 0;
    return ::dup2(Fd, Target) == Target;
}

// What the child needs between its start and the exec, all made before it starts.
struct TChildStart
{
    pid_t Parent = -1;
    int Input = -1;
    int Output = -1;
    int Error = -1;
    int Report = -1;
    const char* Path = nullptr;
    char* const* Argv = nullptr;
    char* const* Envp = nullptr;
    const TChildLimits* Limits = nullptr;
};

// The child's side is not instrumented by the address sanitizer, whose bookkeeping of the
// thread's stack before _exit would take the child's own stack for a stray one.
#if defined(__SANITIZE_ADDRESS__)
#define MOSAIKOR_CHILD_SIDE __attribute__((no_sanitize("address")))
#else
#define MOSAIKOR_CHILD_SIDE
#endif

// The child's side, between its start and the exec. It runs on a stack of its own in our
// memory while the thread that started it waits (StartChild), so it calls only what is safe
// there: system calls, no allocation, nothing that a handler of ours could meet. The
// parent-death signal is asked for first, and the parent looked at after it, so that a parent
// that died in between still ends the child.
[[noreturn]] MOSAIKOR_CHILD_SIDE void RunChild(const TChildStart& Start)
{
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != Start.Parent)
        ::_exit(127);
    // A handler of ours must never run here, in our memory: every caught signal goes back to
    // its default (as it would at the exec) before any is let through. SIGPIPE is at its
    // default too, whatever we set up, and the child starts with no signal blocked.
    for (int number = 1; number < NSIG; ++number) {
        struct sigaction action
        {
        };
        if (::sigaction(number, nullptr, &action) != 0)
            continue;
        const bool caught = (action.sa_flags & SA_SIGINFO) != 0
            || (action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN);
        if (caught || number == SIGPIPE) {
            struct sigaction standard
            {
            };
            standard.sa_handler = SIG_DFL;
            ::sigaction(number, &standard, nullptr);
        }
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (Start.Limits->Any())
        ApplyChildLimits(*Start.Limits);
    int failure = 0;
    if (!MoveTo(Start.Input, STDIN_FILENO) || !MoveTo(Start.Output, STDOUT_FILENO)
        || !MoveTo(Start.Error, STDERR_FILENO))
        failure = errno;
    else {
        ::execve(Start.Path, Start.Argv, Start.Envp);
        failure = errno;
    }
    ssize_t ignored = ::write(Start.Report, &failure, sizeof failure);
    static_cast<void>(ignored);
    ::_exit(127);
}

[[maybe_unused]] MOSAIKOR_CHILD_SIDE int ChildMain(void* Start)
{
    RunChild(*static_cast<const TChildStart*>(Start));
}

// Starts the child as posix_spawn does: in our memory, the calling thread waiting until the
// child has called exec or ended, the child running on a stack of its own, a block of this
// thread's stack that nothing else uses meanwhile. A fork would copy our memory's tables and
// hold every lock of our allocator while it does, so that each start stalled the job's other
// threads; this costs the same whatever our size. Every signal stays blocked in this thread
// until the child has its defaults. The child's pid, or -1 with errno set.
pid_t StartChild(const TChildStart& Start)
{
    alignas(64) char stack[64 * 1024];
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &before);
    TChildStart start = Start;
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer takes every clone for a fork and starts its books afresh in the child,
    // which here would be our own memory: under it the child is forked, which it knows.
    static_cast<void>(stack);
    const pid_t pid = ::fork();
    if (pid == 0)
        RunChild(start);
#else
    const pid_t pid =
        ::clone(ChildMain, stack + sizeof stack, CLONE_VM | CLONE_VFORK | SIGCHLD, &start);
#endif
    // The child shared our thread's errno until its exec.
    const int error = errno;
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    errno = error;
    return pid;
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

    // Everything the child needs is made before it starts: until its exec it may call only
    // what is safe in our memory while our other threads run (no allocation).
    int found = 0;
    const std::string path = FindProgram(Program, found);
    if (path.empty()) {
        FProgramMissing = found == ENOENT;
        return Fail(ReasonText(found));
    }
    std::vector<std::string> environment = ChildEnvironment(FTemporaryFolder.Path());
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(Program.c_str()));
    for (const std::string& arg : Args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    // The child's input is a pipe, so that it can also open it by name (/dev/stdin) and read it
    // as a file; a write to a child that has gone is kept from raising SIGPIPE (WriteToPipe).
    // input[0] is the child's read end, input[1] ours; report carries a failed exec's errno.
    TFileHandle input[2];
    TFileHandle output[2];
    TFileHandle error[2];
    TFileHandle report[2];
    int pipeError = 0;
    for (TFileHandle* pair : { input, output, error, report }) {
        pipeError = TFileHandle::OpenPipe(pair[0], pair[1], O_CLOEXEC);
        if (pipeError != 0)
            break;
    }
    if (pipeError != 0) {
        RemoveTemporaryFolder();
        return Fail(ReasonText(pipeError));
    }

    // Best effort: a system that refuses the size keeps its default pipe.
    const int pipeSize = ::fcntl(input[1].Get(), F_SETPIPE_SZ, InputPipeSize);
    FInputCapacity = pipeSize > 0 ? pipeSize : ::fcntl(input[1].Get(), F_GETPIPE_SZ);

    TChildStart start;
    start.Parent = ::getpid();
    start.Input = input[0].Get();
    start.Output = output[1].Get();
    start.Error = error[1].Get();
    start.Report = report[1].Get();
    start.Path = path.c_str();
    start.Argv = argv.data();
    start.Envp = envp.data();
    start.Limits = &FLimits;
    const pid_t pid = StartChild(start);
    const int startError = errno;
    output[1].Reset();
    error[1].Reset();
    report[1].Reset();
    int execError = 0;
    if (pid > 0) {
        // The report pipe closes at the exec; a failed exec sends its errno first.
        ssize_t got;
        do
            got = ::read(report[0].Get(), &execError, sizeof execError);
        while (got < 0 && errno == EINTR);
        if (got != static_cast<ssize_t>(sizeof execError))
            execError = 0;
    }
    report[0].Reset();
    if (pid < 0 || execError != 0) {
        if (pid > 0) {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
        }
        RemoveTemporaryFolder();
        FProgramMissing = execError == ENOENT;
        return Fail(ReasonText(pid < 0 ? startError : execError));
    }

    FPid = pid;
    // The child's end can be waited for only through a descriptor of it; without one (an old
    // kernel) the waits for its end sleep in short steps.
    FPidHandle.Reset(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    FInput = std::move(input[1]);
    FInputReader = std::move(input[0]);
    FOutput = std::move(output[0]);
    FError = std::move(error[0]);
    FInputSent = 0;
    FInputTaken = 0;
    FErrorOutput.clear();
    FExitStatus = -1;
    FTermSignal = 0;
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
    if (const int error = FTemporaryFolder.Make("mosaikor-kind"))
        return Fail(ReasonText(error));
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
    CloseAll();
    if (FPid > 0) {
        ::kill(FPid, SIGKILL);
        Reap(true);
    }
    FInputReader.Reset();
    RemoveTemporaryFolder();
}
