#pragma once

#include "job/targets/cups/SchedulerWait.h"

#include <functional>
#include <string>
#include <vector>

// One queue of the print system.
struct TPrintQueue
{
    std::string Name;
    std::string Description; // its "printer-info"; may be empty
    bool IsDefault = false;
};

typedef struct _http_s http_t;

// A connection to the scheduler that CUPS_SERVER or the client configuration names, looked up
// anew at every call, with its waits going through Wait. The scheduler has answered a first
// question on it: one that takes the connection but answers nothing gives nothing within
// Wait's bound. Nothing when it does not answer, with the German reason and the system's in
// Reason (also when libcups cannot be loaded). The caller closes it with Cups().httpClose.
// Throws nothing.
http_t* ConnectScheduler(std::string& Reason, TSchedulerWait& Wait);

/**
 * The queues the print system offers, in its order (by name). False when the scheduler cannot
 * be asked or gives no answer within TimeoutMs, with the reason in Error; a scheduler without
 * queues gives true and no queue. CancelRequested, when given, is asked while an answer is
 * awaited (on the calling thread): once it says true the question is given up, and the result
 * is false with an empty Error. Throws nothing.
 */
bool ListPrintQueues(std::vector<TPrintQueue>& Queues, std::string& Error,
    int TimeoutMs = SchedulerTimeoutMs, std::function<bool()> CancelRequested = {});
