#include "platform/FileDuplicate.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::optional<std::int64_t> RegularFileSize(int Fd) noexcept
{
    struct stat status
    {
    };
    if (::fstat(Fd, &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return static_cast<std::int64_t>(status.st_size);
}

TFileHandle DuplicateFileHandle(int Fd, int& ErrorNumber) noexcept
{
    TFileHandle copy(::fcntl(Fd, F_DUPFD_CLOEXEC, 0));
    if (!copy.IsOpen())
        ErrorNumber = errno;
    return copy;
}

void ReserveDescriptors(int Count) noexcept
{
    if (Count <= 0)
        return;
    // O_PATH yields a descriptor without needing read permission on the directory; it serves only
    // to be duplicated.
    const int probe = ::open("/", O_PATH | O_CLOEXEC);
    if (probe < 0)
        return;
    // The table grows to hold the highest descriptor asked for, and keeps that size.
    const int high = ::fcntl(probe, F_DUPFD_CLOEXEC, Count);
    if (high >= 0)
        ::close(high);
    ::close(probe);
}
