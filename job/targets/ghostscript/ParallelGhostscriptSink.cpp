#include "job/targets/ghostscript/ParallelGhostscriptSink.h"

#include "job/targets/SinkBuffer.h"
#include "job/targets/TargetFailure.h"
#include "job/targets/ghostscript/GhostscriptFiles.h"
#include "job/targets/ghostscript/GhostscriptPart.h"
#include "job/targets/ghostscript/PdfMerge.h"
#include "lib/Errors.h"
#include "platform/FileDuplicate.h"
#include "platform/FileHandle.h"
#include "platform/OpenFileLimit.h"
#include "platform/PlatformFile.h"
#include "platform/PrivateFolder.h"
#include "platform/SpoolFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace {

// What the feeding threads' waits last at most, so that a stop is seen within this time.
constexpr auto FeedSlice = std::chrono::milliseconds(100);
// A spool file is cut free behind its feeder in steps of this many bytes.
constexpr std::int64_t PunchStep = 4 * 1024 * 1024;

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

// The share of one process: its spool file, what of it is ready to be fed, and its thread.
struct TShare
{
    struct TPiece
    {
        std::int64_t Offset = 0;
        std::int64_t Length = 0;
        std::string SourceName; // the EPS file whose bytes these are; empty: the job's lines
        // An EPS file's own descriptor (a duplicate), the range being in it; empty: the range
        // is in the spool.
        TFileHandle File;
    };

    int Index = 0;
    // Its End is the writer's, what is cut free behind the feeding the thread's.
    TSpoolFile Spool;
    int Pages = 0; // pages given to it
    std::unique_ptr<TGhostscriptPart> Part;
    std::thread Feeder;

    std::mutex Lock;
    std::condition_variable Ready;
    std::deque<TPiece> Pieces; // under Lock
    bool Complete = false; // under Lock: the document has ended
    int SetPages = -1; // under Lock: the pages of the whole document, once complete
    int ExpectedPages = -1; // under Lock
    bool Unused = false; // under Lock: started for pages that did not come
    bool IntoMerge = false; // under Lock: its PDF goes into the merge once it is made
};

class TParallelGhostscriptSink : public TByteSink
{
public:
    explicit TParallelGhostscriptSink(const TGhostscriptTarget& Target)
        : FTarget(Target)
        , FMaxProcesses(ProcessCount(Target))
        , FBuffer(TSinkBuffer::DefaultCapacity,
              [this](const char* Data, std::size_t Size) { Append(Data, Size); })
    {
    }

    ~TParallelGhostscriptSink() override
    {
        Abort();
        StopMerger();
    }

    void Open()
    {
        if (const int error = FFolder.Make("mosaikor-gs"))
            throw EFOpenError(
                FTarget.Name, "Ghostscript kann nicht gestartet werden: " + ReasonText(error));
        if (FTarget.Device == TGhostscriptDevice::Pdf)
            OpenMergedTarget();
        // Room for every descriptor the processes may hold, made while no process runs.
        ReserveDescriptors(FFileBudget + HeldAnyway);
        // The first process starts at once, so that a target that cannot be made or a
        // Ghostscript that cannot be started fails the open, as with a single process.
        try {
            StartShare(true);
        } catch (...) {
            StopAll();
            RemoveEverything();
            throw;
        }
        // The merge's module loads, and each part is taken into the merge as soon as it is
        // made, while the other processes still work.
        if (FTarget.Device == TGhostscriptDevice::Pdf)
            FMerger = std::thread([this] { TakeParts(); });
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
        for (TShare* share : Destinations())
            CopyIntoSpool(*share, Fd, Offset, Length, SourceName);
    }

    void BeginPage() override
    {
        CheckOpen();
        FBuffer.Flush();
        FInHeader = false;
        FInTrailer = false;
        FMarked.store(true);
        const int index = FPages % FMaxProcesses;
        if (index >= static_cast<int>(FShares.size()))
            StartShare(false);
        FCurrent = FShares[static_cast<std::size_t>(index)].get();
        ++FCurrent->Pages;
        ++FPages;
    }

    void BeginTrailer() override
    {
        CheckOpen();
        FBuffer.Flush();
        FInHeader = false;
        FInTrailer = true;
    }

    void ExpectPages(int Pages) override { FExpectedPages = Pages; }

