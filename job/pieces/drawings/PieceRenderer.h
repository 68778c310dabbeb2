#pragma once

#include "job/pieces/ContentKind.h"
#include "platform/ChildLimits.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string>

class TPieceChecker;
class TRenderCache;

// How the renderer and Ghostscript run for a piece.
struct TRenderSettings
{
    std::string Renderer; // the mosaikor-render program
    std::string Ghostscript = "gs"; // the checker's and the fallback's program
    int TimeLimitSeconds = 30; // for each child, wall time
    std::uint64_t AddressSpace = 0; // for each child (TChildLimits), 0 none
    double CellSide = 0.0; // the cell's side in points, for the resolution of images
};

enum class TPieceState {
    Ready, // Path names the EPS piece
    Failed, // the file cannot be rendered; Reason says why
    TimedOut, // a child was ended after its time
    Crashed, // a child ended by a signal (a crash, or its memory limit)
    Cancelled,
};

struct TPieceOutcome
{
    TPieceState State = TPieceState::Failed;
    std::string Path;
    std::string Reason; // German, for the second line of "Fehler beim Lesen von ..."
};

/**
 * The piece of the first page of the PDF file or the SVG drawing FileName (Kind Pdf or Svg; a
 * relative name is taken from the current directory): taken
 * from Cache when it holds one for the file as it is now, otherwise made by the renderer, run
 * as a child with the limits of Settings (time, memory, no network, no file written but its
 * answer, a private empty temporary folder), checked once by Ghostscript (Checker, whose
 * folder is the cache's) and stored in Cache.
 * A PDF page whose PostScript Ghostscript rejects is made again by Ghostscript's eps2write.
 * Stop is asked between slices of every wait; Keep names cache keys that the bound must not
 * remove (pieces made for the sheet but not yet written). Throws nothing.
 */
TPieceOutcome RenderPiece(const std::string& FileName, TContentKind Kind,
    const TRenderSettings& Settings, TRenderCache& Cache, TPieceChecker& Checker,
    const std::function<bool()>& Stop, const std::set<std::string>& Keep = {});

// The limits of every child that reads a drawing or a piece: Settings' address space, no
// network, files of at most 1 GiB (the answer comes through a pipe, or from eps2write into the
// one file named; the bound keeps a runaway temporary file from filling the disk).
TChildLimits RenderChildLimits(const TRenderSettings& Settings);

// The cache key RenderPiece uses for Path as it is now; empty when the file cannot be looked
// at.
std::string PieceKey(const std::string& Path, TContentKind Kind, const TRenderSettings& Settings);
