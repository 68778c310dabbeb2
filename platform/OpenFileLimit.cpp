/*
 * Asks the kernel on each call, caching nothing.
 */
#include "platform/OpenFileLimit.h"

#include <sys/resource.h>

std::optional<long> OpenFileLimit() noexcept
{
    rlimit limit {};
    // Cast to long, RLIM_INFINITY would become -1.
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::nullopt;
    return static_cast<long>(limit.rlim_cur);
}
