#pragma once

#include "job/pieces/SourceFile.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

// The header readers' view of an open file: numbers of either byte order at any place, read
// through the file's kept blocks. A place past the end throws EImageHeader, which the readers
// turn into "cannot read this file".
struct EImageHeader
{
};

class TFileBytes
{
public:
    explicit TFileBytes(TSourceFile& File)
        : FFile(File)
    {
    }
    std::int64_t Size() const { return FFile.Size(); }
    std::uint8_t U8(std::int64_t At)
    {
        if (At < 0 || At >= Size())
            throw EImageHeader();
        return FFile.ByteAt(At);
    }
    std::uint32_t U16(std::int64_t At, bool BigEndian)
    {
        const std::uint32_t a = U8(At);
        const std::uint32_t b = U8(At + 1);
        return BigEndian ? (a << 8) | b : (b << 8) | a;
    }
    std::uint32_t U32(std::int64_t At, bool BigEndian)
    {
        const std::uint32_t a = U16(At, BigEndian);
        const std::uint32_t b = U16(At + 2, BigEndian);
        return BigEndian ? (a << 16) | b : (b << 16) | a;
    }
    // Count bytes from At, all inside the file.
    std::string Bytes(std::int64_t At, std::int64_t Count)
    {
        if (Count < 0 || At < 0 || At + Count > Size())
            throw EImageHeader();
        std::string bytes;
        bytes.reserve(static_cast<std::size_t>(Count));
        while (Count > 0) {
            std::int64_t start = 0;
            const std::string_view block = FFile.BlockAt(At, start);
            const std::int64_t from = At - start;
            if (from >= static_cast<std::int64_t>(block.size()))
                throw EImageHeader(); // the file has become shorter
            const std::int64_t take =
                std::min<std::int64_t>(Count, static_cast<std::int64_t>(block.size()) - from);
            bytes.append(
                block.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(take)));
            At += take;
            Count -= take;
        }
        return bytes;
    }
    TSourceFile& File() { return FFile; }

private:
    TSourceFile& FFile;
};
