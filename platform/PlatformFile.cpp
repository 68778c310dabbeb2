#include "platform/PlatformFile.h"

#include "platform/FileRange.h"
#include "platform/NoPipeSignal.h"

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// The text a user sees when another job holds the file.
const char* const LockedReason =
    "Der Prozess kann nicht auf die Datei zugreifen, da sie von einem anderen Prozess "
    "verwendet wird.";

// The reason a named pipe gives when nobody has it open for reading.
const char* const NoReaderReason = "Es liest kein Programm aus dieser benannten Pipe (FIFO).";

// The longest wait between two looks at the cancel check.
constexpr int WaitSliceMs = 100;
// The pause before a device is asked again that said "ready" and then took nothing (a driver
// without poll support always says "ready").
constexpr int RetryPauseMs = 50;
// Kernel copies go in pieces of this size, with the cancel check asked between them.
constexpr std::int64_t KernelCopySlice = 8 << 20;
// The major device number of the kernel's parallel-port printers (/dev/lp*).
constexpr unsigned ParallelPrinterMajor = 6;

bool NeedsLock(TFileShare Share) { return Share != TFileShare::DenyNone; }

TFileKind KindOf(mode_t Mode)
{
    if (S_ISREG(Mode))
        return TFileKind::Regular;
    if (S_ISDIR(Mode))
        return TFileKind::Directory;
    if (S_ISFIFO(Mode))
        return TFileKind::Pipe;
    if (S_ISCHR(Mode))
        return TFileKind::CharDevice;
    if (S_ISBLK(Mode))
        return TFileKind::BlockDevice;
    if (S_ISSOCK(Mode))
        return TFileKind::Socket;
    return TFileKind::Other;
}

TFileStatus StatusOf(const struct stat& Info)
{
    TFileStatus status;
    status.Kind = KindOf(Info.st_mode);
    status.Size = static_cast<std::int64_t>(Info.st_size);
    status.Device = static_cast<std::uint64_t>(Info.st_dev);
    status.Inode = static_cast<std::uint64_t>(Info.st_ino);
    status.DeviceNumber = static_cast<std::uint64_t>(Info.st_rdev);
    return status;
}

bool RaisesPipeSignal(TFileKind Kind)
{
    return Kind == TFileKind::Pipe || Kind == TFileKind::Socket;
}

// Errors with which the kernel refuses a copy between these two files as such (another file
// system, an old kernel, a file system or file kind that cannot), not a failure of the data.
bool IsRefusal(int ErrorNumber)
{
    return ErrorNumber == EXDEV || ErrorNumber == EINVAL || ErrorNumber == ENOSYS
        || ErrorNumber == EOPNOTSUPP || ErrorNumber == EBADF || ErrorNumber == ETXTBSY
        || ErrorNumber == EPERM || ErrorNumber == ESPIPE;
}

} // namespace

TPlatformFile::~TPlatformFile()
{
    // Standard output is only borrowed.
    if (!FOwnsHandle)
        FHandle.Release();
}

std::string ReasonText(int ErrorNumber)
{
    switch (ErrorNumber) {
    case ENOENT:
        return "Die Datei oder der Ordner wurde nicht gefunden.";
    case EACCES:
    case EPERM:
        return "Zugriff verweigert.";
    case ENOSPC:
        return "Auf dem Datenträger ist nicht genug Speicherplatz.";
    case EROFS:
        return "Der Datenträger ist schreibgeschützt.";
    case EISDIR:
        return "Das ist ein Ordner, keine Datei.";
    case ENOTDIR:
        return "Ein Teil des Pfads ist kein Ordner.";
    case EIO:
        return "Ein- oder Ausgabefehler des Geräts.";
    case ENXIO:
    case ENODEV:
        return "Das Gerät ist nicht bereit oder nicht vorhanden.";
    case EBUSY:
        return "Das Gerät oder die Datei wird gerade verwendet.";
    case EDQUOT:
        return "Das Speicherkontingent ist erschöpft.";
    case ENAMETOOLONG:
        return "Der Name ist zu lang.";
    case EEXIST:
    case ENOTEMPTY:
        return "Es gibt schon eine Datei oder einen Ordner dieses Namens.";
    case EXDEV:
        return "Ziel und Quelle liegen auf verschiedenen Datenträgern.";
    case EPIPE:
        return "Das lesende Programm hat die Verbindung beendet.";
    case ECANCELED:
        return "Abgebrochen.";
    default:
        return std::error_code(ErrorNumber, std::generic_category()).message();
    }
}

