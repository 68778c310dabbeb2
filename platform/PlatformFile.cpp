#include "platform/PlatformFile.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The text a user sees when another job holds the file.
const char* const LockedReason =
    "Der Prozess kann nicht auf die Datei zugreifen, da sie von einem anderen Prozess "
    "verwendet wird.";

bool NeedsLock(TFileShare Share) { return Share != TFileShare::DenyNone; }

int CloseHandle(int Handle)
{
    // close() must not be repeated after EINTR on Linux: the descriptor is gone either way.
    return ::close(Handle);
}

} // namespace

TPlatformFile::~TPlatformFile()
{
    if (FHandle >= 0 && FOwnsHandle)
        CloseHandle(FHandle);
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
    default:
        return std::error_code(ErrorNumber, std::generic_category()).message();
    }
}

bool TPlatformFile::Fail(int ErrorNumber)
{
    FErrorString = ReasonText(ErrorNumber);
    return false;
}

bool TPlatformFile::Fail(const std::string& Reason)
{
    FErrorString = Reason;
    return false;
}

bool TPlatformFile::OpenHandle(const std::string& Path, int Flags, TFileShare Share, bool Truncate)
{
    if (FHandle >= 0)
        return Fail(EBUSY);
    int handle;
    do
        handle = ::open(Path.c_str(), Flags | O_CLOEXEC | O_NOCTTY, 0666);
    while (handle < 0 && errno == EINTR);
    if (handle < 0)
        return Fail(errno);

    struct stat info
    {
    };
    if (::fstat(handle, &info) != 0) {
        const int error = errno;
        CloseHandle(handle);
        return Fail(error);
    }
    if (S_ISDIR(info.st_mode)) {
        CloseHandle(handle);
        return Fail(EISDIR);
    }
    if (NeedsLock(Share)) {
        int locked;
        do
            locked = ::flock(handle, LOCK_EX | LOCK_NB);
        while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            const int error = errno;
            CloseHandle(handle);
            if (error == EWOULDBLOCK)
                return Fail(std::string(LockedReason));
            return Fail(error);
        }
    }
    // Emptied only now, under the lock: opening with O_TRUNC would have wiped a file that
    // another job is still writing.
    if (Truncate && S_ISREG(info.st_mode) && info.st_size != 0 && ::ftruncate(handle, 0) != 0) {
        const int error = errno;
        CloseHandle(handle);
        return Fail(error);
    }
    FHandle = handle;
    FOwnsHandle = true;
    FErrorString.clear();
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

bool TPlatformFile::Create(const std::string& Path, TFileShare Share)
{
    return OpenHandle(Path, O_RDWR | O_CREAT, Share, true);
}

bool TPlatformFile::OpenDevice(const std::string& Path)
{
    return OpenHandle(Path, O_WRONLY, TFileShare::Exclusive, false);
}

bool TPlatformFile::AttachStandardOutput()
{
    if (FHandle >= 0)
        return Fail(EBUSY);
    if (::fcntl(STDOUT_FILENO, F_GETFD) < 0)
        return Fail(errno);
    FHandle = STDOUT_FILENO;
    FOwnsHandle = false;
    FErrorString.clear();
    return true;
}

std::optional<std::size_t> TPlatformFile::Read(void* Buffer, std::size_t Count)
{
    if (FHandle < 0) {
        Fail(EBADF);
        return std::nullopt;
    }
    auto* bytes = static_cast<char*>(Buffer);
    std::size_t done = 0;
    // A pipe or terminal may hand out less than asked without being at its end; only 0 is.
    while (done < Count) {
        const ssize_t got = ::read(FHandle, bytes + done, Count - done);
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

bool TPlatformFile::Write(const void* Buffer, std::size_t Count)
{
    if (FHandle < 0)
        return Fail(EBADF);
    const auto* bytes = static_cast<const char*>(Buffer);
    std::size_t done = 0;
    // A partial write is retried with the rest; the retry then either goes on or reports the
    // reason (a full disk says ENOSPC on the second call). A write of nothing is a failure.
    while (done < Count) {
        const ssize_t put = ::write(FHandle, bytes + done, Count - done);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return Fail(errno);
        }
        if (put == 0)
            return Fail(EIO);
        done += static_cast<std::size_t>(put);
    }
    return true;
}

bool TPlatformFile::Seek(std::int64_t Position)
{
    if (FHandle < 0)
        return Fail(EBADF);
    if (::lseek(FHandle, static_cast<off_t>(Position), SEEK_SET) < 0)
        return Fail(errno);
    return true;
}

bool TPlatformFile::SeekToEnd()
{
    if (FHandle < 0)
        return Fail(EBADF);
    if (::lseek(FHandle, 0, SEEK_END) < 0)
        return Fail(errno);
    return true;
}

std::optional<std::int64_t> TPlatformFile::Size()
{
    if (FHandle < 0) {
        Fail(EBADF);
        return std::nullopt;
    }
    struct stat info
    {
    };
    if (::fstat(FHandle, &info) != 0) {
        Fail(errno);
        return std::nullopt;
    }
    return static_cast<std::int64_t>(info.st_size);
}

void TPlatformFile::Sync()
{
    if (FHandle < 0)
        return;
    // A regular file gets its write-back started without waiting for the disk: the document
    // can be made again at any time, and waiting would double the time of a whole job on
    // large sheets. Devices get the full fsync. Pipes and terminals refuse both; that is no
    // failure of the data.
    struct stat info
    {
    };
    if (::fstat(FHandle, &info) == 0 && S_ISREG(info.st_mode))
        static_cast<void>(::sync_file_range(FHandle, 0, 0, SYNC_FILE_RANGE_WRITE));
    else
        static_cast<void>(::fsync(FHandle));
}

bool TPlatformFile::Close()
{
    if (FHandle < 0)
        return true;
    const int handle = FHandle;
    FHandle = -1;
    if (!FOwnsHandle)
        return true;
    if (CloseHandle(handle) != 0 && errno != EINTR)
        return Fail(errno);
    return true;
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
