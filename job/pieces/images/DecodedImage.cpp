/*
 * Turns an image held as uncompressed 8-bit samples, rows packed without padding, into a
 * description whose data is Flate-compressed for a PostScript filter. ReduceImage works in place
 * and changes size, samples and points per pixel together, so it has to run before DeflatedImage,
 * which takes its row length from the width. DeflatedImage compresses row by row and hands the
 * result to DeflatedDescription, which can also be called with data compressed elsewhere.
 * FitsWhole and PointsFromDpi are independent helpers that keep no state.
 */
#include "job/pieces/images/DecodedImage.h"

#include "job/pieces/images/RowDeflater.h"
#include "lib/PSNumbers.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

namespace {

constexpr std::size_t WholeImageBytes = std::size_t { 1 } << 30;

} // namespace

// Dividing the bound instead of multiplying the arguments keeps huge dimensions from overflowing:
// 1000 rows allow at most 1073741 bytes each. Zero rows are answered first, as they would divide
// by zero.
bool FitsWhole(std::size_t RowBytes, std::size_t Rows)
{
    return Rows == 0 || RowBytes <= WholeImageBytes / Rows;
}

// Gives the size of one pixel in points: 300 dpi makes 0.24. A zero, negative or NaN resolution
// counts as 72 dpi.
double PointsFromDpi(double Dpi) { return Dpi > 0.0 ? 72.0 / Dpi : 1.0; }

void ReduceImage(TDecodedImage& Image, int MaxLongSide)
{
    const int longSide = std::max(Image.Width, Image.Height);
    if (MaxLongSide <= 0 || longSide <= MaxLongSide)
        return;
    const double factor = static_cast<double>(MaxLongSide) / longSide;
    // Rounded as the reduced size always was (the values are positive, and lround would differ
    // only where the sum itself is rounded): the same image gives the same document.
    // NOLINTNEXTLINE(bugprone-incorrect-roundings)
    const int width = std::max(1, static_cast<int>(Image.Width * factor + 0.5));
    // NOLINTNEXTLINE(bugprone-incorrect-roundings)
    const int height = std::max(1, static_cast<int>(Image.Height * factor + 0.5));
    const auto channels = static_cast<std::size_t>(Image.Channels);
    // Each new pixel the average of the old ones whose centres fall into it.
    std::vector<std::uint32_t> sums(static_cast<std::size_t>(width) * channels);
    std::vector<std::uint32_t> counts(static_cast<std::size_t>(width));
    std::vector<int> column(static_cast<std::size_t>(Image.Width));
    // Maps each old column to its new one, in 64 bits because the product can exceed an int: from
    // 5 columns to 2, columns 0 to 2 go to 0, and 3 and 4 to 1.
    for (int x = 0; x < Image.Width; ++x)
        column[static_cast<std::size_t>(x)] =
            std::min(width - 1, static_cast<int>(static_cast<long long>(x) * width / Image.Width));
    std::string reduced(
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * channels, '\0');
    const auto* from = reinterpret_cast<const unsigned char*>(Image.Samples.data());
    // Runs on across the new rows and is not reset, so each old line is added to exactly one of
    // them.
    int y = 0;
    for (int row = 0; row < height; ++row) {
        std::fill(sums.begin(), sums.end(), 0);
        std::fill(counts.begin(), counts.end(), 0);
        const int end = row + 1 == height
            ? Image.Height
            : static_cast<int>(static_cast<long long>(row + 1) * Image.Height / height);
        for (; y < end; ++y) {
            const unsigned char* line = from
                + static_cast<std::size_t>(y) * static_cast<std::size_t>(Image.Width) * channels;
            for (int x = 0; x < Image.Width; ++x) {
                const auto to = static_cast<std::size_t>(column[static_cast<std::size_t>(x)]);
                ++counts[to];
                for (std::size_t c = 0; c < channels; ++c)
                    sums[to * channels + c] += line[static_cast<std::size_t>(x) * channels + c];
            }
        }
        char* out = reduced.data()
            + static_cast<std::size_t>(row) * static_cast<std::size_t>(width) * channels;
        for (std::size_t x = 0; x < static_cast<std::size_t>(width); ++x) {
            // The minimum of 1 avoids a division by zero when the image has an empty side. Adding
            // n / 2 rounds to nearest: a sum of 10 over 4 pixels gives 3.
            const std::uint32_t n = std::max<std::uint32_t>(counts[x], 1);
            for (std::size_t c = 0; c < channels; ++c)
                out[x * channels + c] = static_cast<char>((sums[x * channels + c] + n / 2) / n);
        }
    }
    // Keeps the printed size, and needs the old width and height, so it comes before they are
    // replaced: 4000 pixels at 0.24 points become 1000 at 0.96, both 960 points.
    Image.XPoints *= static_cast<double>(Image.Width) / width;
    Image.YPoints *= static_cast<double>(Image.Height) / height;
    Image.Width = width;
    Image.Height = height;
    Image.Samples = std::move(reduced);
}

// Deflated must hold rows of Decoded's width and channels, each led by its PNG filter byte,
// because Predictor 15 makes the decoder expect one.
TImageDescription DeflatedDescription(const TDecodedImage& Decoded, std::string Deflated)
{
    TImageDescription image;
    image.Width = Decoded.Width;
    image.Height = Decoded.Height;
    image.BitsPerComponent = 8;
    image.Orientation = Decoded.Orientation;
    image.XPoints = Decoded.XPoints;
    image.YPoints = Decoded.YPoints;
    SetDeviceColour(image, Decoded.Channels == 1 || Decoded.Channels == 4 ? Decoded.Channels : 3);
    TImageStream stream;
    stream.Filters = "<< /Predictor 15 /Colors " + FormatInteger(Decoded.Channels)
        + " /BitsPerComponent 8 /Columns " + FormatInteger(Decoded.Width)
        + " >> /FlateDecode filter";
    stream.Segments.push_back(TPieceSegment::FromText(std::move(Deflated)));
    image.Streams.push_back(std::move(stream));
    return image;
}

TImageDescription DeflatedImage(const TDecodedImage& Decoded)
{
    const std::size_t rowBytes =
        static_cast<std::size_t>(Decoded.Width) * static_cast<std::size_t>(Decoded.Channels);
    TRowDeflater deflater;
    bool ok = deflater.Start(rowBytes);
    const auto* samples = reinterpret_cast<const unsigned char*>(Decoded.Samples.data());
    // The first failure ends the loop, and Finish is then not called; any failure leaves as
    // std::bad_alloc, so no partial image is returned.
    for (std::size_t y = 0; ok && y < static_cast<std::size_t>(Decoded.Height); ++y)
        ok = deflater.Add(samples + y * rowBytes);
    if (!ok || !deflater.Finish())
        throw std::bad_alloc();
    return DeflatedDescription(Decoded, deflater.Take());
}
