#include "job/targets/ghostscript/GhostscriptFeeder.h"

#include "lib/Errors.h"
#include "platform/FileDuplicate.h"
#include "platform/FileRange.h"
#include "platform/PlatformFile.h"

#include <cerrno>
#include <chrono>
#include <optional>
#include <utility>

namespace {

// What the feeding thread's waits last at most, so that a stop is seen within this time.
constexpr auto FeedSlice = std::chrono::milliseconds(100);
// A spool file is cut free behind its feeder in steps of this many bytes.
constexpr std::int64_t PunchStep = 4 * 1024 * 1024;

} // namespace

TGhostscriptFeeder::TGhostscriptFeeder(int Index, TFeedContext& Context)
    : FIndex(Index)
    , FContext(Context)
{
}

TGhostscriptFeeder::~TGhostscriptFeeder()
{
    Wake();
    Join();
}

void TGhostscriptFeeder::SpoolFailed(int Error) const
{
    ThrowTargetWriteError(FContext.TargetName, ReasonText(Error), Error);
}

void TGhostscriptFeeder::Create(const std::string& Path)
{
    int error = 0;
    if (!FSpool.Create(Path, error))
        SpoolFailed(error);
}

std::future<std::exception_ptr> TGhostscriptFeeder::Start(TGhostscriptTarget Part)
{
    std::promise<std::exception_ptr> opened;
    std::future<std::exception_ptr> result = opened.get_future();
    FThread = std::thread([this, part = std::move(Part), opened = std::move(opened)]() mutable {
        Feed(std::move(part), opened);
    });
    return result;
}

void TGhostscriptFeeder::Append(const char* Data, std::size_t Size)
{
    const std::int64_t begin = FSpool.End();
    int error = 0;
    if (!FSpool.Append(Data, Size, error))
        SpoolFailed(error);
    Publish(begin, {});
}

void TGhostscriptFeeder::CopyRange(int Fd, std::int64_t Offset, std::int64_t Length,
    const std::string& SourceName, char* Scratch, std::size_t ScratchSize)
{
    // The range stays in its file while descriptors are to spare: the process's thread copies
    // it into its pipe, and the writer has copied nothing. Only beyond the budget do the bytes
    // go into the spool, so that a process far behind keeps no more files open, and the
    // writer still does not wait for it.
    // A file that ends before the range does fails here, as with a single process; a failed
    // read of the disk comes later, from the process's thread, and fails the writer's next
    // call. Only regular files are kept for later: what a pipe or a device gives is read now.
    const std::optional<std::int64_t> size = RegularFileSize(Fd);
    if (size && *size < Offset + Length)
        ThrowSourceReadError(SourceName, 0);
    if (size && Length > 0 && FContext.FileReferences.load() < FContext.FileBudget) {
        int ignored = 0;
        TFileHandle file = DuplicateFileHandle(Fd, ignored);
        if (file.IsOpen()) {
            ++FContext.FileReferences;
            std::lock_guard<std::mutex> hold(FLock);
            FPieces.push_back({ Offset, Length, SourceName, std::move(file) });
            FReady.notify_one();
            return;
        }
    }
    const std::int64_t begin = FSpool.End();
    int error = 0;
    const TCopyOutcome outcome =
        FSpool.AppendRange(Fd, Offset, Length, Scratch, ScratchSize, error);
    if (outcome == TCopyOutcome::ReadFailed || outcome == TCopyOutcome::SourceEnded)
        ThrowSourceReadError(SourceName, error);
    if (outcome == TCopyOutcome::WriteFailed)
        SpoolFailed(error);
    Publish(begin, SourceName);
}

void TGhostscriptFeeder::Publish(std::int64_t Begin, const std::string& SourceName)
{
    const std::int64_t end = FSpool.End();
    if (end == Begin)
        return;
    std::lock_guard<std::mutex> hold(FLock);
    FPieces.push_back({ Begin, end - Begin, SourceName, {} });
    FReady.notify_one();
}

