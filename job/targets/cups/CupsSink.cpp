#include "job/targets/cups/CupsSink.h"

#include "job/targets/PortAssignment.h"
#include "job/targets/StreamSink.h"
#include "job/targets/TargetFailure.h"
#include "job/targets/cups/CupsLibrary.h"
#include "job/targets/cups/PrintQueues.h"
#include "lib/Errors.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int CancelTimeoutMs = 3000;

// The scheduler's words for its last answer, for the second line of a message.
std::string SchedulerReason()
{
    const char* text = Cups().cupsLastErrorString();
    return text && *text ? std::string(text) : std::string("keine Angabe des Druckdienstes");
}

// Why a destination of a scheduler that answers could not be found.
std::string DestinationFailure(const std::string& Queue)
{
    if (Queue.empty())
        return "Es ist kein Standarddrucker eingerichtet: " + SchedulerReason();
    return "Die Warteschlange „" + Queue + "“ gibt es nicht: " + SchedulerReason();
}

class TCupsSink : public TStreamSink
{
public:
    explicit TCupsSink(const TCupsTarget& Target)
        : FTarget(Target)
        , FName(QueueDisplayName(Target.Queue))
        , FWait(Target.TimeoutMs, Target.CancelRequested)
    {
    }

    ~TCupsSink() override
    {
        Abort();
        Release();
    }

    void Open()
    {
        // One connection to the scheduler for the whole job; it stands for every queue it
        // has, those it made for network printers included.
        std::string unreachable;
        FHttp = ConnectScheduler(unreachable, FWait);
        CheckAnswered();
        if (!FHttp)
            ThrowOpenFailure(unreachable);
        FWait.Restart();
        FDest = Cups().cupsGetNamedDest(
            FHttp, FTarget.Queue.empty() ? nullptr : FTarget.Queue.c_str(), nullptr);
        CheckAnswered();
        if (!FDest)
            ThrowOpenFailure(DestinationFailure(FTarget.Queue));
        FName = FTarget.Queue.empty() ? QueueDisplayName(FDest->name) : FTarget.Queue;
        FWait.Restart();
        FInfo = Cups().cupsCopyDestInfo(FHttp, FDest);
        CheckAnswered();
        if (!FInfo)
            ThrowOpenFailure(
                "Der Druckdienst gibt keine Auskunft über „" + FName + "“: " + SchedulerReason());

        cups_option_t* options = nullptr;
        int count = 0;
        // Copies stay in the document; only the duplex wish is told to the queue as well.
        if (FTarget.Duplex)
            count =
                Cups().cupsAddOption(CUPS_SIDES, CUPS_SIDES_TWO_SIDED_PORTRAIT, count, &options);
        int jobId = 0;
        FWait.Restart();
        const ipp_status_t created = Cups().cupsCreateDestJob(
            FHttp, FDest, FInfo, &jobId, FTarget.JobName.c_str(), count, options);
        Cups().cupsFreeOptions(count, options);
        CheckAnswered();
        if (created > IPP_STATUS_OK_CONFLICTING || jobId <= 0)
            ThrowOpenFailure("Der Druckdienst nimmt den Auftrag nicht an: " + SchedulerReason());
        FJobId = jobId;
        FWait.Restart();
        const http_status_t started = Cups().cupsStartDestDocument(FHttp, FDest, FInfo, FJobId,
            FTarget.JobName.c_str(), CUPS_FORMAT_POSTSCRIPT, 0, nullptr, 1);
        if (started != HTTP_STATUS_CONTINUE) {
            const std::string reason = SchedulerReason();
            Abort();
            CheckAnswered();
            ThrowOpenFailure("Der Druckdienst nimmt das Dokument nicht an: " + reason);
        }
        FOpen = true;
    }

    void Finish() override
    {
        CheckOpen();
        WriteBuffer();
        FOpen = false;
        FWait.Restart();
        const ipp_status_t finished = Cups().cupsFinishDestDocument(FHttp, FDest, FInfo);
        if (FWait.Cancelled())
            throw EJobCancelled();
        if (FWait.TimedOut())
            Fail(FWait.Reason(), "beenden");
        if (finished > IPP_STATUS_OK_CONFLICTING)
            Fail("Der Druckdienst hat den Auftrag nicht angenommen: " + SchedulerReason(),
                "beenden");
        // A job that the scheduler has already given up on was not printed.
        std::string state;
        if (JobEndedWithoutPrinting(state))
            Fail("Der Druckdienst hat den Auftrag abgebrochen: " + state, "beenden");
        FJobId = 0;
    }

    void Abort() noexcept override
    {
        FOpen = false;
        CancelJob();
    }

