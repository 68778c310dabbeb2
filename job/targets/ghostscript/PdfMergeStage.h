#pragma once

#include "job/targets/ghostscript/GhostscriptTarget.h"
#include "job/targets/ghostscript/PdfMerge.h"
#include "platform/PlatformFile.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

/**
 * The end of a PDF target whose pages several Ghostscript processes share: the target file,
 * made or emptied at the open as a single process makes it, and a thread that loads the merge
 * module and takes each part into the merge (TPdfMerge) as soon as its process has ended,
 * while the other processes still work. Write puts the merge, in the document's order, into
 * the target; a document of one part is copied as it stands, byte for byte what a single
 * process makes.
 *
 * OpenTarget throws EFOpenError or EFCreateError naming Target.Name. Take may be called from
 * any thread; the rest belongs to the writer's. Write reports how it ended (a failure with its
 * reason) and throws nothing but std::bad_alloc; Remove removes the target if this stage made
 * it, and stops the thread.
 */
class TPdfMergeStage
{
public:
    enum class TEnd { Done, Cancelled, Failed };

    // PartPath names the PDF file of each process.
    TPdfMergeStage(const TGhostscriptTarget& Target, std::function<std::string(int)> PartPath);
    ~TPdfMergeStage();
    TPdfMergeStage(const TPdfMergeStage&) = delete;
    TPdfMergeStage& operator=(const TPdfMergeStage&) = delete;

    void OpenTarget();
    void StartMerging();
    // The part of Process is made: the thread takes it into the merge.
    void Take(int Process);
    // Ends the thread without waiting for the parts it has not taken yet.
    void Stop() noexcept { EndMerger(FMergeStopped); }
    // Writes the target from Parts (the processes in the document's order), which hold Pages
    // pages in all, and closes it.
    TEnd Write(const std::vector<int>& Parts, int Pages, std::string& Reason);
    bool HoldsTarget() const { return FTarget != nullptr; }
    void Remove() noexcept;

private:
    void TakeParts() noexcept;
    // Once every part has been handed over: waits until the merger has taken them.
    void CloseMerger() noexcept { EndMerger(FMergeClosed); }
    void EndMerger(bool& Reason) noexcept;
    TEnd CopyOnlyPart(int Process, std::string& Reason);

    const TGhostscriptTarget& FSettings;
    std::function<std::string(int)> FPartPath;
    std::unique_ptr<TPlatformFile> FTarget;
    bool FTargetMade = false;
    // The merge and its thread (TakeParts), which takes the parts handed over by Take. Its
    // state is the merger's until it has been joined.
    std::thread FMerger;
    std::optional<TPdfMerge> FMerge;
    std::string FMergeFailure;
    std::mutex FMergeLock;
    std::condition_variable FMergeReady;
    std::deque<int> FMergeQueue; // under FMergeLock
    bool FMergeClosed = false; // under FMergeLock: every part has been handed over
    bool FMergeStopped = false; // under FMergeLock: the target is given up
    char FScratch[65536];
};
