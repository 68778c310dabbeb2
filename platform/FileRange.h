#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

// Reading ranges of open files. Reports failure as the platform layer does: by the result, with
// the system's error number in the last parameter, ErrorNumber.

// Reads up to Count bytes of the open file Fd from Offset, without using or moving the file's
// own position; fewer only at the file's end. Nothing on a failure, with the system's error
// number in ErrorNumber. Throws nothing.
std::optional<std::size_t> ReadFileRange(
    int Fd, std::int64_t Offset, void* Buffer, std::size_t Count, int& ErrorNumber);

// Asked while a copy or a write waits for a target that takes no data; true ends the wait.
using TCancelCheck = std::function<bool()>;

// How a copy of a range of one open file into a target ended.
enum class TCopyOutcome {
    Done,
    ReadFailed, // reading the source failed: the system's error number says why
    SourceEnded, // the source ended before the range did (it has become shorter)
    WriteFailed, // the target refused the bytes: the target says why
    Cancelled, // the cancel check said so
};

// Takes one block of a copy by reading; false when the target refused it (the target keeps
// its reason).
using TBlockPut = std::function<bool(const char* Data, std::size_t Size)>;

/**
 * The plain copy, for every target the kernel cannot copy into: Length bytes of the open file
 * SourceHandle from SourceOffset (its own position stays) are read into Scratch, ScratchSize
 * bytes at a time, and each block goes to Put. Cancel, if set, is asked before every block
 * after the first. ErrorNumber gets the system's error number for ReadFailed, 0 for
 * SourceEnded and ECANCELED for Cancelled; it is left alone otherwise. Throws only what Put
 * throws.
 *
 *     int error = 0;
 *     if (CopyRangeByReading(fd, 0, size, block, sizeof block, {}, put, error)
 *         == TCopyOutcome::ReadFailed)
 *         Report(error);
 */
TCopyOutcome CopyRangeByReading(int SourceHandle, std::int64_t SourceOffset, std::int64_t Length,
    void* Scratch, std::size_t ScratchSize, const TCancelCheck& Cancel, const TBlockPut& Put,
    int& ErrorNumber);
