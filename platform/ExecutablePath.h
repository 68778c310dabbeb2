#pragma once

#include <string>

// The full path of the running program's executable file, with every symbolic link resolved
// (what the kernel started); the empty text when the system can't tell.
std::string ExecutableFilePath();
