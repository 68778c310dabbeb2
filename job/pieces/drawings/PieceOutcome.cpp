/*
 * Turns one TRenderSettings into child limits and a timeout outcome, so callers share the same
 * bounds and the same German message.
 */
#include "job/pieces/drawings/PieceOutcome.h"

TChildLimits RenderChildLimits(const TRenderSettings& Settings)
{
    constexpr std::uint64_t LargestFile = std::uint64_t { 1 } << 30;
    return { Settings.AddressSpace, true, LargestFile };
}

TPieceOutcome TimedOutPiece(const TRenderSettings& Settings)
{
    return { TPieceState::TimedOut, {},
        "Die Datei ist nach " + std::to_string(Settings.TimeLimitSeconds)
            + " s nicht fertig gezeichnet und wurde übergangen." };
}
