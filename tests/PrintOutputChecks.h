#pragma once

// Checks of PDF and PNG output with the tools that read them: pdfinfo's fields, and a PNG
// file's size in pixels from its header.

#include "testutil.h"

#include <string>

namespace testutil {

// The value of Key ("Pages", "Page size") in what pdfinfo says of Path; empty when it is not.
inline std::string PdfInfo(const std::string& Path, const std::string& Key)
{
    const TProcessResult run = RunProcess("pdfinfo", { Path });
    const std::size_t at = run.Out.find(Key + ":");
    if (at == std::string::npos)
        return {};
    std::size_t start = at + Key.size() + 1;
    while (start < run.Out.size() && run.Out[start] == ' ')
        ++start;
    return run.Out.substr(start, run.Out.find('\n', start) - start);
}

struct TPngSize
{
    long Width = 0;
    long Height = 0;
};

// The size from the IHDR chunk that follows the PNG signature; 0 x 0 for a file that is none.
inline TPngSize PngSize(const std::string& Path)
{
    const std::string bytes = ReadFileBytes(Path);
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0
        || bytes.compare(12, 4, "IHDR") != 0)
        return {};
    const auto number = [&bytes](std::size_t At) {
        long value = 0;
        for (std::size_t i = 0; i < 4; ++i)
            value = value * 256 + static_cast<unsigned char>(bytes[At + i]);
        return value;
    };
    return { number(16), number(20) };
}

} // namespace testutil
