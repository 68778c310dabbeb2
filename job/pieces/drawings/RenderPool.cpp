#include "job/pieces/drawings/RenderPool.h"

#include "job/pieces/SourceFile.h"
#include "job/pieces/drawings/PieceChecker.h"

#include <QFile>

#include <algorithm>
#include <chrono>

namespace {

// How far the workers may run ahead of the writer, in entries per worker: enough that none
// idles while the writer copies a large piece, few enough that the cache bound never meets
// pieces the sheet still needs.
constexpr std::size_t AheadPerWorker = 4;

TContentKind KindOf(const std::string& Path)
{
    TSourceFile file;
    if (!file.Open(Path) || file.Size() == 0)
        return TContentKind::Unknown;
    try {
        std::int64_t start = 0;
        return DetectContentKind(file.BlockAt(0, start));
    } catch (...) {
        return TContentKind::Unknown;
    }
}

bool NeedsPiece(TContentKind Kind)
{
    return Kind == TContentKind::Pdf || Kind == TContentKind::Svg;
}

} // namespace

TRenderPool::TRenderPool(TRenderSettings Settings, unsigned Workers)
    : FSettings(std::move(Settings))
    , FWorkerLimit(Workers != 0 ? Workers : std::max(1u, std::thread::hardware_concurrency()))
{
    FCache = std::make_unique<TRenderCache>();
    if (!FCache->Usable()) {
        FPrivateFolder = std::make_unique<QTemporaryDir>();
        FCache = std::make_unique<TRenderCache>(
            FPrivateFolder->path().toStdString(), TRenderCache::DefaultBound);
    }
}

TRenderPool::~TRenderPool()
{
    FStop = true;
    FChanged.notify_all();
    for (std::thread& worker : FWorkers)
        worker.join();
}

void TRenderPool::Plan(const std::vector<std::string>& FullPaths)
{
    {
        std::lock_guard lock(FMutex);
        for (const std::string& path : FullPaths) {
            if (FIndex.contains(path))
                continue;
            FIndex.emplace(path, FEntries.size());
            TEntry entry;
            entry.Path = path;
            FEntries.push_back(std::move(entry));
        }
    }
    StartWorkers();
    FChanged.notify_all();
}

void TRenderPool::StartWorkers()
{
    std::lock_guard lock(FMutex);
    const std::size_t wanted = std::min<std::size_t>(FWorkerLimit, FEntries.size());
    while (FWorkers.size() < wanted)
        FWorkers.emplace_back([this]() { Work(); });
}

int TRenderPool::NextEntry() const
{
    const std::size_t ahead = AheadPerWorker * FWorkerLimit;
    const std::size_t end = std::min(FEntries.size(), FWriterAt + ahead);
    for (std::size_t i = FWriterAt; i < end; ++i) {
        if (FEntries[i].Stage == TStage::Planned)
            return static_cast<int>(i);
    }
    return -1;
}

std::set<std::string> TRenderPool::KeptKeys() const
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

void TRenderPool::Work()
{
    // One Ghostscript for every piece this worker checks, ended with the worker.
    TPieceChecker checker(FSettings, FCache->Folder());
    for (;;) {
        std::size_t index = 0;
        std::string path;
        TContentKind kind = TContentKind::Unknown;
        {
            std::unique_lock lock(FMutex);
            int next = -1;
            FChanged.wait(lock, [&]() { return FStop || (next = NextEntry()) >= 0; });
            if (FStop)
                return;
            index = static_cast<std::size_t>(next);
            FEntries[index].Stage = TStage::Running;
            path = FEntries[index].Path;
            kind = FEntries[index].Kind;
        }
        if (kind == TContentKind::Unknown)
            kind = KindOf(path);
        TPieceOutcome outcome;
        if (NeedsPiece(kind)) {
            const std::string key = PieceKey(path, kind, FSettings);
            {
                std::lock_guard lock(FMutex);
                FEntries[index].Key = key;
            }
            outcome = RenderPiece(
                path, kind, FSettings, *FCache, checker, [this]() { return FStop.load(); },
                KeptKeys());
        } else {
            // Not for the renderer: the writer reads it itself.
            outcome = { TPieceState::Failed, {}, {} };
        }
        {
            std::lock_guard lock(FMutex);
            FEntries[index].Kind = kind;
            FEntries[index].Outcome = std::move(outcome);
            FEntries[index].Stage = TStage::Done;
        }
        FChanged.notify_all();
    }
}

bool TRenderPool::Ready(const std::string& FullPath)
{
    std::lock_guard lock(FMutex);
    const auto found = FIndex.find(FullPath);
    return found != FIndex.end() && FEntries[found->second].Stage == TStage::Done
        && NeedsPiece(FEntries[found->second].Kind);
}

TPieceOutcome TRenderPool::Take(
    const std::string& FullPath, TContentKind Kind, const std::function<void()>& WhileWaiting)
{
    Plan({ FullPath });
    std::unique_lock lock(FMutex);
    const std::size_t index = FIndex.at(FullPath);
    FWriterAt = index;
    TEntry& entry = FEntries[index];
    // A worker that found another kind (the file changed since) made nothing; the writer's
    // own look at the file counts.
    if (entry.Stage == TStage::Done && !NeedsPiece(entry.Kind)) {
        entry.Stage = TStage::Planned;
        entry.Kind = Kind;
    } else if (entry.Stage == TStage::Planned) {
        entry.Kind = Kind;
    } else if (entry.Stage == TStage::Done && entry.Outcome.State == TPieceState::Ready
        && !QFile::exists(QString::fromStdString(entry.Outcome.Path))) {
        // Taken before (an earlier copy) and since given way to the cache's bound: made again.
        entry.Stage = TStage::Planned;
    }
    FChanged.notify_all();
    while (entry.Stage != TStage::Done) {
        FChanged.wait_for(lock, std::chrono::milliseconds(100));
        if (entry.Stage == TStage::Done)
            break;
        lock.unlock();
        if (WhileWaiting)
            WhileWaiting();
        lock.lock();
    }
    TPieceOutcome outcome = FEntries[index].Outcome;
    // The next cell's entry is where the workers go on from.
    FWriterAt = index + 1;
    lock.unlock();
    FChanged.notify_all();
    return outcome;
}
