#pragma once

#include "job/pieces/drawings/PieceOutcome.h"
#include "platform/ChildProcess.h"

#include <functional>
#include <memory>
#include <string>

/**
 * Ghostscript's verdict on rendered pieces, from one Ghostscript process that a worker keeps
 * for all the pieces it makes: starting Ghostscript costs far more than reading a piece, and
 * a sheet has many. Each piece runs in "stopped" between "save" and "restore", so that one
 * piece's error or definitions never reach the next; a Ghostscript that dies or exceeds the
 * time limit is ended and the next check starts a new one. It runs under the limits of
 * RenderPiece's children (-dSAFER, reading only the cache folder, no network, its own
 * temporary folder). Throws nothing.
 *
 *     TPieceChecker checker(settings, cache.Folder());
 *     const TPieceOutcome verdict = checker.Check("/cache/k.eps", stop);
 */
class TPieceChecker
{
public:
    TPieceChecker(const TRenderSettings& Settings, std::string Folder);
    ~TPieceChecker();
    TPieceChecker(const TPieceChecker&) = delete;
    TPieceChecker& operator=(const TPieceChecker&) = delete;

    // Ready when Ghostscript runs the piece at Path (in Folder) without an error; Failed with
    // Ghostscript's error name as the reason; TimedOut, Crashed or Cancelled otherwise.
    TPieceOutcome Check(const std::string& Path, const std::function<bool()>& Stop);

private:
    bool Start();

    TRenderSettings FSettings;
    std::string FFolder;
    std::unique_ptr<TChildProcess> FGs;
    std::string FOutput;
    unsigned FChecks = 0;
};