    const std::string& Name() const override { return FName; }

private:
    // After a wait of the opening: a cancelled one ends the job, one that the scheduler left
    // unanswered is the reason it cannot be opened.
    void CheckAnswered() const
    {
        if (FWait.Cancelled())
            throw EJobCancelled();
        if (FWait.TimedOut())
            ThrowOpenFailure(FWait.Reason());
    }

    void CheckOpen() const override
    {
        if (!FOpen)
            throw EWriteError(MessageName(), "schreiben", 0, "Der Auftrag ist schon beendet.");
    }

    void Send(const char* Data, std::size_t Size) override
    {
        FWait.Restart();
        if (Cups().cupsWriteRequestData(FHttp, Data, Size) == HTTP_STATUS_CONTINUE)
            return;
        FOpen = false;
        // The job itself is cancelled by Abort, which the caller of a cancelled job calls.
        if (FWait.Cancelled())
            throw EJobCancelled();
        if (FWait.TimedOut())
            Fail(FWait.Reason(), "schreiben");
        // The scheduler's answer, if it gave one before it closed the request, says why.
        Cups().cupsFinishDestDocument(FHttp, FDest, FInfo);
        Fail("Der Druckdienst nimmt keine Daten mehr an: " + SchedulerReason(), "schreiben");
    }

    // Asks the scheduler for the job's state; true when it was aborted or cancelled, with the
    // scheduler's message in State.
    bool JobEndedWithoutPrinting(std::string& State)
    {
        ipp_t* request = Cups().ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
        char uri[HTTP_MAX_URI];
        Cups().httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost",
            0, "/jobs/%d", FJobId);
        Cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
        Cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name",
            nullptr, Cups().cupsUser());
        FWait.Restart();
        ipp_t* response = Cups().cupsDoRequest(FHttp, request, "/");
        bool ended = false;
        if (response) {
            ipp_attribute_t* state = Cups().ippFindAttribute(response, "job-state", IPP_TAG_ENUM);
            const int value = state ? Cups().ippGetInteger(state, 0) : 0;
            ended = value == IPP_JSTATE_ABORTED || value == IPP_JSTATE_CANCELED;
            ipp_attribute_t* message =
                Cups().ippFindAttribute(response, "job-state-message", IPP_TAG_TEXT);
            const char* text = message ? Cups().ippGetString(message, 0, nullptr) : nullptr;
            State = text ? text : "keine Angabe des Druckdienstes";
            Cups().ippDelete(response);
        }
        return ended;
    }

    [[noreturn]] void Fail(const std::string& Reason, const char* Operation)
    {
        CancelJob();
        throw ETargetFailure(Reason, MessageName(), Operation);
    }

    // The name the messages give the queue, as the job knows it: the default queue is
    // "Standarddrucker", whichever queue that turns out to be.
    std::string MessageName() const { return QueueDisplayName(FTarget.Queue); }

    [[noreturn]] void ThrowOpenFailure(const std::string& Reason) const
    {
        throw EFOpenError(MessageName(), Reason);
    }

    // The job's connection may stand in the middle of its document, so it is closed and the
    // cancel goes over a new one; a scheduler that does not answer holds it up for a few
    // seconds at most.
    void CancelJob() noexcept
    {
        if (FJobId <= 0 || !FDest)
            return;
        if (FHttp)
            Cups().httpClose(FHttp);
        FHttp = nullptr;
        if (FInfo)
            Cups().cupsFreeDestInfo(FInfo);
        FInfo = nullptr;
        std::string ignored;
        TSchedulerWait wait(std::min(CancelTimeoutMs, FTarget.TimeoutMs));
        if (http_t* http = ConnectScheduler(ignored, wait)) {
            wait.Restart();
            Cups().cupsCancelDestJob(http, FDest, FJobId);
            Cups().httpClose(http);
        }
        FJobId = 0;
    }

    void Release() noexcept
    {
        if (FInfo)
            Cups().cupsFreeDestInfo(FInfo);
        if (FHttp)
            Cups().httpClose(FHttp);
        if (FDest)
            Cups().cupsFreeDests(1, FDest);
        FInfo = nullptr;
        FHttp = nullptr;
        FDest = nullptr;
    }

    TCupsTarget FTarget;
    std::string FName;
    TSchedulerWait FWait;
    cups_dest_t* FDest = nullptr;
    http_t* FHttp = nullptr;
    cups_dinfo_t* FInfo = nullptr;
    int FJobId = 0;
    bool FOpen = false;
};

} // namespace

std::string CupsJobName(const std::string& Directory) { return "Mosaikor: " + Directory; }

std::unique_ptr<TByteSink> OpenCupsSink(const TCupsTarget& Target)
{
    auto sink = std::make_unique<TCupsSink>(Target);
    sink->Open();
    return sink;
}
