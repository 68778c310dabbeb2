#pragma once

#include "platform/ChildLimits.h"

#include <cstdint>
#include <string>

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

// The limits of every child that reads a drawing or a piece: Settings' address space, no
// network, files of at most 1 GiB (the answer comes through a pipe, or from eps2write into the
// one file named; the bound keeps a runaway temporary file from filling the disk).
TChildLimits RenderChildLimits(const TRenderSettings& Settings);

// The outcome of a child (the renderer, the checker, eps2write) that was ended after the time
// limit of Settings.
TPieceOutcome TimedOutPiece(const TRenderSettings& Settings);
