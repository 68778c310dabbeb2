#pragma once

#include "platform/PlatformFile.h"

#include <optional>
#include <string>

/**
 * The one file a target writes, as the job's names may meet it: its path (none for standard
 * output) and the status of the file it leads to, taken when the target was opened. A sink
 * answers TByteSink::IsOwnName and IsOwnFile with it. Throws nothing but std::bad_alloc.
 *
 *     const TOwnOutput own = TOwnOutput::OfFile(path); // after the file was made
 *     if (own.IsOwnName(found) || own.IsOwnFile(opened.Status())) ...
 */
class TOwnOutput
{
public:
    TOwnOutput() = default;
    // The file at Path; empty: the process's standard output.
    static TOwnOutput OfFile(const std::string& Path);

    bool IsOwnName(const std::string& Path) const { return !FPath.empty() && Path == FPath; }
    bool IsOwnFile(const TFileStatus& Status) const { return FStatus && Status.SameFile(*FStatus); }

private:
    std::string FPath;
    std::optional<TFileStatus> FStatus;
};
