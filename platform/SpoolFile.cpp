#include "platform/SpoolFile.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

TSpoolFile::TSpoolFile(TFileHandle File) noexcept
    : FFile(std::move(File))
{
}

bool TSpoolFile::Create(const std::string& Path, int& ErrorNumber) noexcept
{
    Close();
    FFile.Reset(::open(Path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (FFile.IsOpen())
        return true;
    ErrorNumber = errno;
    return false;
}

bool TSpoolFile::Append(const void* Data, std::size_t Size, int& ErrorNumber) noexcept
{
    const auto* bytes = static_cast<const char*>(Data);
    std::size_t done = 0;
    while (done < Size) {
        const ssize_t written = ::pwrite(FFile.Get(), bytes + done, Size - done, FEnd);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            ErrorNumber = written < 0 ? errno : ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(written);
        FEnd += written;
    }
    return true;
}

TCopyOutcome TSpoolFile::AppendRange(int Source, std::int64_t Offset, std::int64_t Length,
    void* Scratch, std::size_t ScratchSize, int& ErrorNumber) noexcept
{
    std::int64_t left = Length;
    off_t from = Offset;
    // Inside the kernel while it can. A full disk is the spool's failure, and a source that
    // gives nothing has ended before the range; any other refusal (a file system that cannot
    // copy between the two files) leaves the rest to reading and writing, which tells a failed
    // read from a failed write.
    while (left > 0) {
        off_t to = FEnd;
        const ssize_t copied =
            ::copy_file_range(Source, &from, FFile.Get(), &to, static_cast<std::size_t>(left), 0);
        if (copied < 0 && errno == EINTR)
            continue;
        if (copied < 0 && errno == ENOSPC) {
            ErrorNumber = ENOSPC;
            return TCopyOutcome::WriteFailed;
        }
        if (copied == 0) {
            ErrorNumber = 0;
            return TCopyOutcome::SourceEnded;
        }
        if (copied < 0)
            break;
        FEnd += copied;
        left -= copied;
    }
    if (left == 0)
        return TCopyOutcome::Done;
    int writeError = 0;
    const TCopyOutcome outcome = CopyRangeByReading(
        Source, from, left, Scratch, ScratchSize, {},
        [this, &writeError](
            const char* Data, std::size_t Size) { return Append(Data, Size, writeError); },
        ErrorNumber);
    if (outcome == TCopyOutcome::WriteFailed)
        ErrorNumber = writeError;
    return outcome;
}

std::optional<std::size_t> TSpoolFile::ReadAt(
    void* Buffer, std::size_t Count, std::int64_t Offset, int& ErrorNumber) const noexcept
{
    return ReadFileRange(FFile.Get(), Offset, Buffer, Count, ErrorNumber);
}

bool TSpoolFile::DropBefore(std::int64_t Offset, int& ErrorNumber) noexcept
{
    if (Offset <= FDropped)
        return true;
    const std::int64_t from = FDropped;
    // Counted as dropped even when the file system keeps the bytes: they are not asked for
    // again, and the next call does not try the same range once more.
    FDropped = Offset;
    if (::fallocate(FFile.Get(), FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, from, Offset - from)
        != 0) {
        ErrorNumber = errno;
        return false;
    }
    return true;
}

void TSpoolFile::Close() noexcept
{
    FFile.Reset();
    FEnd = 0;
    FDropped = 0;
}
