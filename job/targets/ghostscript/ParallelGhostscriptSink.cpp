#include "job/targets/ghostscript/ParallelGhostscriptSink.h"

#include "job/targets/SinkBuffer.h"
#include "job/targets/TargetFailure.h"
#include "job/targets/ghostscript/Ghostscript.h"
#include "job/targets/ghostscript/GhostscriptFeeder.h"
#include "job/targets/ghostscript/GhostscriptFiles.h"
#include "job/targets/ghostscript/GhostscriptPageRouter.h"
#include "job/targets/ghostscript/PdfMergeStage.h"
#include "lib/Errors.h"
#include "platform/FileDuplicate.h"
#include "platform/OpenFileLimit.h"
#include "platform/PlatformFile.h"
#include "platform/PrivateFolder.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace {

// What the process holds open beside the EPS files kept for the processes, at most.
constexpr int HeldAnyway = 256;

// How many EPS files the processes may hold open for the ranges they still have to copy: half of
// what the process may open beside what it holds anyway, at most 4096.
int FileBudget()
{
    const std::optional<long> limit = OpenFileLimit();
    if (!limit)
        return 512;
    const long spare = *limit - HeldAnyway;
    return static_cast<int>(std::clamp(spare / 2, 0L, 4096L));
}

int ProcessCount(const TGhostscriptTarget& Target)
{
    if (Target.Processes > 0)
        return Target.Processes;
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : static_cast<int>(cores);
}

// The writer's side: it routes the document's parts (TGhostscriptPageRouter) to the feeders
// of the processes (TGhostscriptFeeder), and a PDF's parts end in the merge (TPdfMergeStage).
class TParallelGhostscriptSink : public TByteSink
{
public:
    explicit TParallelGhostscriptSink(const TGhostscriptTarget& Target)
        : FTarget(Target)
        , FRouter(ProcessCount(Target))
        , FMerge(FTarget, [this](int Index) { return PartPath(Index); })
        , FBuffer(TSinkBuffer::DefaultCapacity,
              [this](const char* Data, std::size_t Size) { Append(Data, Size); })
    {
        FContext.TargetName = FTarget.Name;
        FContext.Stop = [this] { return FStop.load() || CancelRequested(); };
        FContext.Failed = [this](std::exception_ptr Failure) { Failed(Failure); };
        FContext.PartMade = [this](int Index) { FMerge.Take(Index); };
        FContext.FileBudget = FileBudget();
    }

    ~TParallelGhostscriptSink() override
    {
        Abort();
        FMerge.Stop();
    }

    void Open()
    {
        if (!FFolder.Make("mosaikor-gs"))
            throw EFOpenError(FTarget.Name,
                std::string(GhostscriptCannotStart) + ReasonText(FFolder.ErrorCode()));
        if (Pdf())
            FMerge.OpenTarget();
        // Room for every descriptor the processes may hold, made while no process runs.
        ReserveDescriptors(FContext.FileBudget + HeldAnyway);
        // The first process starts at once, so that a target that cannot be made or a
        // Ghostscript that cannot be started fails the open, as with a single process.
        try {
            StartFeeder(true);
        } catch (...) {
            StopAll();
            RemoveEverything();
            throw;
        }
        // The merge's module loads, and each part is taken into the merge as soon as it is
        // made, while the other processes still work.
        if (Pdf())
            FMerge.StartMerging();
        FOwn.emplace(FTarget);
        FOpen = true;
    }

    void Write(const void* Data, std::size_t Size) override
    {
        CheckOpen();
        FBuffer.Write(Data, Size);
    }

    void CopyRange(
        int Fd, std::int64_t Offset, std::int64_t Length, const std::string& SourceName) override
    {
        CheckOpen();
        FBuffer.Flush();
        for (TGhostscriptFeeder* feeder : Destinations())
            feeder->CopyRange(Fd, Offset, Length, SourceName, FScratch, sizeof FScratch);
    }

