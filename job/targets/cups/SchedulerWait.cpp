/*
 * Bounds the blocking waits of libcups on one connection. Attach registers KeepWaiting, which
 * libcups calls whenever a slice passes without data; it returns 1 to go on or 0 to give up, and
 * leaves the cause in a flag. Restart moves the deadline, so it belongs before each request, and
 * the flags are read after it.
 */
#include "job/targets/cups/SchedulerWait.h"

#include "job/targets/cups/CupsLibrary.h"

#include <utility>

namespace {

// The longest wait of libcups between two looks at the bound and the cancel check.
constexpr double WaitSlice = 0.1;

// A bound as a message gives it: "30 s", "1,5 s".
std::string SecondsText(std::chrono::milliseconds Bound)
{
    const long long ms = Bound.count();
    std::string text = std::to_string(ms / 1000);
    // Tenths are cut, not rounded: 1590 ms gives "1,5 s", 2050 ms gives "2 s".
    if (const long long tenths = (ms % 1000) / 100; tenths != 0)
        text += "," + std::to_string(tenths);
    return text + " s";
}

} // namespace

std::string SchedulerNotAnswering(const std::string& Detail)
{
    return "Der Druckdienst (CUPS) antwortet nicht: " + Detail;
}

TSchedulerWait::TSchedulerWait(int TimeoutMs, std::function<bool()> CancelRequested)
    : FTimeout(TimeoutMs)
    , FCancelRequested(std::move(CancelRequested))
    , FDeadline(std::chrono::steady_clock::now() + FTimeout)
{
}

void TSchedulerWait::Attach(http_t* Http)
{
    Cups().httpSetTimeout(Http, WaitSlice, &TSchedulerWait::KeepWaiting, this);
}

void TSchedulerWait::Restart()
{
    FDeadline = std::chrono::steady_clock::now() + FTimeout;
    FTimedOut = false;
}

std::string TSchedulerWait::Reason() const
{
    return SchedulerNotAnswering("keine Antwort nach " + SecondsText(FTimeout));
}

int TSchedulerWait::KeepWaiting(http_t*, void* Wait)
{
    auto* self = static_cast<TSchedulerWait*>(Wait);
    // The cancel check comes before the deadline, so a look that finds both reports a cancel and
    // leaves FTimedOut alone.
    if (self->FCancelRequested && self->FCancelRequested()) {
        self->FCancelled = true;
        return 0;
    }
    if (std::chrono::steady_clock::now() >= self->FDeadline) {
        self->FTimedOut = true;
        return 0;
    }
    return 1;
}
