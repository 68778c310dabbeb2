#include "platform/ChildProcess.h"

#include "platform/NoPipeSignal.h"
#include "platform/PlatformFile.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <cstdlib>
#include <iterator>
#include <string_view>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// No wait of ours is longer, so a cancel request is seen within this time.
constexpr int SliceMs = 100;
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

// The child's side, between fork and exec: only calls that are safe in the copy of a process
// with threads. The parent-death signal is asked for first, and the parent looked at after
// it, so that a parent that died in between still ends the child.
[[noreturn]] void RunChild(pid_t Parent, int Input, int Output, int Error, int Report,
    const char* Path, char* const* Argv, char* const* Envp, const TChildLimits& Limits)
{
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != Parent)
        ::_exit(127);
    // The child starts with no signal blocked and SIGPIPE at its default, whatever the thread
    // that starts it has set up; caught signals go back to their default at the exec anyway.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGPIPE, SIG_DFL);
    if (Limits.Any())
        ApplyChildLimits(Limits);
    int failure = 0;
    if (!MoveTo(Input, STDIN_FILENO) || !MoveTo(Output, STDOUT_FILENO)
        || !MoveTo(Error, STDERR_FILENO))
        failure = errno;
    else {
        ::execve(Path, Argv, Envp);
        failure = errno;
    }
    ssize_t ignored = ::write(Report, &failure, sizeof failure);
    static_cast<void>(ignored);
    ::_exit(127);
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

    // Everything the child needs is made before the fork: between fork and exec the child may
    // call only what is safe in a copy of a process with threads (no allocation).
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

    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0)
        RunChild(parent, input[0].Get(), output[1].Get(), error[1].Get(), report[1].Get(),
            path.c_str(), argv.data(), envp.data(), FLimits);
    const int forkError = errno;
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
        return Fail(ReasonText(pid < 0 ? forkError : execError));
    }

    FPid = pid;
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
        if (!FInput.IsOpen()) {
            Fail("Das Programm nimmt keine Daten mehr an.");
            return TWaitResult::Failed;
        }
        const ssize_t sent = WriteToPipe(FInput.Get(), bytes, Size);
        if (sent > 0) {
            bytes += sent;
            Size -= static_cast<std::size_t>(sent);
            FInputSent += static_cast<std::uint64_t>(sent);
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
            // Our own read end keeps the pipe from breaking when the child goes, so its end
            // shows as the end of its outputs.
            if (!FOutput.IsOpen() && !FError.IsOpen() && ChildEnded()) {
                CloseInput();
                Fail("Das Programm nimmt keine Daten mehr an.");
                return TWaitResult::Failed;
            }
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
        ::poll(nullptr, 0, 10);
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
        return Fail(ReasonText(errno));
    }
    if (done == 0)
        return true;
    FPid = -1;
    // Nobody reads the pipe any more: what is still in it the child never took.
    int unread = 0;
    if (FInputReader.IsOpen() && ::ioctl(FInputReader.Get(), FIONREAD, &unread) == 0 && unread >= 0)
        FInputTaken =
            FInputSent - std::min<std::uint64_t>(FInputSent, static_cast<unsigned>(unread));
    else
        FInputTaken = FInputSent;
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
    ::poll(nullptr, 0, 10);
    return false;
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