    // Every process the pages will need starts now: each takes a while to start, and the last
    // would otherwise start only with its first page. One that then gets no page (a file could
    // not be read) is ended at the finish and leaves nothing.
    void PlanPages(int Pages) override
    {
        CheckOpen();
        const int wanted = std::min(FMaxProcesses, Pages);
        while (static_cast<int>(FShares.size()) < wanted)
            StartShare(false);
    }

    void Finish() override
    {
        CheckOpen();
        FBuffer.Flush();
        FOpen = false;
        const bool merge = FTarget.Device == TGhostscriptDevice::Pdf && FMarked
            && std::count_if(FShares.begin(), FShares.end(),
                   [](const auto& share) { return share->Pages > 0; })
                > 1;
        for (const auto& share : FShares) {
            std::lock_guard<std::mutex> hold(share->Lock);
            share->Complete = true;
            share->IntoMerge = merge && share->Pages > 0;
            // Without marks the first process had the whole document.
            share->SetPages = FMarked ? FPages : FExpectedPages;
            share->ExpectedPages = FExpectedPages < 0 ? -1
                : FMarked                             ? share->Pages
                                                      : FExpectedPages;
            share->Unused = FMarked && share->Pages == 0;
            share->Ready.notify_all();
        }
        for (const auto& share : FShares) {
            if (share->Feeder.joinable())
                share->Feeder.join();
        }
        // Every process has ended: the part with page 1 lets go of the set's lock.
        if (!FFailure && !CancelRequested()) {
            for (const auto& share : FShares) {
                if (!HoldsSet(*share))
                    continue;
                try {
                    share->Part->ReleaseFirstPage();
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
        if (FMarked && FExpectedPages >= 0 && FExpectedPages != FPages)
            Fail("Das Dokument hat " + std::to_string(FPages) + " statt "
                + std::to_string(FExpectedPages) + " Seiten");
        if (FTarget.Device == TGhostscriptDevice::Pdf)
            WriteMergedTarget();
        FShares.clear();
        FFolder.Remove();
    }

    void Abort() noexcept override
    {
        if (!FOpen && FShares.empty() && !FMerged)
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
    std::vector<TShare*> Destinations()
    {
        std::vector<TShare*> all;
        if (FInHeader || FInTrailer) {
            for (const auto& share : FShares)
                all.push_back(share.get());
            return all;
        }
        return { FCurrent };
    }

    void Append(const char* Data, std::size_t Size)
    {
        if (FInHeader)
            FHeader.append(Data, Size); // a later process gets it at its start
        for (TShare* share : Destinations())
            AppendToSpool(*share, Data, Size, {});
    }

    [[noreturn]] void SpoolFailed(int Error)
    {
        ThrowTargetWriteError(FTarget.Name, ReasonText(Error), Error);
    }

    void AppendToSpool(
        TShare& Share, const char* Data, std::size_t Size, const std::string& SourceName)
    {
        const std::int64_t begin = Share.Spool.End();
        if (const int error = Share.Spool.Append(Data, Size))
            SpoolFailed(error);
        Publish(Share, begin, SourceName);
    }

    void CopyIntoSpool(TShare& Share, int Fd, std::int64_t Offset, std::int64_t Length,
        const std::string& SourceName)
    {
        // The range stays in its file while descriptors are to spare: the process's thread
        // copies it into its pipe, and the writer has copied nothing. Only beyond the budget
        // do the bytes go into the spool, so that a process far behind keeps no more files
        // open, and the writer still does not wait for it.
        // A file that ends before the range does fails here, as with a single process; a
        // failed read of the disk comes later, from the process's thread, and fails the
        // writer's next call. Only regular files are kept for later: what a pipe or a device
        // gives is read now.
        const std::optional<std::int64_t> size = RegularFileSize(Fd);
        if (size && *size < Offset + Length)
            ThrowSourceReadError(SourceName, 0);
        if (size && Length > 0 && FFileReferences.load() < FFileBudget) {
            TFileHandle file = DuplicateFileHandle(Fd);
            if (file.IsOpen()) {
                ++FFileReferences;
                std::lock_guard<std::mutex> hold(Share.Lock);
                Share.Pieces.push_back({ Offset, Length, SourceName, std::move(file) });
                Share.Ready.notify_one();
                return;
            }
        }
        const std::int64_t begin = Share.Spool.End();
        int error = 0;
        const TCopyOutcome outcome =
            Share.Spool.AppendRange(Fd, Offset, Length, FScratch, sizeof FScratch, error);
        if (outcome == TCopyOutcome::ReadFailed || outcome == TCopyOutcome::SourceEnded)
            ThrowSourceReadError(SourceName, error);
        if (outcome == TCopyOutcome::WriteFailed)
            SpoolFailed(error);
        Publish(Share, begin, SourceName);
    }

    void Publish(TShare& Share, std::int64_t Begin, const std::string& SourceName)
    {
        const std::int64_t end = Share.Spool.End();
        if (end == Begin)
            return;
        std::lock_guard<std::mutex> hold(Share.Lock);
        Share.Pieces.push_back({ Begin, end - Begin, SourceName, {} });
        Share.Ready.notify_one();
    }

    // Starts the next process with the header written so far. First: wait until it has opened
    // and throw what its open threw.
    void StartShare(bool First)
    {
        auto share = std::make_unique<TShare>();
        share->Index = static_cast<int>(FShares.size());
        const std::string spool =
            FFolder.Path() + "/teil-" + std::to_string(share->Index + 1) + ".ps";
        if (const int error = share->Spool.Create(spool))
            SpoolFailed(error);
        TShare& made = *share;
        FShares.push_back(std::move(share));
        if (!FHeader.empty())
            AppendToSpool(made, FHeader.data(), FHeader.size(), {});
        std::promise<std::exception_ptr> opened;
        std::future<std::exception_ptr> openResult = opened.get_future();
        made.Feeder = std::thread(
            [this, &made, opened = std::move(opened)]() mutable { Feed(made, opened); });
        if (First) {
            if (std::exception_ptr failure = openResult.get()) {
                made.Feeder.join();
                std::rethrow_exception(failure);
            }
        }
    }

    TGhostscriptTarget PartTarget(int Index) const
    {
        TGhostscriptTarget part = FTarget;
        part.Processes = 1;
        part.CancelRequested = [this] { return FStop.load() || CancelRequested(); };
        if (FTarget.Device == TGhostscriptDevice::Pdf) {
            part.Path = PartPath(Index);
        } else {
            // A process makes the pages k, k + N, ... of the document. A writer that marks no
            // pages gives the whole document to the first process, whose pages then follow
            // one another. The first mark comes before any page's bytes, so a process has seen
            // it before it makes its second page.
            part.PageNumber = [this, Index](int Begun) {
                return FMarked.load() ? Index + 1 + Begun * FMaxProcesses : Begun + 1;
            };
        }
        return part;
    }

    std::string PartPath(int Index) const
    {
        return FFolder.Path() + "/teil-" + std::to_string(Index + 1) + ".pdf";
    }

    // The thread of one process: it starts Ghostscript (which dies with the thread), feeds
    // it from the spool and ends it. What fails is kept for the writer.
    void Feed(TShare& Share, std::promise<std::exception_ptr>& Opened)
    {
        try {
            Share.Part = OpenGhostscriptPart(PartTarget(Share.Index));
        } catch (...) {
            const std::exception_ptr failure = std::current_exception();
            Opened.set_value(failure);
            Failed(failure);
            return;
        }
        Opened.set_value(nullptr);
        try {
            for (;;) {
                TShare::TPiece piece;
                int setPages = -1;
                int expected = -1;
                bool complete = false;
                bool unused = false;
                bool intoMerge = false;
                {
                    std::unique_lock<std::mutex> hold(Share.Lock);
                    Share.Ready.wait_for(hold, FeedSlice,
                        [&Share] { return !Share.Pieces.empty() || Share.Complete; });
                    if (!Share.Pieces.empty()) {
                        piece = std::move(Share.Pieces.front());
                        Share.Pieces.pop_front();
                    } else if (Share.Complete) {
                        complete = true;
                        setPages = Share.SetPages;
                        expected = Share.ExpectedPages;
                        unused = Share.Unused;
                        intoMerge = Share.IntoMerge;
                    }
                }
                if (FStop.load() || CancelRequested())
                    throw EJobCancelled();
                if (complete && unused) {
                    Share.Part->RemoveOutput();
                    return;
                }
                if (complete) {
                    if (HoldsSet(Share))
                        Share.Part->HoldFirstPage();
                    Share.Part->KeepPagesOfSet(setPages);
                    if (expected >= 0)
                        Share.Part->ExpectPages(expected);
                    Share.Part->Finish();
                    if (intoMerge)
                        HandToMerger(Share.Index);
                    return;
                }
                if (piece.Length == 0)
                    continue;
                if (piece.File.IsOpen()) {
                    FeedFile(Share, piece);
                    continue;
                }
                if (piece.SourceName.empty())
                    FeedLines(Share, piece);
                else
                    Share.Part->CopyRange(
                        Share.Spool.Get(), piece.Offset, piece.Length, piece.SourceName);
                const std::int64_t fed = piece.Offset + piece.Length;
                // What has gone into the pipe is needed no more: the spool stays small. Pages
                // spliced into the pipe keep their bytes when the spool is cut free under them.
                // A file system without holes keeps it all, which costs disk, not correctness.
                if (fed - Share.Spool.Dropped() >= PunchStep)
                    Share.Spool.DropBefore(fed);
            }
        } catch (...) {
            Share.Part->Abort();
            Failed(std::current_exception());
        }
    }

    // A range of an EPS file from its own descriptor, which is closed afterwards, whatever
    // happened, and given back to the budget.
    void FeedFile(TShare& Share, TShare::TPiece& Piece)
    {
        struct TRelease
        {
            TFileHandle File;
            std::atomic<int>& References;
            ~TRelease()
            {
                File.Reset();
                --References;
            }
        } held { std::move(Piece.File), FFileReferences };
        Share.Part->CopyRange(held.File.Get(), Piece.Offset, Piece.Length, Piece.SourceName);
    }

    void FeedLines(TShare& Share, const TShare::TPiece& Piece)
    {
        char block[65536];
        std::int64_t at = Piece.Offset;
        const std::int64_t end = Piece.Offset + Piece.Length;
        while (at < end) {
            const std::size_t want =
                static_cast<std::size_t>(std::min<std::int64_t>(end - at, sizeof block));
            int error = 0;
            const std::optional<std::size_t> got = Share.Spool.ReadAt(block, want, at, error);
            if (!got || *got == 0) {
                const int reason = got ? EIO : error;
                ThrowTargetWriteError(FTarget.Name, ReasonText(reason), reason);
            }
            Share.Part->Write(block, *got);
            at += static_cast<std::int64_t>(*got);
        }
    }

    // The first failure of a process, while no stop was asked for, is the target's; the
    // others stop then.
    // The PNG part with page 1, whose lock holds the set of pages for the whole target.
    bool HoldsSet(const TShare& Share) const
    {
        return FTarget.Device == TGhostscriptDevice::Png && Share.Index == 0;
    }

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
        for (const auto& share : FShares) {
            {
                std::lock_guard<std::mutex> hold(share->Lock);
                share->Ready.notify_all();
            }
            if (share->Feeder.joinable())
                share->Feeder.join();
        }
        StopMerger();
    }

    // The merger's thread: loads the module, then takes each part that a process has made
    // into the merge, until the writer has all or the target is given up. The first failure is
    // kept for the writer.
    void TakeParts() noexcept
    {
        try {
            FMerge.emplace(FTarget.PdfMergeModule);
        } catch (...) {
            FMergeFailure = PdfMergeFailure + ReasonText(ENOMEM);
            return;
        }
        for (;;) {
            int index = 0;
            {
                std::unique_lock<std::mutex> hold(FMergeLock);
                FMergeReady.wait(
                    hold, [this] { return !FMergeQueue.empty() || FMergeClosed || FMergeStopped; });
                if (FMergeStopped || FMergeQueue.empty())
                    return;
                index = FMergeQueue.front();
                FMergeQueue.pop_front();
            }
            if (!FMergeFailure.empty())
                continue;
            try {
                std::string reason;
                if (!FMerge->TakePart(static_cast<std::size_t>(index), PartPath(index), reason))
                    FMergeFailure = reason;
            } catch (...) {
                FMergeFailure = PdfMergeFailure + ReasonText(ENOMEM);
            }
        }
    }

    void HandToMerger(int Index)
    {
        std::lock_guard<std::mutex> hold(FMergeLock);
        FMergeQueue.push_back(Index);
        FMergeReady.notify_one();
    }

    // Once every part has been handed over: waits until the merger has taken them.
    void CloseMerger() noexcept { EndMerger(FMergeClosed); }
    // Ends the merger without waiting for the parts it has not taken yet.
    void StopMerger() noexcept { EndMerger(FMergeStopped); }

    void EndMerger(bool& Reason) noexcept
    {
        {
            std::lock_guard<std::mutex> hold(FMergeLock);
            Reason = true;
            FMergeReady.notify_one();
        }
        if (FMerger.joinable())
            FMerger.join();
    }

    // After every thread has ended: the files of every process, the merged target, the
    // private folder.
    void RemoveEverything() noexcept
    {
        StopMerger();
        FMerge.reset();
        for (const auto& share : FShares) {
            if (share->Part)
                share->Part->RemoveOutput();
            share->Spool.Close();
        }
        FShares.clear();
        if (FMerged) {
            if (FMergedMade)
                RemoveIfSameFile(FTarget.Path, FMerged->Status());
            FMerged->Close();
            FMerged.reset();
        }
        FFolder.Remove();
    }

    // The PDF target, made or emptied now as a single process makes it.
    void OpenMergedTarget()
    {
        FMerged = std::make_unique<TPlatformFile>();
        if (FTarget.Path.empty()) {
            if (!FMerged->AttachStandardOutput())
                throw EFOpenError(FTarget.Name, FMerged->ErrorString());
        } else if (!FMerged->CreateOutput(FTarget.Path)) {
            const std::string reason = FMerged->ErrorString();
            FMerged.reset();
            throw EFCreateError(FTarget.Name, reason);
        }
        FMergedMade = !FTarget.Path.empty() && FMerged->CreatedHere();
        if (FTarget.CancelRequested)
            FMerged->SetCancelCheck(FTarget.CancelRequested);
    }

    void WriteMergedTarget()
    {
        // Processes without pages are no parts: they come last, since page k went to the k-th.
        // Without marks the first process had the whole document.
        std::vector<std::string> parts;
        for (const auto& share : FShares) {
            if (FMarked ? share->Pages > 0 : share->Index == 0)
                parts.push_back(PartPath(share->Index));
        }
        CloseMerger();
        if (parts.size() == 1)
            return CopyOnlyPart();
        if (!FMergeFailure.empty())
            Fail(FMergeFailure);
        std::string reason;
        const bool merged = FMerge->Write(
            parts.size(), FPages,
            [this](const char* Data, std::size_t Size) { return FMerged->Write(Data, Size); },
            reason);
        if (!merged && reason.empty()) {
            if (FMerged->WasCancelled()) {
                RemoveEverything();
                throw EJobCancelled();
            }
            reason = FMerged->ErrorString();
        }
        if (merged && !FMerged->Close())
            reason = FMerged->ErrorString();
        if (!reason.empty())
            Fail(reason);
        FMerged.reset();
        FMerge.reset();
    }

    // One process made the whole PDF: it is the target's as it stands, byte for byte what a
    // single process makes.
    void CopyOnlyPart()
    {
        TPlatformFile part;
        std::string reason;
        if (!part.OpenForReading(PartPath(0)))
            reason = part.ErrorString();
        while (reason.empty()) {
            const std::optional<std::size_t> got = part.Read(FScratch, sizeof FScratch);
            if (!got) {
                reason = part.ErrorString();
                break;
            }
            if (*got == 0)
                break;
            if (!FMerged->Write(FScratch, *got)) {
                if (FMerged->WasCancelled()) {
                    RemoveEverything();
                    throw EJobCancelled();
                }
                reason = FMerged->ErrorString();
            }
        }
        if (reason.empty() && !FMerged->Close())
            reason = FMerged->ErrorString();
        if (!reason.empty())
            Fail(reason);
        FMerged.reset();
    }

    TGhostscriptTarget FTarget;
    std::optional<TGhostscriptOwnOutput> FOwn; // made at the open
    int FMaxProcesses;
    const int FFileBudget = FileBudget();
    std::atomic<int> FFileReferences { 0 }; // EPS descriptors held for the processes
    TSinkBuffer FBuffer;
    TPrivateFolder FFolder;
    std::vector<std::unique_ptr<TShare>> FShares;
    TShare* FCurrent = nullptr;
    std::string FHeader; // the document's bytes before its first page
    bool FInHeader = true;
    bool FInTrailer = false;
    int FPages = 0;
    int FExpectedPages = -1;
    bool FOpen = false;
    std::unique_ptr<TPlatformFile> FMerged;
    // The merge of the PDF parts and its thread (TakeParts), which takes the parts the feeding
    // threads hand over (HandToMerger). Its state is the merger's until it has been joined.
    std::thread FMerger;
    std::optional<TPdfMerge> FMerge;
    std::string FMergeFailure;
    std::mutex FMergeLock;
    std::condition_variable FMergeReady;
    std::deque<int> FMergeQueue; // under FMergeLock
    bool FMergeClosed = false; // under FMergeLock: every part has been handed over
    bool FMergeStopped = false; // under FMergeLock: the target is given up
    bool FMergedMade = false;
    char FScratch[65536];

    std::atomic<bool> FMarked { false }; // the writer has marked a page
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
