#include "platform/NoPipeSignal.h"

#include <cerrno>
#include <ctime>

#include <pthread.h>

namespace {

bool PipeSignalPending()
{
    sigset_t pending;
    return ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
}

} // namespace

TNoPipeSignal::TNoPipeSignal(bool Active) noexcept
    : FActive(Active)
{
    if (!FActive)
        return;
    sigemptyset(&FSet);
    sigaddset(&FSet, SIGPIPE);
    FWasPending = PipeSignalPending();
    ::pthread_sigmask(SIG_BLOCK, &FSet, &FOld);
}

TNoPipeSignal::~TNoPipeSignal()
{
    if (!FActive)
        return;
    const int error = errno;
    // Signals of one kind do not queue: a pending one that was there before is the same one
    // still, and belongs to whoever raised it.
    if (!FWasPending && PipeSignalPending()) {
        const timespec now {};
        while (::sigtimedwait(&FSet, nullptr, &now) < 0 && errno == EINTR) { }
    }
    ::pthread_sigmask(SIG_SETMASK, &FOld, nullptr);
    errno = error;
}
