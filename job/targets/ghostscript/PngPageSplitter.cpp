/*
 * Walks the PNG stream as a state machine whose progress is kept in members, so a call may end at
 * any byte and the next one resumes there; chunk data is passed over by count, unread.
 */
#include "job/targets/ghostscript/PngPageSplitter.h"

#include <algorithm>
#include <cstring>

std::size_t TPngPageSplitter::Take(const char* Data, std::size_t Size)
{
    std::size_t used = 0;
    while (used < Size && !FPageComplete) {
        switch (FState) {
        case TState::Signature:
        case TState::ChunkHeader: {
            constexpr std::size_t want = 8; // the signature, or a length and a type
            const std::size_t take = std::min(want - FHeaderFill, Size - used);
            std::memcpy(FHeader + FHeaderFill, Data + used, take);
            FHeaderFill += take;
            used += take;
            // The piece ended inside the header; what has come so far stays in FHeader for the
            // next call.
            if (FHeaderFill < want)
                break;
            FHeaderFill = 0;
            if (FState == TState::Signature) {
                FState = TState::ChunkHeader;
                break;
            }
            const std::uint64_t length = (std::uint64_t { FHeader[0] } << 24)
                | (std::uint64_t { FHeader[1] } << 16) | (std::uint64_t { FHeader[2] } << 8)
                | FHeader[3];
            FLastChunk = std::memcmp(FHeader + 4, "IEND", 4) == 0;
            // In 64 bits the sum cannot wrap, even for a length of 0xFFFFFFFF; an IEND of length 0
            // still leaves 4 bytes to pass.
            FChunkLeft = length + 4; // the data and the check sum
            FState = TState::ChunkBody;
            break;
        }
        case TState::ChunkBody: {
            const std::size_t take =
                static_cast<std::size_t>(std::min<std::uint64_t>(FChunkLeft, Size - used));
            used += take;
            FChunkLeft -= take;
            if (FChunkLeft == 0) {
                FState = TState::ChunkHeader;
                FPageComplete = FLastChunk;
            }
            break;
        }
        }
    }
    FPageBytes += used;
    return used;
}

// Also clears FPageComplete, without which Take would go on returning 0.
void TPngPageSplitter::NextPage() { *this = TPngPageSplitter(); }
