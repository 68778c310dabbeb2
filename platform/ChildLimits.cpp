#include "platform/ChildLimits.h"

#include <csignal>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

void ApplyChildLimits(const TChildLimits& Limits) noexcept
{
    if (Limits.AddressSpace != 0) {
        const rlimit limit { static_cast<rlim_t>(Limits.AddressSpace),
            static_cast<rlim_t>(Limits.AddressSpace) };
        ::setrlimit(RLIMIT_AS, &limit);
    }
    if (Limits.FileSize != 0) {
        const rlimit size { static_cast<rlim_t>(Limits.FileSize),
            static_cast<rlim_t>(Limits.FileSize) };
        ::setrlimit(RLIMIT_FSIZE, &size);
        const rlimit none { 0, 0 };
        ::setrlimit(RLIMIT_CORE, &none);
        // Ignored stays ignored across exec: a write past the limit fails instead of killing.
        ::signal(SIGXFSZ, SIG_IGN);
    }
    if (Limits.NoNetwork) {
        // root may make a network namespace directly; anybody else needs a user namespace of
        // their own first, where the kernel allows unprivileged ones.
        if (::unshare(CLONE_NEWNET) != 0)
            ::unshare(CLONE_NEWUSER | CLONE_NEWNET);
    }
}

std::uint64_t RenderAddressSpaceLimit()
{
#if defined(__SANITIZE_ADDRESS__)
    return 0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)                            \
    || __has_feature(thread_sanitizer)
    return 0;
#else
    return std::uint64_t { 2 } << 30;
#endif
#else
    return std::uint64_t { 2 } << 30;
#endif
}
