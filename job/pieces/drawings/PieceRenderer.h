#pragma once

#include "job/pieces/ContentKind.h"
#include "job/pieces/drawings/PieceOutcome.h"

#include <functional>
#include <set>
#include <string>

class TPieceChecker;
class TRenderCache;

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

// The cache key RenderPiece uses for Path as it is now; empty when the file cannot be looked
// at.
std::string PieceKey(const std::string& Path, TContentKind Kind, const TRenderSettings& Settings);
