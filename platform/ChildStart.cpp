#include "platform/ChildStart.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <iterator>
#include <string_view>

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The child's input pipe is made this large where the system allows it. A child that reads in
// small blocks (Ghostscript takes 4 KiB at a time) from a full pipe wakes its writer at every
// block; with room for many blocks the writer refills it in large steps (TChildProcess).
constexpr int InputPipeSize = 1024 * 1024;

// Moves Fd to Target in the child, keeping it open across the exec.
bool MoveTo(int Fd, int Target)
{
    if (Fd == Target)
        return ::fcntl(Fd, F_SETFD, 0) == 0;
    return ::dup2(Fd, Target) == Target;
}

// What the child needs between its start and the exec, all made before it starts.
struct TChildSide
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
// memory while the thread that started it waits (CloneChild), so it calls only what is safe
// there: system calls, no allocation, nothing that a handler of ours could meet. The
// parent-death signal is asked for first, and the parent looked at after it, so that a parent
// that died in between still ends the child.
[[noreturn]] MOSAIKOR_CHILD_SIDE void RunChild(const TChildSide& Start)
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
    RunChild(*static_cast<const TChildSide*>(Start));
}

// Starts the child as posix_spawn does: in our memory, the calling thread waiting until the
// child has called exec or ended, the child running on a stack of its own, a block of this
// thread's stack that nothing else uses meanwhile. A fork would copy our memory's tables and
// hold every lock of our allocator while it does, so that each start stalled the job's other
// threads; this costs the same whatever our size. Every signal stays blocked in this thread
// until the child has its defaults. The child's pid, or -1 with errno set.
pid_t CloneChild(const TChildSide& Start)
{
    alignas(64) char stack[64 * 1024];
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &before);
    TChildSide start = Start;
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

TStartingThread TStartingThread::Current()
{
    // Lives as long as the thread: it goes with the thread's other thread_local objects.
    thread_local const std::shared_ptr<const char> alive = std::make_shared<const char>('\0');
    TStartingThread thread;
    thread.FAlive = alive;
    return thread;
}

std::string FindProgram(const std::string& Program, int& ErrorNumber)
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
        ErrorNumber = ::access(Program.c_str(), F_OK) == 0 ? EACCES : ENOENT;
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
    ErrorNumber = ENOENT;
    return {};
}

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

bool StartChild(const std::string& Path, const std::string& Name,
    const std::vector<std::string>& Args, const std::string& TemporaryFolder,
    const TChildLimits& Limits, TStartedChild& Child, int& ErrorNumber)
{
    // Everything the child needs is made before it starts: until its exec it may call only
    // what is safe in our memory while our other threads run (no allocation).
    std::vector<std::string> environment = ChildEnvironment(TemporaryFolder);
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(Name.c_str()));
    for (const std::string& arg : Args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    // The child's input is a pipe, so that it can also open it by name (/dev/stdin) and read it
    // as a file; a write to a child that has gone is kept from raising SIGPIPE by the writer.
    // input[0] is the child's read end, input[1] ours; report carries a failed exec's errno.
    TFileHandle input[2];
    TFileHandle output[2];
    TFileHandle error[2];
    TFileHandle report[2];
    for (TFileHandle* pair : { input, output, error, report }) {
        if (!TFileHandle::OpenPipe(pair[0], pair[1], O_CLOEXEC, ErrorNumber))
            return false;
    }

    // Best effort: a system that refuses the size keeps its default pipe.
    const int pipeSize = ::fcntl(input[1].Get(), F_SETPIPE_SZ, InputPipeSize);
    const int inputCapacity = pipeSize > 0 ? pipeSize : ::fcntl(input[1].Get(), F_GETPIPE_SZ);

    TChildSide side;
    side.Parent = ::getpid();
    side.Input = input[0].Get();
    side.Output = output[1].Get();
    side.Error = error[1].Get();
    side.Report = report[1].Get();
    side.Path = Path.c_str();
    side.Argv = argv.data();
    side.Envp = envp.data();
    side.Limits = &Limits;
    const pid_t pid = CloneChild(side);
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
        ErrorNumber = pid < 0 ? startError : execError;
        return false;
    }

    Child.Pid = pid;
    Child.Starter = TStartingThread::Current();
    // The child's end can be waited for only through a descriptor of it; without one (an old
    // kernel) the waits for its end sleep in short steps.
    Child.PidHandle.Reset(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    Child.Input = std::move(input[1]);
    Child.InputReader = std::move(input[0]);
    Child.InputCapacity = inputCapacity;
    Child.Output = std::move(output[0]);
    Child.Error = std::move(error[0]);
    return true;
}