bool TPlatformFile::Fail(int ErrorNumber) { return Fail(ErrorNumber, ReasonText(ErrorNumber)); }

bool TPlatformFile::Fail(int ErrorNumber, const std::string& Reason)
{
    FErrorCode = ErrorNumber;
    FErrorString = Reason;
    return false;
}

bool TPlatformFile::FailOpen(int ErrorNumber, const std::string& Path)
{
    // Opened for writing without waiting, a named pipe that nobody reads answers ENXIO; so does
    // a device whose hardware is missing, which keeps the general reason.
    struct stat info
    {
    };
    if (ErrorNumber == ENXIO && ::stat(Path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode))
        return Fail(ErrorNumber, NoReaderReason);
    return Fail(ErrorNumber);
}

bool TPlatformFile::OpenHandle(const std::string& Path, int Flags, TFileShare Share, bool Truncate)
{
    if (FHandle.IsOpen())
        return Fail(EBUSY);
    int opened;
    do
        opened = ::open(Path.c_str(), Flags | O_CLOEXEC | O_NOCTTY, 0666);
    while (opened < 0 && errno == EINTR);
    if (opened < 0)
        return FailOpen(errno, Path);
    // Closed again on every way out below, until it is ours.
    TFileHandle handle(opened);

    struct stat info
    {
    };
    if (::fstat(handle.Get(), &info) != 0)
        return Fail(errno);
    if (S_ISDIR(info.st_mode))
        return Fail(EISDIR);
    if (NeedsLock(Share)) {
        int locked;
        do
            locked = ::flock(handle.Get(), LOCK_EX | LOCK_NB);
        while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            const int error = errno;
            if (error == EWOULDBLOCK)
                return Fail(error, LockedReason);
            return Fail(error);
        }
    }
    // Emptied only now, under the lock: opening with O_TRUNC would have wiped a file that
    // another job is still writing.
    if (Truncate && S_ISREG(info.st_mode) && info.st_size != 0) {
        if (::ftruncate(handle.Get(), 0) != 0)
            return Fail(errno);
        info.st_size = 0;
    }
    FHandle = std::move(handle);
    FOwnsHandle = true;
    FStatus = StatusOf(info);
    FCreatedHere = Truncate && S_ISREG(info.st_mode);
    FErrorString.clear();
    FErrorCode = 0;
    return true;
}

bool TPlatformFile::Open(const std::string& Path, TFileAccess Access, TFileShare Share)
{
    int flags = O_RDONLY;
    if (Access == TFileAccess::Write)
        flags = O_WRONLY;
    else if (Access == TFileAccess::ReadWrite)
        flags = O_RDWR;
    return OpenHandle(Path, flags, Share, false);
}

bool TPlatformFile::OpenForReading(const std::string& Path)
{
    return OpenHandle(Path, O_RDONLY | O_NONBLOCK, TFileShare::DenyNone, false);
}

bool TPlatformFile::Create(const std::string& Path, TFileShare Share)
{
    return OpenHandle(Path, O_RDWR | O_CREAT, Share, true);
}

bool TPlatformFile::CreateOutput(const std::string& Path)
{
    return OpenHandle(Path, O_WRONLY | O_CREAT | O_NONBLOCK, TFileShare::Exclusive, true);
}

bool TPlatformFile::OpenDevice(const std::string& Path)
{
    return OpenHandle(Path, O_WRONLY | O_NONBLOCK, TFileShare::Exclusive, false);
}

bool TPlatformFile::AttachStandardOutput()
{
    if (FHandle.IsOpen())
        return Fail(EBUSY);
    struct stat info
    {
    };
    if (::fstat(STDOUT_FILENO, &info) != 0)
        return Fail(errno);
    FHandle.Reset(STDOUT_FILENO);
    FOwnsHandle = false;
    FCreatedHere = false;
    FStatus = StatusOf(info);
    FErrorString.clear();
    FErrorCode = 0;
    return true;
}

