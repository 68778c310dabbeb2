/*
 * Asks the CUPS scheduler for its print queues. ListPrintQueues gets its connection from
 * ConnectScheduler, fetches the destinations, closes the connection and fills the caller's list.
 * On failure both functions put a German message into the caller's string; on success they leave
 * that string alone.
 */
#include "job/PrintQueues.h"

#include "platform/PlatformFile.h"

#include <cups/cups.h>

#include <cerrno>

// Returns null on failure; otherwise the caller owns the connection and must end it with
// httpClose.
http_t* ConnectScheduler(std::string& Reason, int TimeoutMs)
{
    // A changed CUPS_SERVER counts from the next job on.
    cupsSetServer(nullptr);
    http_t* http = httpConnect2(
        cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, TimeoutMs, nullptr);
    if (!http) {
        const char* reason = cupsLastErrorString();
        Reason = "Der Druckdienst (CUPS) antwortet nicht: "
            + (reason && *reason ? std::string(reason) : ReasonText(errno));
    }
    return http;
}

bool ListPrintQueues(std::vector<TPrintQueue>& Queues, std::string& Error)
{
    Queues.clear();
    http_t* http = ConnectScheduler(Error);
    if (!http)
        return false;
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(http, &dests);
    httpClose(http);
    // A count of 0 can mean an error or simply no queues, so the status decides: "not found"
    // passes as success with an empty list.
    if (count == 0 && cupsLastError() > IPP_STATUS_OK_CONFLICTING
        && cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND) {
        const char* reason = cupsLastErrorString();
        Error = "Der Druckdienst (CUPS) gibt die Warteschlangen nicht an: "
            + std::string(reason && *reason ? reason : "keine Angabe");
        cupsFreeDests(count, dests);
        return false;
    }
    for (int i = 0; i < count; ++i) {
        const cups_dest_t& dest = dests[i];
        // An instance ("laser/duplex") is a set of options of its queue, not a queue.
        if (dest.instance)
            continue;
        const char* info = cupsGetOption("printer-info", dest.num_options, dest.options);
        Queues.push_back({ dest.name, info ? info : "", dest.is_default != 0 });
    }
    cupsFreeDests(count, dests);
    return true;
}
