#pragma once

#include "platform/FileHandle.h"
#include "platform/FileRange.h"

#include <cstddef>
#include <cstdint>
#include <memory>

/**
 * The way of a document's bytes into a regular file on a local file system: a pipe of our own
 * between the writer and the file. The writer's own bytes are written into the pipe, the ranges
 * of the files it copies are spliced in as references to their pages in the page cache, and the
 * pipe is emptied into the file in large pieces that end, where they can, on boundaries of a
 * quarter of the pipe in the file. Every byte is copied once, from the source's pages into the
 * target's; the target is written in a few large, aligned writes instead of two small,
 * misaligned ones per copied file, which is what makes the page cache slow (small folios, one
 * reservation each). Measured on ext4: a concatenation of 1,000 files of 200 KB through the
 * stage takes two thirds of the time of cat, and a copy of 100 MB behind a prefix of 2 KB is as
 * fast as an aligned one (it took 1.4 x as long written straight).
 *
 * Bytes held in the pipe reach the file at the latest with Flush. Reports failure as the
 * platform layer does: by its results, with the system's error number in ErrorCode(); throws
 * nothing.
 *
 *     auto stage = TPipeStage::Open(out.Handle());
 *     if (stage && stage->Put(head, size) && stage->PutRange(...) == TCopyOutcome::Done)
 *         stage->Flush();
 */
class TPipeStage
{
public:
    // A stage for the regular file open as TargetHandle, which is written from its current
    // position on. Nothing when no pipe can be had, or when the file lies on a file system that
    // copies on its server (NFS, SMB, Ceph): there copy_file_range moves no data through this
    // machine at all, and the caller copies with it directly.
    static std::unique_ptr<TPipeStage> Open(int TargetHandle);
    ~TPipeStage();
    TPipeStage(const TPipeStage&) = delete;
    TPipeStage& operator=(const TPipeStage&) = delete;

    // Appends Count bytes; false when the file refused a write on the way.
    bool Put(const void* Data, std::size_t Count);
    // Appends Length bytes of the open file SourceHandle from SourceOffset (its own position
    // stays). Where the source cannot be spliced, the rest is read into Scratch and put. The
    // cancel check, if any, is asked before each piece that goes into the file after the first.
    TCopyOutcome PutRange(int SourceHandle, std::int64_t SourceOffset, std::int64_t Length,
        void* Scratch, std::size_t ScratchSize, const TCancelCheck& Cancel);
    // Writes all that the pipe holds into the file; false when the file refused it.
    bool Flush();

    int ErrorCode() const { return FErrorCode; }

private:
    TPipeStage(TFileHandle ReadEnd, TFileHandle WriteEnd, int TargetHandle, std::int64_t Position);
    // Empties the pipe into the file: everything, or (Everything false) up to the last
    // boundary in the file that leaves at most half of the held bytes behind.
    bool Drain(bool Everything);
    bool DrainBytes(std::size_t Count);
    // The file refused to be spliced into: the pipe's bytes are read out and written instead.
    bool DrainByReading(std::size_t Count);
    bool Fail(int ErrorNumber);

    TFileHandle FReadEnd;
    TFileHandle FWriteEnd;
    int FTarget;
    std::int64_t FPosition; // where in the file the next drained byte goes
    std::size_t FHeld = 0; // bytes in the pipe
    std::size_t FBoundary; // the pieces' alignment in the file
    bool FSpliceOut = true;
    int FErrorCode = 0;
};