std::optional<std::size_t> TPlatformFile::Read(void* Buffer, std::size_t Count)
{
    if (!FHandle.IsOpen()) {
        Fail(EBADF);
        return std::nullopt;
    }
    auto* bytes = static_cast<char*>(Buffer);
    std::size_t done = 0;
    // A pipe or terminal may hand out less than asked without being at its end; only 0 is.
    while (done < Count) {
        const ssize_t got = ::read(FHandle.Get(), bytes + done, Count - done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            Fail(errno);
            return std::nullopt;
        }
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

std::optional<std::size_t> TPlatformFile::ReadAt(
    void* Buffer, std::size_t Count, std::int64_t Offset)
{
    if (!FHandle.IsOpen()) {
        Fail(EBADF);
        return std::nullopt;
    }
    int error = 0;
    const std::optional<std::size_t> got =
        ReadFileRange(FHandle.Get(), Offset, Buffer, Count, error);
    if (!got)
        Fail(error);
    return got;
}

bool TPlatformFile::MustWait(int ErrorNumber) const
{
    if (ErrorNumber == EAGAIN || ErrorNumber == EWOULDBLOCK)
        return true;
    // The parallel-port driver answers a write without blocking with ENOSPC while the printer
    // is out of paper and EIO while it is off line, where a blocking write would wait.
    return FStatus.Kind == TFileKind::CharDevice
        && ::major(static_cast<dev_t>(FStatus.DeviceNumber)) == ParallelPrinterMajor
        && (ErrorNumber == ENOSPC || ErrorNumber == EIO);
}

bool TPlatformFile::WaitWritable(int Attempt)
{
    for (;;) {
        if (FCancelCheck && FCancelCheck()) {
            FCancelled = true;
            return Fail(ECANCELED);
        }
        pollfd target { FHandle.Get(), POLLOUT, 0 };
        const int ready = ::poll(&target, 1, WaitSliceMs);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return Fail(errno);
        }
        if (ready == 0)
            continue;
        if ((target.revents & POLLNVAL) != 0)
            return Fail(EBADF);
        // Ready, or an error or a hang-up that the next write reports. A device that said
        // "ready" before and still took nothing gets a pause before it is asked again.
        if (Attempt > 0 && (target.revents & (POLLERR | POLLHUP)) == 0) {
            if (FCancelCheck && FCancelCheck()) {
                FCancelled = true;
                return Fail(ECANCELED);
            }
            ::poll(nullptr, 0, RetryPauseMs);
        }
        return true;
    }
}

bool TPlatformFile::Write(const void* Buffer, std::size_t Count)
{
    FCancelled = false;
    if (!FHandle.IsOpen())
        return Fail(EBADF);
    const TNoPipeSignal noSignal(RaisesPipeSignal(FStatus.Kind));
    const auto* bytes = static_cast<const char*>(Buffer);
    std::size_t done = 0;
    int waits = 0;
    // A partial write is retried with the rest; the retry then either goes on or reports the
    // reason (a full disk says ENOSPC on the second call). A write of nothing is a failure.
    while (done < Count) {
        const ssize_t put = ::write(FHandle.Get(), bytes + done, Count - done);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            if (MustWait(errno)) {
                if (!WaitWritable(waits++))
                    return false;
                continue;
            }
            return Fail(errno);
        }
        if (put == 0)
            return Fail(EIO);
        done += static_cast<std::size_t>(put);
        waits = 0;
    }
    return true;
}

TCopyOutcome TPlatformFile::CopyFrom(int SourceHandle, std::int64_t SourceOffset,
    std::int64_t Length, void* Scratch, std::size_t ScratchSize)
{
    FCancelled = false;
    if (!FHandle.IsOpen()) {
        Fail(EBADF);
        return TCopyOutcome::WriteFailed;
    }
    const TNoPipeSignal noSignal(RaisesPipeSignal(FStatus.Kind));
    // copy_file_range shares extents where the file system can and copies inside the kernel
    // elsewhere, but writes only regular files; sendfile feeds pipes and devices (and regular
    // files on kernels that refuse copy_file_range between these two).
    bool useCopyRange = FStatus.Kind == TFileKind::Regular;
    std::int64_t done = 0;
    int waits = 0;
    while (done < Length && !FKernelCopyRefused) {
        if (done > 0 && FCancelCheck && FCancelCheck()) {
            FCancelled = true;
            Fail(ECANCELED);
            return TCopyOutcome::Cancelled;
        }
        const auto piece = static_cast<std::size_t>(std::min(Length - done, KernelCopySlice));
        ssize_t copied;
        if (useCopyRange) {
            loff_t from = SourceOffset + done;
            copied = ::copy_file_range(SourceHandle, &from, FHandle.Get(), nullptr, piece, 0);
        } else {
            off_t from = SourceOffset + done;
            copied = ::sendfile(FHandle.Get(), SourceHandle, &from, piece);
        }
        if (copied > 0) {
            done += copied;
            waits = 0;
            continue;
        }
        // Nothing copied: the source ends here, or a file system that copies nothing this way.
        // The plain copy below tells which.
        if (copied == 0)
            break;
        const int error = errno;
        if (error == EINTR)
            continue;
        if (MustWait(error)) {
            if (!WaitWritable(waits++))
                return FCancelled ? TCopyOutcome::Cancelled : TCopyOutcome::WriteFailed;
            continue;
        }
        if (IsRefusal(error)) {
            if (useCopyRange) {
                useCopyRange = false;
                continue;
            }
            FKernelCopyRefused = true;
            break;
        }
        // Any other failure (EIO could be either side): the plain copy of the rest finds out
        // whether the source or the target fails, and reports it as that.
        break;
    }
    int error = 0;
    const TCopyOutcome outcome = CopyRangeByReading(
        SourceHandle, SourceOffset + done, Length - done, Scratch, ScratchSize, FCancelCheck,
        [this](const char* Data, std::size_t Size) { return Write(Data, Size); }, error);
    switch (outcome) {
    case TCopyOutcome::ReadFailed:
        Fail(error);
        break;
    case TCopyOutcome::SourceEnded:
        Fail(0, "");
        break;
    case TCopyOutcome::Cancelled:
        FCancelled = true;
        Fail(ECANCELED);
        break;
    case TCopyOutcome::WriteFailed:
        return FCancelled ? TCopyOutcome::Cancelled : TCopyOutcome::WriteFailed;
    case TCopyOutcome::Done:
        break;
    }
    return outcome;
}

