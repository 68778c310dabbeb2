/*
 * Finds the PostScript by checking the first four bytes: without the DOS-binary mark the section
 * is the whole file, with it the header's two numbers, clamped to the file size.
 */
#include "job/EpsSource.h"

#include "lib/ExtStreams.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array<std::uint8_t, 4> DosBinaryMark { 0xC5, 0xD0, 0xD3, 0xC6 };
constexpr std::int64_t DosHeaderSize = 12; // mark, offset and length of the PostScript

} // namespace

TEpsSection FindPostScriptSection(TReadFileStream& File)
{
    const std::int64_t size = File.Size();
    TEpsSection section { 0, size, false };
    if (size < DosHeaderSize)
        return section;

    File.NewPosition(0);
    std::array<std::uint8_t, DosHeaderSize> header {};
    if (File.ReadBlock(header.data(), header.size()) < header.size()
        || !std::equal(DosBinaryMark.begin(), DosBinaryMark.end(), header.begin()))
        return section;

    // Widened to 64 bits before shifting, so a top byte of 0x80 or more cannot turn the number
    // negative.
    auto number = [&](std::size_t At) {
        return static_cast<std::int64_t>(header[At])
            | static_cast<std::int64_t>(header[At + 1]) << 8
            | static_cast<std::int64_t>(header[At + 2]) << 16
            | static_cast<std::int64_t>(header[At + 3]) << 24;
    };
    section.DosBinary = true;
    // Offset is clamped first, so the length limit cannot be negative: size 1000, offset 900,
    // length 300 gives 100.
    section.Offset = std::min(number(4), size);
    section.Length = std::min(number(8), size - section.Offset);
    return section;
}
