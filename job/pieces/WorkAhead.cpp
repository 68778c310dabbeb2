#include "job/pieces/WorkAhead.h"

#include "job/pieces/drawings/PieceChecker.h"
#include "job/pieces/drawings/RenderCache.h"

#include <QFile>

#include <algorithm>
#include <chrono>

TPieceChecker& TAheadTask::Checker()
{
    if (!FChecker)
        FChecker = std::make_unique<TPieceChecker>(FPool.FSettings, FPool.Cache().Folder());
    return *FChecker;
}

TRenderCache& TAheadTask::Cache() { return FPool.Cache(); }

const TRenderSettings& TAheadTask::Settings() const { return FPool.FSettings; }

bool TAheadTask::Stop() const { return FPool.FStop.load(); }

void TAheadTask::MakesKey(const std::string& Key)
{
    std::lock_guard lock(FPool.FMutex);
    FPool.FEntries[FIndex].Key = Key;
}

std::set<std::string> TAheadTask::KeptKeys() const { return FPool.KeptKeys(); }

TWorkAhead::TWorkAhead(TRenderSettings Settings, TAheadWork Work, unsigned Workers)
    : FSettings(std::move(Settings))
    , FWork(std::move(Work))
    , FWorkerLimit(Workers != 0 ? Workers : std::max(1u, std::thread::hardware_concurrency()))
{
}

TWorkAhead::~TWorkAhead()
{
    {
        // Under the lock: a worker that has just found nothing to do and is about to wait must
        // see the stop, or it would wait for a wake-up that has already gone by.
        std::lock_guard lock(FMutex);
        FStop = true;
    }
    FWorkChanged.notify_all();
    for (std::thread& worker : FWorkers)
        worker.join();
}

TRenderCache& TWorkAhead::Cache()
{
    std::lock_guard lock(FCacheMutex);
    if (!FCache) {
        FCache = std::make_unique<TRenderCache>();
        if (!FCache->Usable()) {
            FPrivateFolder = std::make_unique<QTemporaryDir>();
            FCache = std::make_unique<TRenderCache>(
                FPrivateFolder->path().toStdString(), TRenderCache::DefaultBound);
        }
    }
    return *FCache;
}

std::size_t TWorkAhead::AddLocked(const std::string& Path, TAheadLane Lane)
{
    if (const auto found = FIndex.find(Path); found != FIndex.end())
        return found->second;
    FIndex.emplace(Path, FEntries.size());
    TEntry entry;
    entry.Path = Path;
    entry.Lane = Lane;
    FEntries.push_back(std::move(entry));
    return FEntries.size() - 1;
}

void TWorkAhead::Plan(const std::vector<TPlanned>& Paths)
{
    if (Paths.empty())
        return;
    {
        std::lock_guard lock(FMutex);
        std::optional<std::size_t> first;
        for (const TPlanned& planned : Paths) {
            const std::size_t index = AddLocked(planned.Path, planned.Lane);
            if (!first)
                first = index;
            // An image is handed over once: this time through it is decoded again.
            if (FEntries[index].Stage == TStage::Taken)
                FEntries[index].Stage = TStage::Planned;
        }
        // The writer begins this plan at its first path; the workers go on from there.
        FWriterAt = *first;
        FDroppedUpTo = std::min(FDroppedUpTo, FWriterAt);
    }
    StartWorkers();
    FWorkChanged.notify_all();
}

void TWorkAhead::StartWorkers()
{
    std::lock_guard lock(FMutex);
    const std::size_t wanted = std::min<std::size_t>(FWorkerLimit, FEntries.size());
    while (FWorkers.size() < wanted)
        FWorkers.emplace_back([this]() { Work(); });
}

std::optional<std::size_t> TWorkAhead::NextEntry() const
{
    const std::size_t end = std::min(FEntries.size(), FWriterAt + AheadPerWorker * FWorkerLimit);
    for (std::size_t i = FWriterAt; i < end; ++i) {
        const TEntry& entry = FEntries[i];
        if (entry.Stage != TStage::Planned)
            continue;
        // The entry the writer waits for is never held back, whatever is held ahead of it.
        if (entry.Lane == TAheadLane::Image && i != FWriterAt && FHeldImages >= FWorkerLimit)
            continue;
        return i;
    }
    return std::nullopt;
}

std::set<std::string> TWorkAhead::KeptKeys() const
{
    // The pieces from the one the writer is at onwards: made for the sheet, not yet written.
    std::lock_guard lock(FMutex);
    std::set<std::string> keys;
    for (std::size_t i = FWriterAt > 0 ? FWriterAt - 1 : 0; i < FEntries.size(); ++i) {
        if (!FEntries[i].Key.empty())
            keys.insert(FEntries[i].Key);
    }
    return keys;
}

