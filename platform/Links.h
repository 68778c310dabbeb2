#pragma once

#include <optional>
#include <string>

// Folder shortcuts are symbolic links.

// The absolute path a symbolic link points to (relative targets resolved against the link's
// folder, the target need not exist); nothing when Path is no symbolic link.
std::optional<std::string> SymbolicLinkTarget(const std::string& Path);
