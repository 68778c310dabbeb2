#include "platform/FileDuplicate.h"

#include <fcntl.h>
#include <sys/stat.h>

std::optional<std::int64_t> RegularFileSize(int Fd) noexcept
{
    struct stat status
    {
    };
    if (::fstat(Fd, &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return static_cast<std::int64_t>(status.st_size);
}

TFileHandle DuplicateFileHandle(int Fd) noexcept
{
    return TFileHandle(::fcntl(Fd, F_DUPFD_CLOEXEC, 0));
}
