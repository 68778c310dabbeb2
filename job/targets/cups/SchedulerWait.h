#pragma once

#include <chrono>
#include <functional>
#include <string>

typedef struct _http_s http_t;

// The longest the program waits for the print scheduler: for the connection, and for each of
// its answers. A scheduler that takes the connection but has stopped answering (SIGSTOP, a
// hung machine) would otherwise hold the job for minutes.
inline constexpr int SchedulerTimeoutMs = 30000;

// The reason for a scheduler that does not answer: "Der Druckdienst (CUPS) antwortet nicht: "
// followed by Detail.
std::string SchedulerNotAnswering(const std::string& Detail);

/**
 * The waits on one connection to the scheduler, bounded. Attached to the connection, it lets
 * libcups wait in slices of 100 ms and gives a wait up once TimeoutMs have passed since the last
 * Restart (TimedOut() then says so), or as soon as CancelRequested says true (Cancelled(), which
 * stays). Restart before each request, so that the bound counts for each answer; where libcups
 * sends a request again after a wait it gave up, that costs one slice more, not another bound.
 * The object must outlive the connection's use. Throws nothing.
 *
 *     TSchedulerWait wait(SchedulerTimeoutMs);
 *     http_t* http = ConnectScheduler(reason, wait);
 *     wait.Restart();
 *     const int count = Cups().cupsGetDests2(http, &dests);
 *     if (wait.TimedOut())
 *         return Fail(wait.Reason());
 */
class TSchedulerWait
{
public:
    explicit TSchedulerWait(
        int TimeoutMs = SchedulerTimeoutMs, std::function<bool()> CancelRequested = {});
    TSchedulerWait(const TSchedulerWait&) = delete;
    TSchedulerWait& operator=(const TSchedulerWait&) = delete;

    int TimeoutMs() const { return static_cast<int>(FTimeout.count()); }

    // Lets the waits of Http go through this object; libcups must be loaded.
    void Attach(http_t* Http);
    // An answer is awaited from now on.
    void Restart();

    bool TimedOut() const { return FTimedOut; }
    bool Cancelled() const { return FCancelled; }
    // SchedulerNotAnswering with the bound: "... antwortet nicht: keine Antwort nach 30 s".
    std::string Reason() const;

private:
    static int KeepWaiting(http_t* Http, void* Wait);

    std::chrono::milliseconds FTimeout;
    std::function<bool()> FCancelRequested;
    std::chrono::steady_clock::time_point FDeadline;
    bool FTimedOut = false;
    bool FCancelled = false;
};
