#include "job/pieces/images/ImageSource.h"

#include "job/pieces/images/FileBytes.h"
#include "job/pieces/images/JpegDecoder.h"
#include "job/pieces/images/JpegReader.h"
#include "job/pieces/images/PngDecoder.h"
#include "job/pieces/images/PngReader.h"
#include "job/pieces/images/TiffDecoder.h"
#include "job/pieces/images/TiffReader.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <utility>

namespace {

// An image whose header was read but whose data cannot be: its size, and the reason, for which
// the piece fails as PostScript and its cell is marked.
TImageDescription BrokenImage(int Width, int Height, std::string Reason)
{
    TImageDescription image;
    image.Width = Width;
    image.Height = Height;
    image.Broken = std::move(Reason);
    return image;
}

// The image decoded by Decode and deflated; data that cannot be decoded gives a piece that
// fails, so that its cell is marked.
bool Decoded(int Width, int Height,
    bool (*Decode)(const std::string&, TDecodedImage&, std::string&), TFileBytes& File,
    TImageDescription& Image, int MaxLongSide)
{
    TDecodedImage decoded;
    std::string failure;
    if (!Decode(File.Bytes(0, File.Size()), decoded, failure)) {
        Image = BrokenImage(Width, Height, std::move(failure));
        return true;
    }
    ReduceImage(decoded, MaxLongSide);
    Image = DeflatedImage(decoded);
    return true;
}

bool TooLarge(int Width, int Height, int MaxLongSide)
{
    return MaxLongSide > 0 && std::max(Width, Height) > MaxLongSide;
}

bool DescribeJpeg(TFileBytes& File, TImageDescription& Image, int MaxLongSide)
{
    TJpegInfo info;
    if (!ReadJpegInfo(File, info) || info.Width <= 0 || info.Height <= 0)
        return false;
    const std::size_t components = info.ComponentIds.size();
    if (components != 1 && components != 3 && components != 4)
        return false;
    if (TooLarge(info.Width, info.Height, MaxLongSide)) {
        TDecodedImage decoded;
        std::string failure;
        if (!DecodeJpeg(File.Bytes(0, File.Size()), MaxLongSide, decoded, failure)) {
            Image = BrokenImage(info.Width, info.Height, std::move(failure));
            return true;
        }
        // The size in points of the whole image, before libjpeg's scaling.
        const TImageDescription full = JpegImage(info, {});
        decoded.XPoints = full.XPoints * info.Width / decoded.Width;
        decoded.YPoints = full.YPoints * info.Height / decoded.Height;
        decoded.Orientation = info.Orientation;
        ReduceImage(decoded, MaxLongSide);
        Image = DeflatedImage(decoded);
        return true;
    }
    if (JpegIsVerbatim(info)) {
        // The whole file goes in: DCTDecode ends at the end marker, and whatever follows it
        // is skipped by the piece.
        Image = JpegImage(info, { TPieceSegment::FromFile(0, File.Size()) });
        return true;
    }
    // Progressive, arithmetic or extended: the same coefficients, written as baseline.
    std::string baseline;
    std::string failure;
    if (!TranscodeJpegToBaseline(File.Bytes(0, File.Size()), baseline, failure)) {
        Image = BrokenImage(info.Width, info.Height, std::move(failure));
        return true;
    }
    info.Frame = 0;
    Image = JpegImage(info, { TPieceSegment::FromText(std::move(baseline)) });
    return true;
}

bool DescribePng(TFileBytes& File, TImageDescription& Image, int MaxLongSide)
{
    TPngInfo info;
    if (!ReadPngInfo(File, info))
        return false;
    if (PngIsVerbatim(info) && !TooLarge(info.Width, info.Height, MaxLongSide)) {
        Image = PngImage(info);
        return true;
    }
    if (!TooLarge(info.Width, info.Height, MaxLongSide)) {
        std::string failure;
        if (!DecodePngDeflated(File.Bytes(0, File.Size()), Image, failure)) {
            Image = BrokenImage(info.Width, info.Height, std::move(failure));
        }
        return true;
    }
    return Decoded(info.Width, info.Height, DecodePng, File, Image, MaxLongSide);
}

bool DescribeTiff(TFileBytes& File, TImageDescription& Image, int MaxLongSide)
{
    TTiffInfo info;
    if (!ReadTiffInfo(File, info))
        return false;
    if (!TooLarge(info.Width, info.Height, MaxLongSide) && TiffIsVerbatim(info, File)) {
        Image = TiffImage(info);
        return true;
    }
    if (!TooLarge(info.Width, info.Height, MaxLongSide)) {
        std::string failure;
        if (!DecodeTiffDeflated(File.Bytes(0, File.Size()), Image, failure)) {
            Image = BrokenImage(info.Width, info.Height, std::move(failure));
        }
        return true;
    }
    return Decoded(info.Width, info.Height, DecodeTiff, File, Image, MaxLongSide);
}

bool DescribeKind(TContentKind Kind, TFileBytes& Bytes, TImageDescription& Image, int MaxLongSide)
{
    switch (Kind) {
    case TContentKind::Jpeg:
        return DescribeJpeg(Bytes, Image, MaxLongSide);
    case TContentKind::Png:
        return DescribePng(Bytes, Image, MaxLongSide);
    case TContentKind::Tiff:
        return DescribeTiff(Bytes, Image, MaxLongSide);
    default:
        return false;
    }
}

} // namespace

bool DescribeImage(TContentKind Kind, TSourceFile& File, TImageDescription& Image, int MaxLongSide)
{
    TFileBytes bytes(File);
    try {
        return DescribeKind(Kind, bytes, Image, MaxLongSide);
    } catch (const EImageHeader&) {
        return false; // the file has become shorter
    } catch (const std::bad_alloc&) {
        return false; // a header that asks for more than there is room for
    } catch (const std::length_error&) {
        return false;
    }
}
