/*
 * Reads file ranges with pread, which takes the offset as an argument. CopyRangeByReading fills
 * Scratch through ReadFileRange and hands each block to Put, until Length bytes have passed or a
 * step stops it.
 */
#include "platform/FileRange.h"

#include <algorithm>
#include <cerrno>

#include <unistd.h>

std::optional<std::size_t> ReadFileRange(
    int Fd, std::int64_t Offset, void* Buffer, std::size_t Count, int& ErrorNumber)
{
    auto* bytes = static_cast<char*>(Buffer);
    std::size_t done = 0;
    while (done < Count) {
        const ssize_t got = ::pread(
            Fd, bytes + done, Count - done, static_cast<off_t>(Offset) + static_cast<off_t>(done));
        if (got < 0) {
            // A signal interrupted the call before any byte was read, so the same range is asked
            // for again.
            if (errno == EINTR)
                continue;
            ErrorNumber = errno;
            return std::nullopt;
        }
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

TCopyOutcome CopyRangeByReading(int SourceHandle, std::int64_t SourceOffset, std::int64_t Length,
    void* Scratch, std::size_t ScratchSize, const TCancelCheck& Cancel, const TBlockPut& Put,
    int& ErrorNumber)
{
    auto* block = static_cast<char*>(Scratch);
    std::int64_t done = 0;
    while (done < Length) {
        if (done > 0 && Cancel && Cancel()) {
            ErrorNumber = ECANCELED;
            return TCopyOutcome::Cancelled;
        }
        // A Length of 10 with a ScratchSize of 4 gives blocks of 4, 4 and 2 bytes. ScratchSize
        // must be above 0: a want of 0 reads nothing and ends as SourceEnded.
        const auto want = static_cast<std::size_t>(
            std::min<std::int64_t>(Length - done, static_cast<std::int64_t>(ScratchSize)));
        const std::optional<std::size_t> got =
            ReadFileRange(SourceHandle, SourceOffset + done, block, want, ErrorNumber);
        if (!got)
            return TCopyOutcome::ReadFailed;
        if (*got == 0) {
            ErrorNumber = 0;
            return TCopyOutcome::SourceEnded;
        }
        if (!Put(block, *got))
            return TCopyOutcome::WriteFailed;
        done += static_cast<std::int64_t>(*got);
    }
    return TCopyOutcome::Done;
}
