/*
 * Gathers the character devices named lp plus a number from the device folder and its usb
 * subfolder into one sorted list.
 */
#include "platform/PrinterDevices.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

void AddDevices(const std::filesystem::path& Folder, std::vector<std::string>& Devices)
{
    std::error_code error;
    // A folder that is missing or unreadable sets error, so the loop ends at once and adds
    // nothing.
    std::filesystem::directory_iterator entries(Folder, error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const std::string name = entries->path().filename().string();
        // Only digits may follow the prefix: lp0 and lp12 pass, lp and lp0a do not.
        if (!name.starts_with("lp") || name.size() == 2
            || name.find_first_not_of("0123456789", 2) != std::string::npos)
            continue;
        std::error_code statusError;
        if (std::filesystem::is_character_file(entries->path(), statusError))
            Devices.push_back(entries->path().string());
    }
}

} // namespace

std::vector<std::string> FindPrinterDevices(const std::string& DevRoot)
{
    std::vector<std::string> devices;
    AddDevices(DevRoot, devices);
    AddDevices(std::filesystem::path(DevRoot) / "usb", devices);
    // Sorted as text, so lp10 comes before lp2.
    std::sort(devices.begin(), devices.end());
    return devices;
}
