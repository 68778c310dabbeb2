#pragma once

#include "job/targets/StreamSink.h"
#include "job/targets/ghostscript/GhostscriptTarget.h"

#include <memory>

/**
 * One Ghostscript process of a target whose pages several processes share: the sink of a
 * single process (OpenGhostscriptSink with one process), with what the sink that shares the
 * pages needs beside it. Its PNG pages are numbered by Target.PageNumber; the part with
 * page 1 holds the lock of the set.
 */
class TGhostscriptPart : public TStreamSink
{
public:
    // Removes the files the part made, also after a Finish that went well: another part that
    // failed fails the whole target. Kills Ghostscript if it still runs. Throws nothing.
    virtual void RemoveOutput() noexcept = 0;
    // PNG, the part with page 1: the pages of the whole set, so that Finish removes only the
    // older pages beyond them. Told before Finish.
    virtual void KeepPagesOfSet(int Pages) = 0;
    // PNG, the part with page 1: Finish leaves that page open, and so the set locked, until
    // ReleaseFirstPage, which the sharing sink calls once every other part has ended: a second
    // job for the same pages is refused while any process of this one still runs. Told before
    // Finish; ReleaseFirstPage throws as Finish does when the page cannot be closed.
    virtual void HoldFirstPage() = 0;
    virtual void ReleaseFirstPage() = 0;
};

// Opens one Ghostscript process for Target as OpenGhostscriptSink does; Target.Processes is
// not looked at.
std::unique_ptr<TGhostscriptPart> OpenGhostscriptPart(const TGhostscriptTarget& Target);
