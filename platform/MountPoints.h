#pragma once

#include <string>

// Whether Path is a folder on which a file system, or another folder (a bind mount), is
// mounted: what it shows lies elsewhere, as behind a mounted folder or a junction. False for
// a symbolic link and for anything that is no folder. Never throws.
bool IsMountPoint(const std::string& Path);
