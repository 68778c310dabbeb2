#pragma once

#include "platform/PlatformFile.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Where the PostScript of an EPS file lies. Most files are PostScript from their first byte to
// their last; a DOS-binary EPS file (first bytes C5 D0 D3 C6) holds it as one section beside
// its previews, and only that section is scanned and copied.
struct TEpsSection
{
    std::int64_t Offset = 0;
    std::int64_t Length = 0;
    bool DosBinary = false;
};

/**
 * One EPS file, opened once for all the job does with it: the header scan, the PostScript
 * section of a DOS-binary file, the end of its data and the copy share the open file and the
 * one status taken at the open. The file is read in blocks of BlockSize bytes at fixed places;
 * the first block and the last few read are kept, so no place that was read is read again.
 *
 *     TSourceFile eps;
 *     if (!eps.Open("/eps/a.eps"))
 *         Report(eps.ErrorString());
 */
class TSourceFile
{
public:
    static constexpr std::int64_t BlockSize = 16384;

    // Opens FileName for reading, shared with everybody; false when it cannot be opened, with
    // ErrorCode() and ErrorString() saying why.
    bool Open(const std::string& FileName);
    bool IsOpen() const { return FFile.IsOpen(); }
    const std::string& FileName() const { return FFileName; }
    // The system's handle, for copies inside the kernel.
    int Handle() const { return FFile.Handle(); }
    // Taken once, at the open.
    const TFileStatus& Status() const { return FFile.Status(); }
    std::int64_t Size() const { return FFile.Status().Size; }
    int ErrorCode() const { return FFile.ErrorCode(); }
    const std::string& ErrorString() const { return FFile.ErrorString(); }

    // The PostScript section: the whole file, or the section that a DOS-binary header names
    // (offset and length as 32-bit little-endian numbers after the four bytes). A section
    // reaching past the end of the file is cut at the end; one beginning there is empty.
    const TEpsSection& Section();

    // The bytes of the block that holds Position (Position below Size()); its first byte lies
    // at BlockStart. The view holds until the next call. Throws EReadError when a read fails.
    std::string_view BlockAt(std::int64_t Position, std::int64_t& BlockStart);
    // The byte at Position (below Size()), or 0 past what the file still holds.
    std::uint8_t ByteAt(std::int64_t Position);

private:
    struct TBlock
    {
        std::int64_t Start = -1;
        std::string Data;
        std::uint64_t LastUse = 0;
    };

    const TBlock& Block(std::int64_t Index);

    TPlatformFile FFile;
    std::string FFileName;
    TBlock FFirst;
    std::array<TBlock, 3> FRecent; // the blocks used last; the oldest gives way
    std::uint64_t FUses = 0;
    std::optional<TEpsSection> FSection;
};