    void BeginPage() override
    {
        CheckOpen();
        FBuffer.Flush();
        const int index = FRouter.BeginPage();
        while (static_cast<int>(FFeeders.size()) <= index)
            StartFeeder(false);
    }

    void BeginTrailer() override
    {
        CheckOpen();
        FBuffer.Flush();
        FRouter.BeginTrailer();
    }

    void ExpectPages(int Pages) override { FExpectedPages = Pages; }

    // Every process the pages will need starts now: each takes a while to start, and the last
    // would otherwise start only with its first page. One that then gets no page (a file could
    // not be read) is ended at the finish and leaves nothing.
    void PlanPages(int Pages) override
    {
        CheckOpen();
        const int wanted = FRouter.ProcessesFor(Pages);
        while (static_cast<int>(FFeeders.size()) < wanted)
            StartFeeder(false);
    }

    void Finish() override
    {
        CheckOpen();
        FBuffer.Flush();
        FOpen = false;
        const int started = static_cast<int>(FFeeders.size());
        for (const auto& feeder : FFeeders)
            feeder->Complete(FRouter.EndOf(feeder->Index(), started, Pdf(), FExpectedPages));
        for (const auto& feeder : FFeeders)
            feeder->Join();
        // Every process has ended: the part with page 1 lets go of the set's lock.
        if (!FFailure && !CancelRequested()) {
            for (const auto& feeder : FFeeders) {
                if (!FRouter.HoldsSet(feeder->Index(), Pdf()))
                    continue;
                try {
                    feeder->Part()->ReleaseFirstPage();
                } catch (...) {
                    Failed(std::current_exception());
                }
            }
        }
        if (CancelRequested()) {
            RemoveEverything();
            throw EJobCancelled();
        }
        if (FFailure) {
            RemoveEverything();
            std::rethrow_exception(FFailure);
        }
        if (!FRouter.PagesAgree(FExpectedPages))
            Fail("Das Dokument hat " + std::to_string(FRouter.Pages()) + " statt "
                + std::to_string(FExpectedPages) + " Seiten");
        if (Pdf())
            WriteMergedTarget();
        FFeeders.clear();
        FFolder.Remove();
    }

    void Abort() noexcept override
    {
        if (!FOpen && FFeeders.empty() && !FMerge.HoldsTarget())
            return;
        FOpen = false;
        StopAll();
        RemoveEverything();
    }

    const std::string& Name() const override { return FTarget.Name; }
    bool IsOwnName(const std::string& Path) const override { return FOwn->IsOwnName(Path); }
    bool IsOwnFile(const TFileStatus& Status) const override { return FOwn->IsOwnFile(Status); }
    void LookUpOwnFiles() override { FOwn->LookUp(); }

private:
    bool Pdf() const { return FTarget.Device == TGhostscriptDevice::Pdf; }
    bool CancelRequested() const { return FTarget.CancelRequested && FTarget.CancelRequested(); }

    void CheckOpen()
    {
        if (!FOpen)
            throw EWriteError(FTarget.Name, "schreiben", 0, GhostscriptTargetClosed);
        // A process that failed fails the job now, not only at its end.
        if (FFailed.load()) {
            FOpen = false;
            StopAll();
            RemoveEverything();
            std::rethrow_exception(FFailure);
        }
    }

    [[noreturn]] void Fail(const std::string& Reason)
    {
        RemoveEverything();
        throw ETargetFailure(Reason, FTarget.Name, "beenden");
    }

    // Where the bytes written now belong: every process for the header and the trailer, the
    // current page's process otherwise.
    std::vector<TGhostscriptFeeder*> Destinations()
    {
        std::vector<TGhostscriptFeeder*> all;
        if (FRouter.ToEveryProcess()) {
            for (const auto& feeder : FFeeders)
                all.push_back(feeder.get());
            return all;
        }
        return { FFeeders[static_cast<std::size_t>(FRouter.Current())].get() };
    }

