/*
 * Chooses the sink by Target.Processes: exactly 1 opens one part directly, while 0 also goes to
 * the sharing sink.
 */
#include "job/targets/ghostscript/GhostscriptSink.h"

#include "job/targets/ghostscript/GhostscriptPart.h"
#include "job/targets/ghostscript/ParallelGhostscriptSink.h"

std::unique_ptr<TByteSink> OpenGhostscriptSink(const TGhostscriptTarget& Target)
{
    if (Target.Processes == 1)
        return OpenGhostscriptPart(Target);
    return OpenParallelGhostscriptSink(Target);
}
