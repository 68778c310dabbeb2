#pragma once

#include <optional>

// How many descriptors our process may hold open at once (its soft limit, RLIMIT_NOFILE);
// nothing when it has no limit or the system cannot tell. Throws nothing.
std::optional<long> OpenFileLimit() noexcept;
