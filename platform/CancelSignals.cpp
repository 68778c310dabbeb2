#include "platform/CancelSignals.h"

#include <atomic>
#include <csignal>

namespace {

std::atomic<int> Caught { 0 };
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

const int CancelSignals[] = { SIGINT, SIGTERM, SIGHUP };

void OnCancelSignal(int Signal)
{
    int none = 0;
    if (Caught.compare_exchange_strong(none, Signal) || none != Signal)
        return;
    // Asked twice: the default action, as if we had never caught it.
    ::signal(Signal, SIG_DFL);
    ::raise(Signal);
}

} // namespace

void CatchCancelSignals()
{
    struct sigaction action
    {
    };
    action.sa_handler = OnCancelSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted calls go on: the job asks for the cancel between its blocks and waits.
    action.sa_flags = SA_RESTART;
    for (const int signal : CancelSignals)
        ::sigaction(signal, &action, nullptr);
}

int CaughtCancelSignal() { return Caught.load(); }
