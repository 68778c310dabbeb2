#include "platform/ExecutablePath.h"

#include <filesystem>
#include <system_error>

std::string ExecutableFilePath()
{
    std::error_code error;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}