void TGhostscriptFeeder::Complete(const TProcessEnd& End)
{
    std::lock_guard<std::mutex> hold(FLock);
    FComplete = true;
    FEnd = End;
    FReady.notify_all();
}

void TGhostscriptFeeder::Wake() noexcept
{
    std::lock_guard<std::mutex> hold(FLock);
    FReady.notify_all();
}

void TGhostscriptFeeder::Join() noexcept
{
    if (FThread.joinable())
        FThread.join();
}

void TGhostscriptFeeder::Discard() noexcept
{
    if (FPart)
        FPart->RemoveOutput();
    FSpool.Close();
}

// The thread: it starts Ghostscript (which dies with the thread), feeds it from the queue and
// ends it. What fails is kept for the writer.
void TGhostscriptFeeder::Feed(TGhostscriptTarget Part, std::promise<std::exception_ptr>& Opened)
{
    try {
        FPart = OpenGhostscriptPart(Part);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        Opened.set_value(failure);
        FContext.Failed(failure);
        return;
    }
    Opened.set_value(nullptr);
    try {
        for (;;) {
            TPiece piece;
            bool complete = false;
            TProcessEnd end;
            {
                std::unique_lock<std::mutex> hold(FLock);
                FReady.wait_for(hold, FeedSlice, [this] { return !FPieces.empty() || FComplete; });
                if (!FPieces.empty()) {
                    piece = std::move(FPieces.front());
                    FPieces.pop_front();
                } else if (FComplete) {
                    complete = true;
                    end = FEnd;
                }
            }
            if (FContext.Stop())
                throw EJobCancelled();
            if (complete && end.Unused) {
                FPart->RemoveOutput();
                return;
            }
            if (complete) {
                if (end.HoldsSet)
                    FPart->HoldFirstPage();
                FPart->KeepPagesOfSet(end.SetPages);
                if (end.ExpectedPages >= 0)
                    FPart->ExpectPages(end.ExpectedPages);
                FPart->Finish();
                if (end.IntoMerge)
                    FContext.PartMade(FIndex);
                return;
            }
            if (piece.Length == 0)
                continue;
            if (piece.File.IsOpen()) {
                FeedFile(piece);
                continue;
            }
            if (piece.SourceName.empty())
                FeedLines(piece);
            else
                FPart->CopyRange(FSpool.Get(), piece.Offset, piece.Length, piece.SourceName);
            const std::int64_t fed = piece.Offset + piece.Length;
            // What has gone into the pipe is needed no more: the spool stays small. Pages
            // spliced into the pipe keep their bytes when the spool is cut free under them.
            // A file system without holes keeps it all, which costs disk, not correctness.
            int ignored = 0;
            if (fed - FSpool.Dropped() >= PunchStep)
                FSpool.DropBefore(fed, ignored);
        }
    } catch (...) {
        FPart->Abort();
        FContext.Failed(std::current_exception());
    }
}

// A range of an EPS file from its own descriptor, which is closed afterwards, whatever
// happened, and given back to the budget.
void TGhostscriptFeeder::FeedFile(TPiece& Piece)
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
    } held { std::move(Piece.File), FContext.FileReferences };
    FPart->CopyRange(held.File.Get(), Piece.Offset, Piece.Length, Piece.SourceName);
}

// The job's own lines, read back from the spool into the pipe.
void TGhostscriptFeeder::FeedLines(const TPiece& Piece)
{
    char block[65536];
    int error = 0;
    const TCopyOutcome outcome = CopyRangeByReading(
        FSpool.Get(), Piece.Offset, Piece.Length, block, sizeof block, {},
        [this](const char* Data, std::size_t Size) {
            FPart->Write(Data, Size);
            return true;
        },
        error);
    // The spool is ours: a read of it that fails, or ends early, is the target's failure.
    if (outcome == TCopyOutcome::ReadFailed || outcome == TCopyOutcome::SourceEnded) {
        const int reason = outcome == TCopyOutcome::SourceEnded ? EIO : error;
        ThrowTargetWriteError(FContext.TargetName, ReasonText(reason), reason);
    }
}
