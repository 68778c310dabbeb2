/*
 * Turns the program's own path into the paths of its helper tools, asking the disk only about the
 * merge module.
 */
#include "job/settings/JobTools.h"

#include <filesystem>
#include <system_error>

TJobTools JobToolsBeside(const std::string& Program)
{
    TJobTools tools;
    const std::size_t slash = Program.rfind('/');
    if (slash == std::string::npos)
        return tools;
    const std::string folder = Program.substr(0, slash + 1);
    tools.Renderer = folder + tools.Renderer;
    const std::string module = tools.PdfMergeModule;
    const std::string beside = folder + module;
    // With the error code, a failed lookup counts as absent instead of throwing.
    std::error_code missing;
    if (std::filesystem::exists(beside, missing)) {
        tools.PdfMergeModule = beside;
        return tools;
    }
    // bin/'s parent by name, so that a reason names /usr/lib/mosaikor/... and not bin/../lib.
    const std::size_t parent = slash == 0 ? std::string::npos : Program.rfind('/', slash - 1);
    // /usr/bin/mosaikor-cli gives /usr/, while bin/mosaikor-cli has no earlier slash and gives
    // bin/../ instead.
    const std::string prefix =
        parent == std::string::npos ? folder + "../" : Program.substr(0, parent + 1);
    tools.PdfMergeModule = prefix + "lib/mosaikor/" + module;
    return tools;
}
