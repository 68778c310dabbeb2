#pragma once

#include "platform/ChildLimits.h"
#include "platform/FileHandle.h"

#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

// How a child process comes to run: the program looked up, its environment, its limits, the
// clone and the child's side up to the exec. TChildProcess feeds, reads and reaps what this
// starts. Reports failure as the platform layer does: by its result, with the system's error
// number in the last parameter. Throws only std::bad_alloc.

// Program looked up in PATH as a shell does (a name with a slash is taken as it stands); empty
// with ErrorNumber set (ENOENT: there is none, EACCES: it may not be run) when there is none to
// run.
std::string FindProgram(const std::string& Program, int& ErrorNumber);

// Our environment for a child, with TMPDIR, TEMP and TMP set to Folder when it is not empty.
std::vector<std::string> ChildEnvironment(const std::string& Folder);

/**
 * The thread that started a child, as far as the child's life depends on it: the child gets
 * SIGKILL when that thread ends (the parent-death signal belongs to the thread that cloned,
 * not to the process), so the thread must live until the child has ended and been reaped.
 * Ended() tells whether it has ended meanwhile. Throws nothing but std::bad_alloc once per
 * thread.
 */
class TStartingThread
{
public:
    // The calling thread.
    static TStartingThread Current();
    bool Ended() const noexcept { return FAlive.expired(); }

private:
    std::weak_ptr<const char> FAlive;
};

// A started child: its process id and the descriptors it was given, our ends.
struct TStartedChild
{
    pid_t Pid = -1;
    // A descriptor of the child (pidfd), readable once it has ended; empty on an old kernel.
    TFileHandle PidHandle;
    TFileHandle Input; // our end of its standard input, a pipe
    // The pipe's read end, kept open so that what the child left unread can be counted after
    // its end (and so that its end never breaks the pipe under a write of ours).
    TFileHandle InputReader;
    int InputCapacity = 0; // the size of that pipe, 0 when unknown
    TFileHandle Output; // read end of its standard output
    TFileHandle Error; // read end of its standard error
    TStartingThread Starter;
};

/**
 * Starts the program at Path (what FindProgram found) as Name with Args, the environment for
 * TemporaryFolder (see ChildEnvironment) and Limits, the way posix_spawn does: in our memory,
 * the calling thread waiting until the child has called exec or ended. Its standard input,
 * output and error are pipes of which Child gets our ends, blocking, closed on exec. The child
 * starts with every signal at its default that we catch, SIGPIPE at its default, none blocked,
 * and it dies with the thread that started it (see TStartingThread). False when the child
 * could not be started or its exec failed, with the system's error number (ENOENT for a
 * program that has gone since the lookup); nothing is left running then.
 *
 *     int error = 0;
 *     const std::string path = FindProgram("gs", error);
 *     TStartedChild child;
 *     if (path.empty() || !StartChild(path, "gs", { "-q", "-" }, {}, {}, child, error))
 *         return Fail(ReasonText(error));
 */
bool StartChild(const std::string& Path, const std::string& Name,
    const std::vector<std::string>& Args, const std::string& TemporaryFolder,
    const TChildLimits& Limits, TStartedChild& Child, int& ErrorNumber);