bool TPlatformFile::Seek(std::int64_t Position)
{
    if (!FHandle.IsOpen())
        return Fail(EBADF);
    if (::lseek(FHandle.Get(), static_cast<off_t>(Position), SEEK_SET) < 0)
        return Fail(errno);
    return true;
}

bool TPlatformFile::SeekToEnd()
{
    if (!FHandle.IsOpen())
        return Fail(EBADF);
    if (::lseek(FHandle.Get(), 0, SEEK_END) < 0)
        return Fail(errno);
    return true;
}

std::optional<std::int64_t> TPlatformFile::Size()
{
    if (!FHandle.IsOpen()) {
        Fail(EBADF);
        return std::nullopt;
    }
    struct stat info
    {
    };
    if (::fstat(FHandle.Get(), &info) != 0) {
        Fail(errno);
        return std::nullopt;
    }
    return static_cast<std::int64_t>(info.st_size);
}

void TPlatformFile::Sync()
{
    if (!FHandle.IsOpen())
        return;
    // A regular file gets its write-back started without waiting for the disk: the document
    // can be made again at any time, and waiting would double the time of a whole job on
    // large sheets. Devices get the full fsync. Pipes and terminals refuse both; that is no
    // failure of the data.
    if (FStatus.Kind == TFileKind::Regular)
        static_cast<void>(::sync_file_range(FHandle.Get(), 0, 0, SYNC_FILE_RANGE_WRITE));
    else
        static_cast<void>(::fsync(FHandle.Get()));
}

bool TPlatformFile::Close()
{
    if (!FOwnsHandle) {
        FHandle.Release();
        return true;
    }
    // After EINTR the descriptor is gone all the same, and nothing tells whether the data
    // went: counted as closed, as before.
    int error = 0;
    if (!FHandle.Close(error) && error != EINTR)
        return Fail(error);
    return true;
}

void TPlatformFile::RemoveAndClose(const std::string& Path)
{
    // Removed while the lock is still held.
    if (FHandle.IsOpen() && FOwnsHandle)
        RemoveIfSameFile(Path, FStatus);
    Close();
}

bool RemoveIfSameFile(const std::string& Path, const TFileStatus& Status)
{
    // Only if the name still leads to this very file: another program may have put a file of
    // its own there meanwhile.
    struct stat info
    {
    };
    return ::lstat(Path.c_str(), &info) == 0 && StatusOf(info).SameFile(Status)
        && ::unlink(Path.c_str()) == 0;
}

bool IsSameFile(const std::string& A, const std::string& B)
{
    struct stat a
    {
    };
    struct stat b
    {
    };
    if (::stat(A.c_str(), &a) != 0 || ::stat(B.c_str(), &b) != 0)
        return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::optional<TFileStatus> FileStatus(const std::string& Path)
{
    struct stat info
    {
    };
    if (::stat(Path.c_str(), &info) != 0)
        return std::nullopt;
    return StatusOf(info);
}

std::optional<TFileStatus> StandardOutputStatus()
{
    struct stat info
    {
    };
    if (::fstat(STDOUT_FILENO, &info) != 0)
        return std::nullopt;
    return StatusOf(info);
}
