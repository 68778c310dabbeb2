#include "job/targets/cups/PrintQueues.h"

#include "job/targets/cups/CupsLibrary.h"
#include "platform/PlatformFile.h"

#include <cerrno>
#include <utility>

http_t* ConnectScheduler(std::string& Reason, TSchedulerWait& Wait)
{
    // Every way to the print system starts here, so the library is loaded here.
    if (!LoadCupsLibrary(Reason))
        return nullptr;
    const TCupsLibrary& cups = Cups();
    // A changed CUPS_SERVER counts from the next job on.
    cups.cupsSetServer(nullptr);
    http_t* http = cups.httpConnect2(cups.cupsServer(), cups.ippPort(), nullptr, AF_UNSPEC,
        cups.cupsEncryption(), 1, Wait.TimeoutMs(), nullptr);
    if (!http) {
        const char* reason = cups.cupsLastErrorString();
        Reason = SchedulerNotAnswering(reason && *reason ? std::string(reason) : ReasonText(errno));
        return nullptr;
    }
    Wait.Attach(http);
    // A stopped scheduler takes connections all the same (the system queues them). Asked
    // here, on this connection, its silence ends within the bound; asked first by libcups
    // while it looks a queue up, it would be asked again over a connection of libcups' own,
    // whose waits take minutes. Every scheduler answers this question, with or without a
    // default destination.
    Wait.Restart();
    ipp_t* answer = cups.cupsDoRequest(http, cups.ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), "/");
    if (answer)
        cups.ippDelete(answer);
    if (Wait.TimedOut() || Wait.Cancelled()) {
        cups.httpClose(http);
        // A cancelled wait is the caller's to report, as Wait tells it.
        Reason = Wait.TimedOut() ? Wait.Reason() : std::string();
        return nullptr;
    }
    return http;
}

bool ListPrintQueues(std::vector<TPrintQueue>& Queues, std::string& Error, int TimeoutMs,
    std::function<bool()> CancelRequested)
{
    Queues.clear();
    Error.clear();
    TSchedulerWait wait(TimeoutMs, std::move(CancelRequested));
    http_t* http = ConnectScheduler(Error, wait);
    if (!http)
        return false;
    cups_dest_t* dests = nullptr;
    wait.Restart();
    const int count = Cups().cupsGetDests2(http, &dests);
    Cups().httpClose(http);
    if (wait.TimedOut() || wait.Cancelled()) {
        Error = wait.TimedOut() ? wait.Reason() : std::string();
        Cups().cupsFreeDests(count, dests);
        return false;
    }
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
