#include "job/pieces/images/DecodeAhead.h"

#include "job/pieces/ContentKind.h"
#include "job/pieces/SourceFile.h"
#include "job/pieces/images/ImageSource.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace {

bool IsDecoded(const TImageDescription& Image)
{
    if (!Image.Broken.empty())
        return true;
    for (const TImageStream& stream : Image.Streams) {
        for (const TPieceSegment& segment : stream.Segments) {
            if (segment.IsText())
                return true;
        }
    }
    return false;
}

} // namespace

std::optional<TPreparedImage> PrepareDecodedImage(const std::string& Path, int MaxLongSide)
{
    try {
        TSourceFile file;
        if (!file.Open(Path) || file.Size() == 0)
            return std::nullopt;
        std::int64_t start = 0;
        const TContentKind kind = DetectContentKind(file.BlockAt(0, start));
        if (kind != TContentKind::Jpeg && kind != TContentKind::Png && kind != TContentKind::Tiff)
            return std::nullopt;
        TPreparedImage prepared;
        prepared.Status = file.Status();
        if (!DescribeImage(kind, file, prepared.Image, MaxLongSide) || !IsDecoded(prepared.Image))
            return std::nullopt;
        return prepared;
    } catch (const std::exception&) {
        // A read failure or too little memory: the writer tries again and reports it.
        return std::nullopt;
    }
}

TDecodeAhead::TDecodeAhead(std::vector<std::string> Paths, int MaxLongSide, unsigned Workers)
    : FPaths(std::move(Paths))
    , FMaxLongSide(MaxLongSide)
    , FWorkers(std::max(1u, Workers))
{
    StartUpTo(FWorkers);
}

TDecodeAhead::~TDecodeAhead()
{
    for (auto& waiting : FWaiting) {
        if (waiting.valid())
            waiting.wait();
    }
}

void TDecodeAhead::StartUpTo(std::size_t End)
{
    for (; FNext < std::min(End, FPaths.size()); ++FNext) {
        // A name not to look at ahead gets no thread and costs no system call.
        if (FPaths[FNext].empty())
            FWaiting.emplace_back();
        else
            FWaiting.push_back(
                std::async(std::launch::async, PrepareDecodedImage, FPaths[FNext], FMaxLongSide));
    }
}

std::optional<TPreparedImage> TDecodeAhead::Take(std::size_t Index)
{
    if (Index >= FPaths.size())
        return std::nullopt;
    // Results before Index were not asked for: dropped, after their workers ended.
    while (FFirstWaiting < Index && !FWaiting.empty()) {
        if (FWaiting.front().valid())
            FWaiting.front().wait();
        FWaiting.pop_front();
        ++FFirstWaiting;
    }
    if (FWaiting.empty()) {
        // Paths skipped before they were started are never started.
        FNext = std::max(FNext, Index);
        FFirstWaiting = FNext;
    }
    StartUpTo(Index + 1);
    if (FWaiting.empty())
        return std::nullopt;
    std::optional<TPreparedImage> result;
    if (FWaiting.front().valid())
        result = FWaiting.front().get();
    FWaiting.pop_front();
    ++FFirstWaiting;
    // One more path may start now that this result is out of the window.
    StartUpTo(Index + 1 + FWorkers);
    return result;
}
