#pragma once

#include "job/pieces/ContentKind.h"
#include "job/pieces/drawings/PieceRenderer.h"
#include "job/pieces/images/ImagePiece.h"
#include "platform/PlatformFile.h"

#include <QTemporaryDir>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

class TPieceChecker;
class TRenderCache;

// Which bound a path ahead of the writer counts against, guessed from its name: a decoded
// image is held in memory until the writer takes it, a rendered piece is a file in the cache.
enum class TAheadLane { Image, Drawing };

// An image decoded ahead of the writer, with the status of the file it came from, so that the
// writer can tell that it opened the same file.
struct TPreparedImage
{
    TFileStatus Status;
    TImageDescription Image;
};

// What a worker made of one path: the kind its first bytes told (Unknown when it could not be
// looked at), the decoded image of one that must be decoded, the piece of a drawing.
struct TWorkedAhead
{
    TContentKind Kind = TContentKind::Unknown;
    std::optional<TPreparedImage> Image;
    // Whether Piece is a drawing's piece from the renderer (or the cache), kept for a later
    // copy while its file is there.
    bool Rendered = false;
    TPieceOutcome Piece;
    // Set when the writer gave up waiting (WhileWaiting said so): nothing else is.
    bool Cancelled = false;
};

class TWorkAhead;

// One path in a worker's hands, as the pool gives it to the work: what to look at, the tools of
// this worker, and where the result goes.
class TAheadTask
{
public:
    const std::string& Path() const { return FPath; }
    TAheadLane Lane() const { return FLane; }
    // The kind the writer found when it asked for this path again (the file changed since a
    // worker looked); Unknown: the work tells it from the first bytes.
    TContentKind Kind() const { return FKind; }
    // This worker's Ghostscript for the pieces it checks, ended with the worker.
    TPieceChecker& Checker();
    TRenderCache& Cache();
    const TRenderSettings& Settings() const;
    // Whether the pool is being closed; asked between slices of every wait.
    bool Stop() const;
    // Names the cache key of the piece being made, so that no worker's bound removes it, and
    // the keys the bound must keep now: the pieces the sheet still needs.
    void MakesKey(const std::string& Key);
    std::set<std::string> KeptKeys() const;

    TWorkedAhead Result;

private:
    friend class TWorkAhead;
    TAheadTask(TWorkAhead& Pool, std::unique_ptr<TPieceChecker>& Checker)
        : FPool(Pool)
        , FChecker(Checker)
    {
    }

    TWorkAhead& FPool;
    std::unique_ptr<TPieceChecker>& FChecker;
    std::size_t FIndex = 0;
    std::string FPath;
    TAheadLane FLane = TAheadLane::Image;
    TContentKind FKind = TContentKind::Unknown;
};

using TAheadWork = std::function<void(TAheadTask&)>;

/**
 * Works on the images and drawings of a sheet ahead of the writer: the writer plans the paths
 * in the order it will take them, worker threads (as many as the machine has cores at most,
 * started when the first path is planned) run Work on them in that order, a few cells ahead,
 * while the writer goes on with the cells before; the writer takes each result in its order.
 * What waits ahead is bounded: decoded images one per worker at most (the path the writer asks
 * for is worked on whatever the bound), and no path more than AheadPerWorker per worker beyond
 * the writer. A rendered piece stays for a later copy that asks for the same path; a decoded
 * image is handed over once and decoded again when planned again.
 *
 * Take waits for the result in slices of 100 ms, calling WhileWaiting between them (false: give
 * up). The destructor stops the workers (Stop() turns true), ends their children and waits for
 * them. Nothing else throws.
 *
 *     TWorkAhead ahead(settings, work);
 *     ahead.Plan({ { "/b/a.pdf", TAheadLane::Drawing } });
 *     const TWorkedAhead done = *ahead.Take("/b/a.pdf", TAheadLane::Drawing, keepWaiting);
 */
class TWorkAhead
{
public:
    static constexpr std::size_t AheadPerWorker = 4;

    struct TPlanned
    {
        std::string Path;
        TAheadLane Lane;
    };

    TWorkAhead(TRenderSettings Settings, TAheadWork Work, unsigned Workers = 0);
    ~TWorkAhead();
    TWorkAhead(const TWorkAhead&) = delete;
    TWorkAhead& operator=(const TWorkAhead&) = delete;

    // Adds Paths in the order the writer will ask for them, from where the writer is now (the
    // next copy begins again at its first path); a path planned already is not added twice, and
    // an image handed over already is decoded again.
    void Plan(const std::vector<TPlanned>& Paths);
    // Whether a drawing's piece for Path is made, so that Take would return at once.
    bool Ready(const std::string& Path);
    // The result of Path. A drawing is planned when it is not; an image that was never planned
    // gives nothing at once, for the writer to read itself. Kind, when not Unknown, is the kind
    // the writer found: a result of another kind (the file changed) is made again.
    std::optional<TWorkedAhead> Take(const std::string& Path, TAheadLane Lane, TContentKind Kind,
        const std::function<bool()>& WhileWaiting);

    const TRenderSettings& Settings() const { return FSettings; }
    // The cache of the pieces: the user's, or, where it cannot be used, a folder of the job's
    // own; made on first use.
    TRenderCache& Cache();

private:
    friend class TAheadTask;
    enum class TStage { Planned, Running, Done, Taken };
    struct TEntry
    {
        std::string Path;
        TAheadLane Lane = TAheadLane::Image;
        TContentKind Kind = TContentKind::Unknown; // the writer's, for a path asked again
        TStage Stage = TStage::Planned;
        std::string Key; // of its piece in the cache, once a worker has begun it
        TWorkedAhead Result;
    };

    void Work();
    // Adds Path unless it is planned already; its entry. FMutex is held.
    std::size_t AddLocked(const std::string& Path, TAheadLane Lane);
    // The next entry a worker may start, or none.
    std::optional<std::size_t> NextEntry() const;
    void StartWorkers();
    std::set<std::string> KeptKeys() const;
    void DropImagesBehindWriter();

    TRenderSettings FSettings;
    TAheadWork FWork;
    unsigned FWorkerLimit;

    std::mutex FCacheMutex;
    std::unique_ptr<QTemporaryDir> FPrivateFolder;
    std::unique_ptr<TRenderCache> FCache;

    mutable std::mutex FMutex;
    // Workers wait for work on one, the writer for results on the other: a result wakes the
    // writer alone, and a path that may start wakes one worker, not all of them.
    std::condition_variable FWorkChanged;
    std::condition_variable FResultsChanged;
    std::vector<TEntry> FEntries;
    std::map<std::string, std::size_t> FIndex; // path -> entry
    std::size_t FWriterAt = 0; // the entry the writer waits for or took last
    std::size_t FDroppedUpTo = 0; // images before it have been let go
    std::size_t FHeldImages = 0; // images being decoded or decoded and not yet taken
    std::atomic<bool> FStop { false };
    std::vector<std::thread> FWorkers;
};
