#pragma once

#include <string>

// Moves a file or a whole folder to the desktop's trash (the freedesktop.org trash),
// from where the user can restore it. False when it can't be moved; nothing is deleted then.
bool MoveToTrash(const std::string& Path);
