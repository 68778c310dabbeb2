#pragma once

#include <cstddef>
#include <cstdint>

/**
 * Finds where each page ends in the stream of PNG files that Ghostscript's PNG devices write one
 * after another to standard output. A PNG file is its 8-byte signature and chunks of a 4-byte
 * length, a 4-byte type, the data and a 4-byte check sum; the chunk of type IEND is the last.
 * The stream may come in pieces cut anywhere, even inside a signature or a chunk's header.
 *
 *     TPngPageSplitter pages;
 *     while (size > 0) {
 *         const std::size_t taken = pages.Take(data, size); // bytes of the current page
 *         Put(data, taken);
 *         if (pages.PageComplete()) { ClosePage(); pages.NextPage(); }
 *         data += taken; size -= taken;
 *     }
 */
class TPngPageSplitter
{
public:
    // How many of Size bytes still belong to the current page; 0 once it is complete. Sets
    // PageComplete() when they end it.
    std::size_t Take(const char* Data, std::size_t Size);
    // Whether the current page has had its IEND chunk.
    bool PageComplete() const { return FPageComplete; }
    // Whether any byte of the current page has come.
    bool PageBegun() const { return FPageBytes > 0; }
    // The next bytes begin a new page.
    void NextPage();

private:
    enum class TState { Signature, ChunkHeader, ChunkBody };

    TState FState = TState::Signature;
    unsigned char FHeader[8] {};
    std::size_t FHeaderFill = 0;
    std::uint64_t FChunkLeft = 0;
    std::uint64_t FPageBytes = 0;
    bool FLastChunk = false;
    bool FPageComplete = false;
};