void TWorkAhead::Work()
{
    // One Ghostscript for every piece this worker checks, started with its first piece and
    // ended with the worker.
    std::unique_ptr<TPieceChecker> checker;
    for (;;) {
        TAheadTask task(*this, checker);
        {
            std::unique_lock lock(FMutex);
            std::optional<std::size_t> next;
            FWorkChanged.wait(lock, [&]() { return FStop || (next = NextEntry()); });
            if (FStop)
                return;
            TEntry& entry = FEntries[*next];
            entry.Stage = TStage::Running;
            if (entry.Lane == TAheadLane::Image)
                ++FHeldImages;
            task.FIndex = *next;
            task.FPath = entry.Path;
            task.FLane = entry.Lane;
            task.FKind = entry.Kind;
        }
        FWork(task);
        {
            std::lock_guard lock(FMutex);
            TEntry& entry = FEntries[task.FIndex];
            entry.Result = std::move(task.Result);
            entry.Stage = TStage::Done;
            if (entry.Lane == TAheadLane::Image) {
                // An image the writer went past before it was decoded is let go at once.
                if (entry.Result.Image && task.FIndex < FDroppedUpTo)
                    entry.Result.Image.reset();
                if (!entry.Result.Image)
                    --FHeldImages;
            }
        }
        FResultsChanged.notify_all();
    }
}

void TWorkAhead::DropImagesBehindWriter()
{
    // Results the writer did not ask for (a name it passed over): dropped, so that they hold no
    // room that the images ahead need.
    for (; FDroppedUpTo < FWriterAt; ++FDroppedUpTo) {
        TEntry& entry = FEntries[FDroppedUpTo];
        if (entry.Stage == TStage::Done && entry.Result.Image) {
            entry.Result.Image.reset();
            --FHeldImages;
        }
    }
}

bool TWorkAhead::Ready(const std::string& Path)
{
    std::lock_guard lock(FMutex);
    const auto found = FIndex.find(Path);
    if (found == FIndex.end())
        return false;
    const TEntry& entry = FEntries[found->second];
    return entry.Stage == TStage::Done && entry.Result.Rendered;
}

std::optional<TWorkedAhead> TWorkAhead::Take(const std::string& Path, TAheadLane Lane,
    TContentKind Kind, const std::function<bool()>& WhileWaiting)
{
    std::unique_lock lock(FMutex);
    if (Lane == TAheadLane::Image && !FIndex.contains(Path))
        return std::nullopt;
    const std::size_t index = AddLocked(Path, Lane);
    // The writer moved on by one path, or went elsewhere (a name it passed over, an entry
    // planned anew), which may let many paths start.
    const bool movedOnByOne = index == FWriterAt;
    FWriterAt = index;
    DropImagesBehindWriter();
    TEntry& entry = FEntries[index];
    // Each branch is a reason of its own to work on the path again.
    if (entry.Stage == TStage::Taken) { // NOLINT(bugprone-branch-clone)
        // Asked for again within the same plan: worked on again.
        entry.Stage = TStage::Planned;
    } else if (entry.Stage == TStage::Done && Kind != TContentKind::Unknown
        && entry.Result.Kind != Kind) {
        // A worker that found another kind (the file changed since) made nothing for the kind
        // the writer sees: the writer's own look at the file counts.
        if (entry.Result.Image) {
            entry.Result.Image.reset();
            --FHeldImages;
        }
        entry.Stage = TStage::Planned;
    } else if (entry.Stage == TStage::Done && entry.Result.Rendered
        && entry.Result.Piece.State == TPieceState::Ready
        && !QFile::exists(QString::fromStdString(entry.Result.Piece.Path))) {
        // Taken before (an earlier copy) and since given way to the cache's bound: made again.
        entry.Stage = TStage::Planned;
    }
    if (entry.Stage == TStage::Planned)
        entry.Kind = Kind;
    lock.unlock();
    StartWorkers();
    if (movedOnByOne)
        FWorkChanged.notify_one();
    else
        FWorkChanged.notify_all();
    lock.lock();
    while (entry.Stage != TStage::Done) {
        FResultsChanged.wait_for(lock, std::chrono::milliseconds(100));
        if (entry.Stage == TStage::Done)
            break;
        lock.unlock();
        const bool goOn = !WhileWaiting || WhileWaiting();
        lock.lock();
        if (!goOn) {
            TWorkedAhead cancelled;
            cancelled.Cancelled = true;
            return cancelled;
        }
    }
    TWorkedAhead result;
    if (entry.Result.Image) {
        // A decoded image is handed over, not kept: it is decoded again when planned again.
        result = std::move(entry.Result);
        entry.Result = TWorkedAhead {};
        entry.Result.Kind = result.Kind;
        entry.Stage = TStage::Taken;
        --FHeldImages;
    } else {
        result = entry.Result;
        if (entry.Lane == TAheadLane::Image)
            entry.Stage = TStage::Taken;
    }
    // The next cell's entry is where the workers go on from.
    FWriterAt = index + 1;
    lock.unlock();
    // The window moved on by one and a held image may have gone: up to two paths may start.
    FWorkChanged.notify_one();
    FWorkChanged.notify_one();
    return result;
}
