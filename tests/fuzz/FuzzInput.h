#pragma once

// What the fuzz targets share: a private temporary folder for the files they read (the
// scanners read files, not memory), and the input split into parts.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace fuzzinput {

// A folder of this process's own below the temporary folder, removed at exit. Its name is
// kept on the heap for good, so that the exit handler can still read it after the statics are
// gone.
inline const std::string& Folder()
{
    static const std::string* const folder = [] {
        const char* base = std::getenv("TMPDIR");
        auto* pattern =
            new std::string(std::string(base && *base ? base : "/tmp") + "/mosaikor-fuzz-XXXXXX");
        if (!::mkdtemp(pattern->data()))
            std::abort();
        std::atexit([] {
            std::error_code error;
            std::filesystem::remove_all(*folder, error);
        });
        return pattern;
    }();
    return *folder;
}

// Writes Bytes to the file Name in the folder and gives its path.
inline std::string WriteFile(const std::string& Name, std::string_view Bytes)
{
    const std::string path = Folder() + "/" + Name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
    out.close();
    if (!out)
        std::abort();
    return path;
}

// The input as text, and split at every NUL byte into at most MaxParts parts.
inline std::string Text(const std::uint8_t* Data, std::size_t Size)
{
    return std::string(reinterpret_cast<const char*>(Data), Size);
}

inline std::vector<std::string> Parts(const std::string& Text, std::size_t MaxParts)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (parts.size() + 1 < MaxParts) {
        const std::size_t end = Text.find('\0', start);
        if (end == std::string::npos)
            break;
        parts.push_back(Text.substr(start, end - start));
        start = end + 1;
    }
    parts.push_back(Text.substr(start));
    return parts;
}

// Stops the run with a message, so that libFuzzer keeps the input that broke a rule.
[[noreturn]] inline void Fail(const char* Rule)
{
    std::fprintf(stderr, "rule broken: %s\n", Rule);
    std::abort();
}

} // namespace fuzzinput
