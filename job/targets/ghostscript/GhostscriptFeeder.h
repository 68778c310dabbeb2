#pragma once

#include "job/targets/ghostscript/GhostscriptPageRouter.h"
#include "job/targets/ghostscript/GhostscriptPart.h"
#include "platform/FileHandle.h"
#include "platform/SpoolFile.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// What the feeders of one target share with its writer.
struct TFeedContext
{
    std::string TargetName; // for the messages of a spool that fails
    // Asked by the feeding threads: the target is given up (a failure, a cancel).
    std::function<bool()> Stop;
    // The first failure of a process is the target's; told from its thread.
    std::function<void(std::exception_ptr Failure)> Failed;
    // A process whose PDF goes into the merge has made it; told from its thread.
    std::function<void(int Process)> PartMade;
    // How many EPS files the processes may hold open for the ranges they still have to copy,
    // and how many they hold.
    int FileBudget = 0;
    std::atomic<int> FileReferences { 0 };
};

/**
 * The share of one Ghostscript process of a target whose pages several processes share: its
 * spool file, a queue of what is ready to be fed, and a thread that starts the process
 * (TGhostscriptPart), feeds its pipe from the queue and ends it. The writer never waits for the
 * process: its own lines go into the spool, cut free behind what has been fed, and the EPS
 * files' ranges stay in their files (the queue holds a duplicate of the writer's descriptor,
 * within Context.FileBudget), so that the thread splices them into the pipe; beyond the budget
 * a range is copied into the spool inside the kernel.
 *
 * The writer's side (Create, Start, Append, CopyRange, Complete) runs on one thread and throws
 * EWriteError (a spool that fails) or EReadError (a range beyond its file's end); what fails
 * on the feeding thread goes to Context.Failed. Join waits for the thread; Discard removes
 * what the process made and the spool, after Join.
 */
class TGhostscriptFeeder
{
public:
    TGhostscriptFeeder(int Index, TFeedContext& Context);
    ~TGhostscriptFeeder();
    TGhostscriptFeeder(const TGhostscriptFeeder&) = delete;
    TGhostscriptFeeder& operator=(const TGhostscriptFeeder&) = delete;

    int Index() const { return FIndex; }
    // Makes the spool file at Path.
    void Create(const std::string& Path);
    // Starts the thread, which opens the process for Part; the future gives what the open
    // threw (empty when it opened).
    std::future<std::exception_ptr> Start(TGhostscriptTarget Part);
    void Append(const char* Data, std::size_t Size);
    void CopyRange(int Fd, std::int64_t Offset, std::int64_t Length, const std::string& SourceName,
        char* Scratch, std::size_t ScratchSize);
    // The document is complete: what the process must make of it.
    void Complete(const TProcessEnd& End);
    // Wakes the thread, so that it sees a stop at once.
    void Wake() noexcept;
    void Join() noexcept;
    // The process, once the thread has ended; null when it did not open.
    TGhostscriptPart* Part() { return FPart.get(); }
    void Discard() noexcept;

private:
    struct TPiece
    {
        std::int64_t Offset = 0;
        std::int64_t Length = 0;
        std::string SourceName; // the EPS file whose bytes these are; empty: the job's lines
        // An EPS file's own descriptor (a duplicate), the range being in it; empty: the range
        // is in the spool.
        TFileHandle File;
    };

    [[noreturn]] void SpoolFailed(int Error) const;
    void Publish(std::int64_t Begin, const std::string& SourceName);
    void Feed(TGhostscriptTarget Part, std::promise<std::exception_ptr>& Opened);
    void FeedFile(TPiece& Piece);
    void FeedLines(const TPiece& Piece);

    const int FIndex;
    TFeedContext& FContext;
    // Its End is the writer's, what is cut free behind the feeding the thread's.
    TSpoolFile FSpool;
    std::unique_ptr<TGhostscriptPart> FPart;
    std::thread FThread;

    std::mutex FLock;
    std::condition_variable FReady;
    std::deque<TPiece> FPieces; // under FLock
    bool FComplete = false; // under FLock: the document has ended
    TProcessEnd FEnd; // under FLock, once complete
};
