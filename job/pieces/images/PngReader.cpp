/*
 * Reads the chunk structure of a PNG file without decompressing anything, and describes the image
 * so that PostScript decodes the file's own bytes. ReadPngInfo walks the chunks and notes the
 * header, palette, transparency, resolution and the places of the compressed data. PngIsVerbatim
 * then tells whether that data can be used unchanged, and PngImage turns the notes into a
 * TImageDescription. PngImage checks nothing again, so it must be called only for an info that
 * passed both steps before it.
 */
#include "job/pieces/images/PngReader.h"

#include "job/pieces/images/FileBytes.h"
#include "job/pieces/images/JpegReader.h"
#include "lib/PSNumbers.h"

#include <algorithm>

namespace {

// The pairs of colour type and bit depth that PNG defines: palette indices stop at 8 bits, and
// types with several samples a pixel start there.
bool DepthAllowed(int ColorType, int Depth)
{
    switch (ColorType) {
    case 0:
        return Depth == 1 || Depth == 2 || Depth == 4 || Depth == 8 || Depth == 16;
    case 3:
        return Depth == 1 || Depth == 2 || Depth == 4 || Depth == 8;
    case 2:
    case 4:
    case 6:
        return Depth == 8 || Depth == 16;
    default:
        return false;
    }
}

std::string Hex(const std::string& Bytes)
{
    static const char* const digits = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(Bytes.size() * 2);
    for (const char c : Bytes) {
        hex.push_back(digits[static_cast<unsigned char>(c) >> 4]);
        hex.push_back(digits[static_cast<unsigned char>(c) & 15]);
    }
    return hex;
}

// tRNS stores its samples as 16 bits, high byte first, whatever the image's depth; the caller
// checks that two bytes are there.
unsigned Sample16(const std::string& Bytes, std::size_t At)
{
    return (static_cast<unsigned>(static_cast<unsigned char>(Bytes[At])) << 8)
        | static_cast<unsigned char>(Bytes[At + 1]);
}

} // namespace

bool ReadPngInfo(TFileBytes& File, TPngInfo& Info)
{
    try {
        // The explicit length 8 belongs to the comparison with the signature's bytes.
        if (File.Bytes(0, 8) != std::string("\x89PNG\r\n\x1a\n", 8))
            return false;
        std::int64_t at = 8;
        bool header = false;
        for (;;) {
            // A file that stops without IEND is still taken once a header and some image data were
            // found.
            if (at >= File.Size())
                return header && !Info.Data.empty();
            const std::int64_t length = File.U32(at, true);
            const std::string type = File.Bytes(at + 4, 4);
            const std::int64_t body = at + 8;
            // PNG limits a chunk's length to 31 bits; the second test keeps each noted range
            // inside the file.
            if (length > 0x7FFFFFFF || body + length > File.Size())
                return false;
            if (!header) {
                // IHDR has to be the first chunk, because the meaning of the later ones depends on
                // it.
                if (type != "IHDR" || length < 13)
                    return false;
                header = true;
                Info.Width = static_cast<int>(File.U32(body, true));
                Info.Height = static_cast<int>(File.U32(body + 4, true));
                Info.BitDepth = File.U8(body + 8);
                Info.ColorType = File.U8(body + 9);
                Info.Interlace = File.U8(body + 12);
                if (Info.Width <= 0 || Info.Height <= 0
                    || !DepthAllowed(Info.ColorType, Info.BitDepth) || File.U8(body + 10) != 0
                    || File.U8(body + 11) != 0 || Info.Interlace > 1)
                    return false;
            } else if (type == "PLTE") {
                // Whole RGB triples, at least one and at most 256 of them (768 bytes).
                if (length % 3 != 0 || length == 0 || length > 768)
                    return false;
                Info.Palette = File.Bytes(body, length);
            } else if (type == "tRNS") {
                Info.Transparency = File.Bytes(body, std::min<std::int64_t>(length, 256));
            } else if (type == "pHYs" && length >= 9) {
                if (File.U8(body + 8) == 1) {
                    Info.XDotsPerInch = File.U32(body, true) * 0.0254;
                    Info.YDotsPerInch = File.U32(body + 4, true) * 0.0254;
                }
            } else if (type == "IDAT") {
                // Only the place is noted, not the bytes. The chunks are pieces of one zlib
                // stream, so their order matters.
                Info.Data.push_back(TPieceSegment::FromFile(body, length));
            } else if (type == "IEND") {
                break;
            }
            // From the 8 bytes of signature, an IHDR of 13 bytes has its body at 16, and the next
            // chunk starts at 16 + 13 + 4 = 33.
            at = body + length + 4; // the CRC
        }
        if (Info.ColorType == 3 && Info.Palette.empty())
            return false;
        return !Info.Data.empty();
    } catch (const EImageHeader&) {
        return false;
    }
}

