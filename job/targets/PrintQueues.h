#pragma once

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
// anew at every call. Nothing when it does not answer, with the German reason and the system's
// in Reason (also when libcups cannot be loaded). The caller closes it with Cups().httpClose.
// Throws nothing.
http_t* ConnectScheduler(std::string& Reason, int TimeoutMs = 30000);

/**
 * The queues the print system offers, in its order (by name). False when the scheduler cannot
 * be asked, with the reason in Error; a scheduler without queues gives true and no queue.
 * Throws nothing.
 */
bool ListPrintQueues(std::vector<TPrintQueue>& Queues, std::string& Error);
