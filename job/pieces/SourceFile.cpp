/*
 * Serves bytes of one open file out of a small block cache, and finds the PostScript section
 * through the same cache. ByteAt and Section go through BlockAt to Block, where the file is read.
 * Open must come first, since the size that bounds each read is taken there.
 */
#include "job/pieces/SourceFile.h"

#include "lib/Errors.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array<std::uint8_t, 4> DosBinaryMark { 0xC5, 0xD0, 0xD3, 0xC6 };
constexpr std::int64_t DosHeaderSize = 12; // mark, offset and length of the PostScript

} // namespace

bool TSourceFile::Open(const std::string& FileName)
{
    FFileName = FileName;
    // Blocks and section of a file opened before would otherwise be served as this one's.
    FFirst = {};
    FRecent = {};
    FUses = 0;
    FSection.reset();
    return FFile.OpenForReading(FileName);
}

const TSourceFile::TBlock& TSourceFile::Block(std::int64_t Index)
{
    const std::int64_t start = Index * BlockSize;
    if (Index == 0 && FFirst.Start == 0)
        return FFirst;
    for (TBlock& block : FRecent) {
        if (block.Start == start) {
            block.LastUse = ++FUses;
            return block;
        }
    }
    TBlock* block = &FFirst;
    if (Index != 0) {
        // A block never filled has LastUse 0, so it is chosen before one in use.
        block = &*std::min_element(FRecent.begin(), FRecent.end(),
            [](const TBlock& A, const TBlock& B) { return A.LastUse < B.LastUse; });
    }
    // With a Size() of 40000, block 2 starts at 32768 and wants 7232 bytes; a start past the end
    // wants 0.
    const auto want =
        static_cast<std::size_t>(std::clamp<std::int64_t>(Size() - start, 0, BlockSize));
    // Unmarked until the read succeeds: if it throws, the overwritten data must not be found under
    // its former start.
    block->Start = -1;
    block->Data.resize(want);
    const std::optional<std::size_t> got = FFile.ReadAt(block->Data.data(), want, start);
    if (!got)
        ThrowSourceReadError(FFileName, FFile.ErrorCode());
    // A file that has become shorter since it was opened gives what it still holds.
    block->Data.resize(*got);
    block->Start = start;
    block->LastUse = ++FUses;
    return *block;
}

std::string_view TSourceFile::BlockAt(std::int64_t Position, std::int64_t& BlockStart)
{
    const TBlock& block = Block(Position / BlockSize);
    BlockStart = block.Start;
    return block.Data;
}

std::uint8_t TSourceFile::ByteAt(std::int64_t Position)
{
    std::int64_t start = 0;
    const std::string_view block = BlockAt(Position, start);
    const auto at = static_cast<std::size_t>(Position - start);
    return at < block.size() ? static_cast<std::uint8_t>(block[at]) : 0;
}

const TEpsSection& TSourceFile::Section()
{
    if (FSection)
        return *FSection;
    const std::int64_t size = Size();
    TEpsSection section { 0, size, false };
    if (size >= DosHeaderSize) {
        std::int64_t start = 0;
        const std::string_view first = BlockAt(0, start);
        // Checked besides Size(), as the file may have shrunk since the open.
        if (first.size() >= DosHeaderSize
            && std::equal(DosBinaryMark.begin(), DosBinaryMark.end(), first.begin(),
                [](std::uint8_t Mark, char Byte) {
                    return Mark == static_cast<std::uint8_t>(Byte);
                })) {
            // Low byte first: 1E 01 00 00 gives 30 + 256 = 286.
            auto number = [&](std::size_t At) {
                std::int64_t value = 0;
                for (std::size_t i = 0; i < 4; ++i)
                    value |= static_cast<std::int64_t>(static_cast<std::uint8_t>(first[At + i]))
                        << (8 * i);
                return value;
            };
            section.DosBinary = true;
            // Offset is cut first, so the room left is never negative: size 1000, offset 900 and
            // length 300 give 100.
            section.Offset = std::min(number(4), size);
            section.Length = std::min(number(8), size - section.Offset);
        }
    }
    FSection = section;
    return *FSection;
}
