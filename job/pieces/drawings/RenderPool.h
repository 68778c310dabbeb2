#pragma once

#include "job/pieces/drawings/PieceRenderer.h"
#include "job/pieces/drawings/RenderCache.h"

#include <QTemporaryDir>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

/**
 * Renders the PDF files and SVG drawings of a sheet ahead of the job that writes it: the job
 * plans the names in the order it will place them, worker threads (as many as the machine has
 * cores at most) tell their kind from their first bytes and make the pieces of those that need
 * one, a few cells ahead of the writer, while the writer goes on with the cells before. The
 * pieces are files in the cache, so memory stays bounded however long the sheet.
 *
 * Take waits for the piece the writer needs next, in slices, calling WhileWaiting between them
 * (which may throw to end the job). The destructor stops the workers, ends their children and
 * waits for them. Nothing else throws.
 *
 *     TRenderPool pool(settings);
 *     pool.Plan(paths);
 *     const TPieceOutcome piece = pool.Take(path, TContentKind::Pdf, [&] { CheckCancel(); });
 */
class TRenderPool
{
public:
    explicit TRenderPool(TRenderSettings Settings, unsigned Workers = 0);
    ~TRenderPool();
    TRenderPool(const TRenderPool&) = delete;
    TRenderPool& operator=(const TRenderPool&) = delete;

    // Adds FullPaths, in the order the writer will ask for them; names planned already are not
    // planned again.
    void Plan(const std::vector<std::string>& FullPaths);
    // Whether Take would return at once.
    bool Ready(const std::string& FullPath);
    // The piece of FullPath (whose kind is Kind, Pdf or Svg), once it is made.
    TPieceOutcome Take(
        const std::string& FullPath, TContentKind Kind, const std::function<void()>& WhileWaiting);

    const TRenderSettings& Settings() const { return FSettings; }

private:
    enum class TStage { Planned, Running, Done };
    struct TEntry
    {
        std::string Path;
        TContentKind Kind = TContentKind::Unknown; // Unknown: the worker tells it
        TStage Stage = TStage::Planned;
        std::string Key; // of its piece in the cache, once a worker has begun it
        TPieceOutcome Outcome;
    };

    void Work();
    // The next entry a worker may start, or -1.
    int NextEntry() const;
    void StartWorkers();
    std::set<std::string> KeptKeys() const;

    TRenderSettings FSettings;
    unsigned FWorkerLimit;
    // The user's cache, or, where it cannot be used, a folder of the job's own.
    std::unique_ptr<QTemporaryDir> FPrivateFolder;
    std::unique_ptr<TRenderCache> FCache;

    mutable std::mutex FMutex;
    std::condition_variable FChanged;
    std::vector<TEntry> FEntries;
    std::map<std::string, std::size_t> FIndex; // path -> entry
    std::size_t FWriterAt = 0; // the entry the writer waits for or took last
    std::atomic<bool> FStop { false };
    std::vector<std::thread> FWorkers;
};
