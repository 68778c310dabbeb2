#include "job/pieces/images/JpegReader.h"

#include "job/pieces/images/FileBytes.h"

#include <utility>

namespace {

bool IsFrameMarker(int Marker)
{
    // C0 to CF are frames, but for C4 (Huffman tables), C8 (reserved) and CC (arithmetic
    // conditioning).
    return Marker >= 0xC0 && Marker <= 0xCF && Marker != 0xC4 && Marker != 0xC8 && Marker != 0xCC;
}

// The orientation in an EXIF block (the APP1 segment's bytes after "Exif\0\0"): a TIFF header
// and its first directory.
int ExifOrientation(const std::string& Tiff)
{
    if (Tiff.size() < 8)
        return 1;
    const bool big = Tiff[0] == 'M' && Tiff[1] == 'M';
    if (!big && !(Tiff[0] == 'I' && Tiff[1] == 'I'))
        return 1;
    auto u16 = [&](std::size_t At) -> std::uint32_t {
        if (At + 2 > Tiff.size())
            return 0;
        const auto a = static_cast<std::uint8_t>(Tiff[At]);
        const auto b = static_cast<std::uint8_t>(Tiff[At + 1]);
        return big ? (a << 8u) | b : (b << 8u) | a;
    };
    auto u32 = [&](std::size_t At) -> std::uint32_t {
        return big ? (u16(At) << 16u) | u16(At + 2) : (u16(At + 2) << 16u) | u16(At);
    };
    const std::size_t ifd = u32(4);
    const std::uint32_t entries = u16(ifd);
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::size_t entry = ifd + 2 + static_cast<std::size_t>(i) * 12;
        if (entry + 12 > Tiff.size())
            break;
        if (u16(entry) == 0x0112 && u16(entry + 2) == 3) {
            const std::uint32_t value = u16(entry + 8);
            return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
        }
    }
    return 1;
}

} // namespace

bool ReadJpegInfo(TFileBytes& File, TJpegInfo& Info)
{
    try {
        if (File.U8(0) != 0xFF || File.U8(1) != 0xD8)
            return false;
        std::int64_t at = 2;
        for (;;) {
            // A marker is FF and a code; extra FF bytes may fill before it.
            if (File.U8(at) != 0xFF)
                return false;
            while (File.U8(at) == 0xFF)
                ++at;
            const int marker = File.U8(at);
            ++at;
            if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
                continue; // no length
            if (marker == 0xD9)
                return false; // the end before any scan
            const std::int64_t length = File.U16(at, true);
            if (length < 2)
                return false;
            const std::int64_t body = at + 2;
            if (marker == 0xDA)
                return Info.Frame >= 0;
            if (IsFrameMarker(marker)) {
                if (Info.Frame >= 0)
                    return false; // a second frame (hierarchical files): not ours
                Info.Frame = marker - 0xC0;
                Info.Precision = File.U8(body);
                Info.Height = static_cast<int>(File.U16(body + 1, true));
                Info.Width = static_cast<int>(File.U16(body + 3, true));
                const int components = File.U8(body + 5);
                if (length < 8 + 3 * components)
                    return false;
                for (int i = 0; i < components; ++i)
                    Info.ComponentIds.push_back(File.U8(body + 6 + 3 * i));
            } else if (marker == 0xE0 && length >= 16
                && File.Bytes(body, 5) == std::string("JFIF\0", 5)) {
                Info.DensityUnit = File.U8(body + 7);
                Info.XDensity = static_cast<int>(File.U16(body + 8, true));
                Info.YDensity = static_cast<int>(File.U16(body + 10, true));
            } else if (marker == 0xE1 && length >= 8
                && File.Bytes(body, 6) == std::string("Exif\0\0", 6)) {
                Info.Orientation = ExifOrientation(File.Bytes(body + 6, length - 8));
            } else if (marker == 0xEE && length >= 14 && File.Bytes(body, 5) == "Adobe") {
                Info.Adobe = true;
                Info.AdobeTransform = File.U8(body + 11);
            }
            at += length;
        }
    } catch (const EImageHeader&) {
        return false;
    }
}

bool JpegIsVerbatim(const TJpegInfo& Info)
{
    const std::size_t components = Info.ComponentIds.size();
    return Info.Frame == 0 && Info.Precision == 8 && Info.Width > 0 && Info.Height > 0
        && (components == 1 || components == 3 || components == 4);
}

TImageDescription JpegImage(const TJpegInfo& Info, std::vector<TPieceSegment> Data)
{
    TImageDescription image;
    image.Width = Info.Width;
    image.Height = Info.Height;
    image.BitsPerComponent = 8;
    image.Orientation = Info.Orientation;
    const std::size_t components = Info.ComponentIds.size();
    // The colour transform is said outright, so that every interpreter reads the file as its
    // markers mean it: an Adobe marker says it; without one, three components are YCbCr unless
    // they are named R, G and B, and four are CMYK.
    std::string transform;
    if (components == 1) {
        SetDeviceColour(image, 1);
    } else if (components == 3) {
        SetDeviceColour(image, 3);
        const bool namedRgb = Info.ComponentIds[0] == 'R' && Info.ComponentIds[1] == 'G'
            && Info.ComponentIds[2] == 'B';
        transform = Info.Adobe ? (Info.AdobeTransform == 0 ? "0" : "1") : (namedRgb ? "0" : "1");
    } else {
        // Adobe's programs write CMYK and YCCK inverted, 0 for full ink.
        SetDeviceColour(image, 4, Info.Adobe);
        transform = Info.Adobe && Info.AdobeTransform == 2 ? "1" : "0";
    }
    double xDpi = 0.0;
    double yDpi = 0.0;
    if (Info.XDensity > 0 && Info.YDensity > 0) {
        if (Info.DensityUnit == 1) {
            xDpi = Info.XDensity;
            yDpi = Info.YDensity;
        } else if (Info.DensityUnit == 2) {
            xDpi = Info.XDensity * 2.54;
            yDpi = Info.YDensity * 2.54;
        } else if (Info.XDensity != Info.YDensity) {
            // Only the pixels' aspect ratio: their width stays a point.
            xDpi = 72.0;
            yDpi = 72.0 * Info.YDensity / Info.XDensity;
        }
    }
    image.XPoints = PointsPerPixel(xDpi);
    image.YPoints = PointsPerPixel(yDpi);
    TImageStream stream;
    stream.Segments = std::move(Data);
    stream.Filters = transform.empty()
        ? "/DCTDecode filter"
        : "<< /ColorTransform " + transform + " >> /DCTDecode filter";
    image.Streams.push_back(std::move(stream));
    return image;
}
