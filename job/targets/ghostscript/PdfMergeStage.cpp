/*
 * Takes the PDF parts of ended processes into a merge on a thread of its own, then writes the
 * result to a file or standard output. Take queues process numbers under FMergeLock and TakeParts
 * works them off. FMerge and FMergeFailure have no lock: Write and Remove may touch them only
 * after the thread has been joined.
 */
#include "job/targets/ghostscript/PdfMergeStage.h"

#include "lib/Errors.h"

#include <cerrno>

TPdfMergeStage::TPdfMergeStage(
    const TGhostscriptTarget& Target, std::function<std::string(int)> PartPath)
    : FSettings(Target)
    , FPartPath(std::move(PartPath))
{
}

TPdfMergeStage::~TPdfMergeStage() { Stop(); }

void TPdfMergeStage::OpenTarget()
{
    FTarget = std::make_unique<TPlatformFile>();
    if (FSettings.Path.empty()) {
        if (!FTarget->AttachStandardOutput())
            throw EFOpenError(FSettings.Name, FTarget->ErrorString());
    } else if (!FTarget->CreateOutput(FSettings.Path)) {
        const std::string reason = FTarget->ErrorString();
        FTarget.reset();
        throw EFCreateError(FSettings.Name, reason);
    }
    // Only a file created here may be removed after a failure, so standard output and a file that
    // already existed stay.
    FTargetMade = !FSettings.Path.empty() && FTarget->CreatedHere();
    if (FSettings.CancelRequested)
        FTarget->SetCancelCheck(FSettings.CancelRequested);
}

void TPdfMergeStage::StartMerging()
{
    FMerger = std::thread([this] { TakeParts(); });
}

void TPdfMergeStage::Take(int Process)
{
    std::lock_guard<std::mutex> hold(FMergeLock);
    FMergeQueue.push_back(Process);
    FMergeReady.notify_one();
}

// The merger's thread: loads the module, then takes each part that a process has made into
// the merge, until the writer has all or the target is given up. The first failure is kept
// for the writer.
void TPdfMergeStage::TakeParts() noexcept
{
    try {
        // A module that cannot be loaded does not throw here: TPdfMerge keeps the reason and gives
        // it at the first TakePart.
        FMerge.emplace(FSettings.PdfMergeModule);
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
            // A stop leaves at once, even with parts queued; a close ends the loop only when the
            // queue is empty.
            if (FMergeStopped || FMergeQueue.empty())
                return;
            index = FMergeQueue.front();
            FMergeQueue.pop_front();
        }
        if (!FMergeFailure.empty())
            continue;
        try {
            std::string reason;
            if (!FMerge->TakePart(static_cast<std::size_t>(index), FPartPath(index), reason))
                FMergeFailure = reason;
        } catch (...) {
            FMergeFailure = PdfMergeFailure + ReasonText(ENOMEM);
        }
    }
}

// Reason is the flag that ends the thread's wait. It is set under the lock, else the thread could
// test it, miss the notify and sleep on while join waits.
void TPdfMergeStage::EndMerger(bool& Reason) noexcept
{
    {
        std::lock_guard<std::mutex> hold(FMergeLock);
        Reason = true;
        FMergeReady.notify_one();
    }
    if (FMerger.joinable())
        FMerger.join();
}

TPdfMergeStage::TEnd TPdfMergeStage::Write(
    const std::vector<int>& Parts, int Pages, std::string& Reason)
{
    CloseMerger();
    if (Parts.size() == 1)
        return CopyOnlyPart(Parts.front(), Reason);
    if (!FMergeFailure.empty()) {
        Reason = FMergeFailure;
        return TEnd::Failed;
    }
    // The merge looks for parts 0 to Parts.size() - 1, so the process numbers must have no gap. Of
    // 7 pages in 3 parts, part 0 must hold 3 and the others 2 each.
    const bool merged = FMerge->Write(
        Parts.size(), Pages,
        [this](const char* Data, std::size_t Size) { return FTarget->Write(Data, Size); }, Reason);
    // An empty reason means that the target refused the bytes, so the target is asked why.
    if (!merged && Reason.empty()) {
        if (FTarget->WasCancelled())
            return TEnd::Cancelled;
        Reason = FTarget->ErrorString();
    }
    if (merged && !FTarget->Close())
        Reason = FTarget->ErrorString();
    if (!Reason.empty())
        return TEnd::Failed;
    // With the target let go, a later Remove finds nothing to delete.
    FTarget.reset();
    FMerge.reset();
    return TEnd::Done;
}

// One process made the whole PDF: it is the target's as it stands.
TPdfMergeStage::TEnd TPdfMergeStage::CopyOnlyPart(int Process, std::string& Reason)
{
    TPlatformFile part;
    if (!part.OpenForReading(FPartPath(Process))) {
        Reason = part.ErrorString();
        return TEnd::Failed;
    }
    // The part is complete: its process has ended.
    const TCopyOutcome outcome =
        FTarget->CopyFrom(part.Handle(), 0, part.Status().Size, FScratch, sizeof FScratch);
    if (outcome == TCopyOutcome::Cancelled)
        return TEnd::Cancelled;
    if (outcome != TCopyOutcome::Done || !FTarget->Close())
        Reason = FTarget->ErrorString();
    if (!Reason.empty())
        return TEnd::Failed;
    FTarget.reset();
    return TEnd::Done;
}

void TPdfMergeStage::Remove() noexcept
{
    Stop();
    FMerge.reset();
    if (FTarget) {
        // This needs the status of the still open target, so it comes before Close.
        if (FTargetMade)
            RemoveIfSameFile(FSettings.Path, FTarget->Status());
        FTarget->Close();
        FTarget.reset();
    }
}
