#pragma once

#include "platform/FileHandle.h"
#include "platform/FileRange.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

/**
 * A file that one writer fills from its start, in order, while a reader reads behind it and
 * cuts free what it has read: the spool of a process that is fed later than it is written.
 * It owns its descriptor. Append and AppendRange belong to the writer (End moves with them),
 * ReadAt and DropBefore to the reader; the two may run in two threads, as long as the reader
 * reads only what the writer has told it of. Throws nothing. Reports failure as the platform
 * layer does: by its result, with the system's error number in the last parameter (two
 * threads use it, so it keeps no failure of its own).
 *
 *     TSpoolFile spool;
 *     int error = 0;
 *     if (!spool.Create(folder.Path() + "/part-1.ps", error)
 *         || !spool.Append(data, size, error))
 *         return Fail(error);
 */
class TSpoolFile
{
public:
    TSpoolFile() noexcept = default;
    // Takes over File, open for reading and writing; the bytes go in from its start.
    explicit TSpoolFile(TFileHandle File) noexcept;

    // Makes the new file Path (never one that is there already; mode 0600, only our user may
    // read it) and closes the one held before; false, with none held, when it cannot be made.
    bool Create(const std::string& Path, int& ErrorNumber) noexcept;

    bool IsOpen() const noexcept { return FFile.IsOpen(); }
    // The descriptor, still owned, for a reader that copies ranges of the spool itself.
    int Get() const noexcept { return FFile.Get(); }
    // How many bytes the writer has put in.
    std::int64_t End() const noexcept { return FEnd; }

    // Writes all Size bytes at the end; false when a write failed (ErrorNumber ENOSPC for a
    // write that took nothing). What was written before the failure stays counted in End.
    bool Append(const void* Data, std::size_t Size, int& ErrorNumber) noexcept;

    // Appends Length bytes of the open file Source from Offset (its own position stays):
    // inside the kernel while it can, else by reading into Scratch, ScratchSize bytes at a
    // time. ReadFailed and SourceEnded are the source's (ErrorNumber: the system's error
    // number, 0 for SourceEnded), WriteFailed the spool's (ErrorNumber: the failed write's).
    // What was copied before a failure stays counted in End.
    TCopyOutcome AppendRange(int Source, std::int64_t Offset, std::int64_t Length, void* Scratch,
        std::size_t ScratchSize, int& ErrorNumber) noexcept;

    // Reads up to Count bytes from Offset; fewer only at End. Nothing on a failure, with the
    // system's error number in ErrorNumber.
    std::optional<std::size_t> ReadAt(
        void* Buffer, std::size_t Count, std::int64_t Offset, int& ErrorNumber) const noexcept;

    // The bytes before Offset are read and needed no more: they are cut out of the file
    // (a hole, its size stays), so a long spool takes no more of the disk than what is still
    // to be read. Later bytes read as before. False for a file system that cannot punch holes;
    // the spool stays usable either way.
    bool DropBefore(std::int64_t Offset, int& ErrorNumber) noexcept;
    // How far DropBefore has cut the file free.
    std::int64_t Dropped() const noexcept { return FDropped; }

    // Closes the file; the spool is empty afterwards.
    void Close() noexcept;

private:
    TFileHandle FFile;
    std::int64_t FEnd = 0; // the writer's
    std::int64_t FDropped = 0; // the reader's
};
