#include "platform/ProcessAlive.h"

#include <cerrno>
#include <csignal>
#include <sys/types.h>
#include <unistd.h>

bool ProcessExists(long long Pid)
{
    if (Pid <= 0 || Pid != static_cast<pid_t>(Pid))
        return false;
    // Signal 0 checks without sending anything; a process of another user answers EPERM.
    return ::kill(static_cast<pid_t>(Pid), 0) == 0 || errno == EPERM;
}

long long CurrentProcessId() { return static_cast<long long>(::getpid()); }

unsigned CurrentUserId() { return static_cast<unsigned>(::getuid()); }
