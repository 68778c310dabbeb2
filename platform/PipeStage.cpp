#include "platform/PipeStage.h"

#include "platform/FileRange.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

// The pipe the stage asks for; the system's limit for pipes of unprivileged users by default.
// A smaller one (the user's pipes are limited) works alike, in smaller pieces.
constexpr int WantedPipeSize = 1 << 20;
// The most one splice is asked to move; the pipe takes less anyway.
constexpr std::int64_t LargestPiece = std::int64_t { 1 } << 30;
// The buffer through which a file that refuses splices is written.
constexpr std::size_t ReadOutBlock = 65536;

// File systems whose copy_file_range copies on the server: no byte of the copy crosses the
// network, so the kernel's copy is better than any pipe.
bool CopiesOnServer(int TargetHandle)
{
    struct statfs info
    {
    };
    if (::fstatfs(TargetHandle, &info) != 0)
        return false;
    switch (static_cast<unsigned long>(info.f_type)) {
    case NFS_SUPER_MAGIC:
    case SMB_SUPER_MAGIC:
    case CIFS_SUPER_MAGIC:
    case SMB2_SUPER_MAGIC:
    case CEPH_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

} // namespace

std::unique_ptr<TPipeStage> TPipeStage::Open(int TargetHandle)
{
    if (TargetHandle < 0 || CopiesOnServer(TargetHandle))
        return nullptr;
    TFileHandle readEnd;
    TFileHandle writeEnd;
    int ignored = 0;
    if (!TFileHandle::OpenPipe(readEnd, writeEnd, O_CLOEXEC | O_NONBLOCK, ignored))
        return nullptr;
    static_cast<void>(::fcntl(writeEnd.Get(), F_SETPIPE_SZ, WantedPipeSize));
    const off_t position = ::lseek(TargetHandle, 0, SEEK_CUR);
    auto* stage = new TPipeStage(
        std::move(readEnd), std::move(writeEnd), TargetHandle, position < 0 ? 0 : position);
    return std::unique_ptr<TPipeStage>(stage);
}

TPipeStage::TPipeStage(
    TFileHandle ReadEnd, TFileHandle WriteEnd, int TargetHandle, std::int64_t Position)
    : FReadEnd(std::move(ReadEnd))
    , FWriteEnd(std::move(WriteEnd))
    , FTarget(TargetHandle)
    , FPosition(Position)
{
    const int capacity = ::fcntl(FWriteEnd.Get(), F_GETPIPE_SZ);
    FBoundary = static_cast<std::size_t>(capacity > 0 ? capacity : 65536) / 4;
}

TPipeStage::~TPipeStage() = default;

bool TPipeStage::Fail(int ErrorNumber)
{
    FErrorCode = ErrorNumber;
    return false;
}

bool TPipeStage::Put(const void* Data, std::size_t Count)
{
    const auto* bytes = static_cast<const char*>(Data);
    bool drained = false;
    while (Count > 0) {
        const ssize_t written = ::write(FWriteEnd.Get(), bytes, Count);
        if (written > 0) {
            bytes += written;
            Count -= static_cast<std::size_t>(written);
            FHeld += static_cast<std::size_t>(written);
            drained = false;
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && errno == EAGAIN) {
            // The pipe is full. A drain up to a boundary that freed no room is followed by a
            // whole one.
            if (!Drain(drained))
                return false;
            drained = true;
            continue;
        }
        return Fail(written < 0 ? errno : EIO);
    }
    return true;
}

TCopyOutcome TPipeStage::PutRange(int SourceHandle, std::int64_t SourceOffset, std::int64_t Length,
    void* Scratch, std::size_t ScratchSize, const TCancelCheck& Cancel)
{
    std::int64_t done = 0;
    bool drained = false;
    while (done < Length) {
        loff_t from = SourceOffset + done;
        const auto want = static_cast<std::size_t>(std::min(Length - done, LargestPiece));
        const ssize_t moved =
            ::splice(SourceHandle, &from, FWriteEnd.Get(), nullptr, want, SPLICE_F_NONBLOCK);
        if (moved < 0 && errno == EINTR)
            continue;
        const bool full = (moved > 0 && static_cast<std::size_t>(moved) < want)
            || (moved < 0 && errno == EAGAIN && FHeld > 0);
        if (moved > 0) {
            done += moved;
            FHeld += static_cast<std::size_t>(moved);
        }
        if (full) {
            // Less than asked for: the pipe is full (or the source ends, which the next splice
            // tells). It goes into the file, then the copy goes on.
            if (Cancel && Cancel()) {
                FErrorCode = ECANCELED;
                return TCopyOutcome::Cancelled;
            }
            if (!Drain(drained && moved <= 0))
                return TCopyOutcome::WriteFailed;
            drained = true;
            continue;
        }
        if (moved > 0)
            continue;
        // Nothing moved: the source ends here, or cannot be spliced (a special file, a file
        // system without it, a handle that is no file). Reading tells which, and reports it.
        break;
    }
    if (done == Length)
        return TCopyOutcome::Done;
    return CopyRangeByReading(
        SourceHandle, SourceOffset + done, Length - done, Scratch, ScratchSize, Cancel,
        [this](const char* Data, std::size_t Size) { return Put(Data, Size); }, FErrorCode);
}

bool TPipeStage::Flush() { return Drain(true); }

bool TPipeStage::Drain(bool Everything)
{
    if (FHeld == 0)
        return true;
    std::size_t count = FHeld;
    if (!Everything) {
        // Up to the last boundary in the file, so that the next piece begins on one; unless
        // that would leave more than half of the bytes in the pipe.
        const auto boundary = static_cast<std::int64_t>(FBoundary);
        const std::int64_t end =
            (FPosition + static_cast<std::int64_t>(FHeld)) / boundary * boundary;
        if (end > FPosition && static_cast<std::size_t>(end - FPosition) >= FHeld / 2)
            count = static_cast<std::size_t>(end - FPosition);
    }
    return DrainBytes(count);
}

bool TPipeStage::DrainBytes(std::size_t Count)
{
    while (Count > 0) {
        if (!FSpliceOut)
            return DrainByReading(Count);
        const ssize_t moved = ::splice(FReadEnd.Get(), nullptr, FTarget, nullptr, Count, 0);
        if (moved > 0) {
            Count -= static_cast<std::size_t>(moved);
            FHeld -= static_cast<std::size_t>(moved);
            FPosition += moved;
            continue;
        }
        if (moved < 0 && errno == EINTR)
            continue;
        // A file opened for appending, or a file system without splices: written the plain way.
        if (moved < 0 && (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
            FSpliceOut = false;
            continue;
        }
        return Fail(moved < 0 ? errno : EIO);
    }
    return true;
}

bool TPipeStage::DrainByReading(std::size_t Count)
{
    char block[ReadOutBlock];
    while (Count > 0) {
        const ssize_t got = ::read(FReadEnd.Get(), block, std::min(Count, sizeof block));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return Fail(got < 0 ? errno : EIO);
        const auto size = static_cast<std::size_t>(got);
        std::size_t written = 0;
        while (written < size) {
            const ssize_t put = ::write(FTarget, block + written, size - written);
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return Fail(put < 0 ? errno : EIO);
            written += static_cast<std::size_t>(put);
        }
        Count -= size;
        FHeld -= size;
        FPosition += got;
    }
    return true;
}