    void Append(const char* Data, std::size_t Size)
    {
        if (FRouter.InHeader())
            FHeader.append(Data, Size); // a later process gets it at its start
        for (TGhostscriptFeeder* feeder : Destinations())
            feeder->Append(Data, Size);
    }

    // Starts the next process with the header written so far. First: wait until it has opened
    // and throw what its open threw.
    void StartFeeder(bool First)
    {
        const int index = static_cast<int>(FFeeders.size());
        auto feeder = std::make_unique<TGhostscriptFeeder>(index, FContext);
        feeder->Create(FFolder.Path() + "/teil-" + std::to_string(index + 1) + ".ps");
        TGhostscriptFeeder& made = *feeder;
        FFeeders.push_back(std::move(feeder));
        if (!FHeader.empty())
            made.Append(FHeader.data(), FHeader.size());
        std::future<std::exception_ptr> opened = made.Start(PartTarget(index));
        if (First) {
            if (std::exception_ptr failure = opened.get()) {
                made.Join();
                std::rethrow_exception(failure);
            }
        }
    }

    TGhostscriptTarget PartTarget(int Index) const
    {
        TGhostscriptTarget part = FTarget;
        part.Processes = 1;
        part.CancelRequested = FContext.Stop;
        if (Pdf()) {
            part.Path = PartPath(Index);
        } else {
            // A process makes the pages k, k + N, ... of the document.
            part.PageNumber = [this, Index](int Begun) { return FRouter.PageNumber(Index, Begun); };
        }
        return part;
    }

    std::string PartPath(int Index) const
    {
        return FFolder.Path() + "/teil-" + std::to_string(Index + 1) + ".pdf";
    }

    // The first failure of a process, while no stop was asked for, is the target's; the
    // others stop then.
    void Failed(std::exception_ptr Failure)
    {
        std::lock_guard<std::mutex> hold(FFailureLock);
        if (!FFailure && !FStop.load()) {
            FFailure = Failure;
            FFailed.store(true);
            FStop.store(true);
        }
    }

    void StopAll() noexcept
    {
        {
            std::lock_guard<std::mutex> hold(FFailureLock);
            FStop.store(true);
        }
        for (const auto& feeder : FFeeders) {
            feeder->Wake();
            feeder->Join();
        }
        FMerge.Stop();
    }

    // After every thread has ended: the files of every process, the merged target, the
    // private folder.
    void RemoveEverything() noexcept
    {
        FMerge.Remove();
        for (const auto& feeder : FFeeders)
            feeder->Discard();
        FFeeders.clear();
        FFolder.Remove();
    }

    void WriteMergedTarget()
    {
        std::string reason;
        switch (FMerge.Write(
            FRouter.Parts(static_cast<int>(FFeeders.size())), FRouter.Pages(), reason)) {
        case TPdfMergeStage::TEnd::Done:
            return;
        case TPdfMergeStage::TEnd::Cancelled:
            RemoveEverything();
            throw EJobCancelled();
        case TPdfMergeStage::TEnd::Failed:
            break;
        }
        Fail(reason);
    }

    TGhostscriptTarget FTarget;
    std::optional<TGhostscriptOwnOutput> FOwn; // made at the open
    TGhostscriptPageRouter FRouter;
    TFeedContext FContext;
    TPrivateFolder FFolder;
    TPdfMergeStage FMerge;
    TSinkBuffer FBuffer;
    std::vector<std::unique_ptr<TGhostscriptFeeder>> FFeeders;
    std::string FHeader; // the document's bytes before its first page
    int FExpectedPages = -1;
    bool FOpen = false;
    char FScratch[65536];

    std::atomic<bool> FStop { false };
    std::atomic<bool> FFailed { false };
    std::mutex FFailureLock;
    std::exception_ptr FFailure; // under FFailureLock until the threads have ended
};

} // namespace

std::unique_ptr<TByteSink> OpenParallelGhostscriptSink(const TGhostscriptTarget& Target)
{
    auto sink = std::make_unique<TParallelGhostscriptSink>(Target);
    sink->Open();
    return sink;
}