bool PngIsVerbatim(const TPngInfo& Info)
{
    return Info.Interlace == 0 && Info.BitDepth <= 8
        && (Info.ColorType == 0 || Info.ColorType == 2 || Info.ColorType == 3);
}

TImageDescription PngImage(const TPngInfo& Info)
{
    TImageDescription image;
    image.Width = Info.Width;
    image.Height = Info.Height;
    image.BitsPerComponent = Info.BitDepth;
    int colors = 1;
    if (Info.ColorType == 3) {
        // Each entry's transparency composited onto white inside the palette: exact on white
        // paper, and the data stays as it is.
        std::string palette = Info.Palette;
        // tRNS may be shorter than the palette; the entries past its end are opaque and stay
        // unchanged.
        for (std::size_t i = 0; i < Info.Transparency.size() && i * 3 < palette.size(); ++i) {
            const unsigned alpha = static_cast<unsigned char>(Info.Transparency[i]);
            for (std::size_t c = 0; c < 3; ++c) {
                const unsigned v = static_cast<unsigned char>(palette[i * 3 + c]);
                palette[i * 3 + c] =
                    static_cast<char>((v * alpha + 255 * (255 - alpha) + 127) / 255);
            }
        }
        image.ColorSpace = "[/Indexed /DeviceRGB "
            + FormatInteger(static_cast<long long>(palette.size() / 3 - 1)) + " <" + Hex(palette)
            + ">]";
        // Maps each sample to itself as an index: 4 bits give [0 15].
        image.Decode = "[0 " + FormatInteger((1 << Info.BitDepth) - 1) + "]";
    } else if (Info.ColorType == 2) {
        colors = 3;
        SetDeviceColour(image, 3);
        // One 16-bit value each for red, green and blue; a shorter chunk gives no colour key.
        if (Info.Transparency.size() >= 6) {
            image.MaskColor = "[" + FormatInteger(Sample16(Info.Transparency, 0)) + " "
                + FormatInteger(Sample16(Info.Transparency, 2)) + " "
                + FormatInteger(Sample16(Info.Transparency, 4)) + "]";
        }
    } else {
        SetDeviceColour(image, 1);
        if (Info.Transparency.size() >= 2) {
            // Only the low BitDepth bits count: at depth 4 a stored 0x0003 gives key 3.
            const unsigned key = Sample16(Info.Transparency, 0) & ((1u << Info.BitDepth) - 1);
            image.MaskColor = "[" + FormatInteger(key) + "]";
        }
    }
    image.XPoints = PointsPerPixel(Info.XDotsPerInch);
    image.YPoints = PointsPerPixel(Info.YDotsPerInch);
    TImageStream stream;
    // All segments go into one stream, since a deflate stream may be cut anywhere between two
    // chunks.
    stream.Segments = Info.Data;
    // Predictor 15 lets each row name its own PNG filter in its leading byte, which the data still
    // contains. Colors, depth and Columns give the decoder the row length.
    stream.Filters = "<< /Predictor 15 /Colors " + FormatInteger(colors) + " /BitsPerComponent "
        + FormatInteger(Info.BitDepth) + " /Columns " + FormatInteger(Info.Width)
        + " >> /FlateDecode filter";
    image.Streams.push_back(std::move(stream));
    return image;
}
