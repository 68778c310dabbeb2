#include "platform/FileRange.h"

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
