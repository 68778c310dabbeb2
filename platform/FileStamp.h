#pragma once

#include <cstdint>
#include <optional>
#include <string>

// What tells one version of a file from another without reading it: its size and its time of
// last change to the nanosecond (and which file it is). A link counts as its target.
struct TFileStamp
{
    std::int64_t Size = 0;
    std::int64_t ModifiedSeconds = 0;
    std::int64_t ModifiedNanoseconds = 0;
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
};

// The stamp of the file Path; none when it cannot be looked at.
std::optional<TFileStamp> FileStampOf(const std::string& Path);
