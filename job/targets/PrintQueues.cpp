#include "job/targets/PrintQueues.h"

#include "job/targets/CupsLibrary.h"
#include "platform/PlatformFile.h"

#include <cerrno>

http_t* ConnectScheduler(std::string& Reason, int TimeoutMs)
{
    // Every way to the print system starts here, so the library is loaded here.
    if (!LoadCupsLibrary(Reason))
        return nullptr;
    const TCupsLibrary& cups = Cups();
    // A changed CUPS_SERVER counts from the next job on.
    cups.cupsSetServer(nullptr);
    http_t* http = cups.httpConnect2(cups.cupsServer(), cups.ippPort(), nullptr, AF_UNSPEC,
        cups.cupsEncryption(), 1, TimeoutMs, nullptr);
    if (!http) {
        const char* reason = cups.cupsLastErrorString();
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
    const int count = Cups().cupsGetDests2(http, &dests);
    Cups().httpClose(http);
    if (count == 0 && Cups().cupsLastError() > IPP_STATUS_OK_CONFLICTING
        && Cups().cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND) {
        const char* reason = Cups().cupsLastErrorString();
        Error = "Der Druckdienst (CUPS) gibt die Warteschlangen nicht an: "
            + std::string(reason && *reason ? reason : "keine Angabe");
        Cups().cupsFreeDests(count, dests);
        return false;
    }
    for (int i = 0; i < count; ++i) {
        const cups_dest_t& dest = dests[i];
        // An instance ("laser/duplex") is a set of options of its queue, not a queue.
        if (dest.instance)
            continue;
        const char* info = Cups().cupsGetOption("printer-info", dest.num_options, dest.options);
        Queues.push_back({ dest.name, info ? info : "", dest.is_default != 0 });
    }
    Cups().cupsFreeDests(count, dests);
    return true;
}
