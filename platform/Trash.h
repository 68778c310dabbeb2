#pragma once

#include <string>

// Moves a file or a whole folder to the desktop's trash (the freedesktop.org trash),
// from where the user can restore it. Reports failure as the platform layer does, by its
// result: false when it can't be moved (the desktop's trash tells no reason); nothing is
// deleted then.
bool MoveToTrash(const std::string& Path);
