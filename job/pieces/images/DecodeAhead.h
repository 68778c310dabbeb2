#pragma once

#include "job/pieces/images/ImagePiece.h"
#include "platform/PlatformFile.h"

#include <cstddef>
#include <deque>
#include <future>
#include <optional>
#include <string>
#include <vector>

// An image decoded ahead of the writer, with the status of the file it came from, so that the
// writer can tell that it opened the same file.
struct TPreparedImage
{
    TFileStatus Status;
    TImageDescription Image;
};

/**
 * Decodes the images among Paths that must be decoded (the others are left to the writer, whose
 * header reads cost nothing) on worker threads, at most Workers at a time, ahead of the writer,
 * which takes them in the order of Paths. A worker's result waits until it is taken, and no
 * more than Workers paths beyond the one taken last are started: at most one decoded image per
 * worker is held. An empty path is one not to look at ahead (its Take gives nothing, and no
 * thread starts for it). The destructor waits for the workers still running.
 *
 *     TDecodeAhead ahead(paths, 0, std::thread::hardware_concurrency());
 *     for (std::size_t i = 0; i < paths.size(); ++i)
 *         if (std::optional<TPreparedImage> image = ahead.Take(i)) ...
 */
class TDecodeAhead
{
public:
    TDecodeAhead(std::vector<std::string> Paths, int MaxLongSide, unsigned Workers);
    ~TDecodeAhead();
    TDecodeAhead(const TDecodeAhead&) = delete;
    TDecodeAhead& operator=(const TDecodeAhead&) = delete;

    // The decoded image of Paths[Index], when it is one that had to be decoded; Index grows
    // from call to call (a path never asked for is passed over).
    std::optional<TPreparedImage> Take(std::size_t Index);

private:
    void StartUpTo(std::size_t End);

    std::vector<std::string> FPaths;
    int FMaxLongSide;
    std::size_t FWorkers;
    std::size_t FNext = 0; // the first path not started
    std::size_t FFirstWaiting = 0; // the path of FWaiting's first result
    std::deque<std::future<std::optional<TPreparedImage>>> FWaiting;
};

// The image as the writer would describe it, when it is one that must be decoded; nothing for
// other files, for images that go in as their own data, and for files that cannot be read.
std::optional<TPreparedImage> PrepareDecodedImage(const std::string& Path, int MaxLongSide);
