/*
 * Reads the first directory of a TIFF file and describes the image so that PostScript decodes the
 * file's own strips. ReadTiffInfo collects the tags it knows into a TTiffInfo, with Value and
 * Values fetching numbers of the various field types. TiffIsVerbatim judges whether the strips can
 * go in unchanged, looking into the data itself where the tags are not enough. TiffImage then
 * builds the colour space, the resolution and one filtered stream for each strip. It relies on
 * those checks and repeats none of them, so the three have to be called in this order.
 */
#include "job/pieces/images/TiffReader.h"

#include "job/pieces/images/FileBytes.h"
#include "job/pieces/images/JpegReader.h"
#include "lib/PSNumbers.h"

#include <algorithm>

namespace {

// Bytes per value, indexed by the TIFF field type; 0 is no type. ReadTiffInfo lets only 1 to 12
// through, which keeps the index inside the table.
constexpr int TypeSizes[] = { 0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8 };

// One directory entry's values as numbers (rationals as their quotient).
struct TEntry
{
    int Tag = 0;
    int Type = 0;
    std::int64_t Count = 0;
    std::int64_t ValueAt = 0; // where the values lie
};

// Reads one value of an entry whose range was already checked against the file. The other types,
// text and signed or floating numbers, throw, which makes ReadTiffInfo return false. As values are
// fetched only for known tags, such a type in an unknown tag does no harm.
double Value(TFileBytes& File, const TEntry& Entry, std::int64_t Index, bool Big)
{
    const std::int64_t at = Entry.ValueAt + Index * TypeSizes[Entry.Type];
    switch (Entry.Type) {
    case 1: // BYTE
    case 7: // UNDEFINED
        return File.U8(at);
    case 3: // SHORT
        return File.U16(at, Big);
    case 4: // LONG
        return File.U32(at, Big);
    case 5: { // RATIONAL
        const double denominator = File.U32(at + 4, Big);
        // A zero denominator gives 0, which counts as no resolution later on.
        return denominator == 0 ? 0.0 : File.U32(at, Big) / denominator;
    }
    default:
        throw EImageHeader();
    }
}

std::vector<std::int64_t> Values(TFileBytes& File, const TEntry& Entry, bool Big)
{
    std::vector<std::int64_t> values;
    // Caps only the memory reserved in advance at 1048576 values; a longer list is still read
    // whole while the vector grows. Rationals lose their fraction here.
    values.reserve(static_cast<std::size_t>(std::min<std::int64_t>(Entry.Count, 1 << 20)));
    for (std::int64_t i = 0; i < Entry.Count; ++i)
        values.push_back(static_cast<std::int64_t>(Value(File, Entry, i, Big)));
    return values;
}

} // namespace

bool ReadTiffInfo(TFileBytes& File, TTiffInfo& Info)
{
    try {
        // II means little-endian, MM big-endian, for each number in the file's structure.
        const std::string order = File.Bytes(0, 2);
        if (order != "II" && order != "MM")
            return false;
        const bool big = order == "MM";
        Info.BigEndian = big;
        if (File.U16(2, big) != 42)
            return false; // BigTIFF (43) is not taken
        const std::int64_t ifd = File.U32(4, big);
        const std::int64_t entries = File.U16(ifd, big);
        // The directory has two bytes for its count and 12 for each entry: at offset 8 with 10
        // entries it ends at 130.
        if (ifd + 2 + entries * 12 > File.Size())
            return false;
        for (std::int64_t i = 0; i < entries; ++i) {
            const std::int64_t at = ifd + 2 + i * 12;
            TEntry entry;
            entry.Tag = static_cast<int>(File.U16(at, big));
            entry.Type = static_cast<int>(File.U16(at + 2, big));
            entry.Count = File.U32(at + 4, big);
            if (entry.Type < 1 || entry.Type > 12)
                continue; // a type of later versions: skipped, as readers do
            const std::int64_t size = entry.Count * TypeSizes[entry.Type];
            // Up to four bytes of values lie in the entry itself, more lie at the offset stored
            // there. Two SHORTs (4 bytes) are inline, three (6 bytes) are elsewhere.
            entry.ValueAt = size <= 4 ? at + 8 : static_cast<std::int64_t>(File.U32(at + 8, big));
            // An empty entry is refused because the cases below read value 0 without asking for
            // the count. The range test covers all the values that Value will address.
            if (entry.Count == 0 || entry.ValueAt + size > File.Size())
                return false;
            // Values past what an int holds read as -1, which no field takes.
            auto first = [&]() {
                const double value = Value(File, entry, 0, big);
                return value >= 0.0 && value <= 2147483647.0 ? static_cast<int>(value) : -1;
            };
            switch (entry.Tag) {
            case 256:
                Info.Width = first();
                break;
            case 257:
                Info.Height = first();
                break;
            case 258:
                // A repeated tag replaces the earlier list instead of adding to it.
                Info.BitsPerSample.clear();
                for (const std::int64_t v : Values(File, entry, big))
                    Info.BitsPerSample.push_back(static_cast<int>(v));
                break;
            case 259:
                Info.Compression = first();
                break;
            case 262:
                Info.Photometric = first();
                break;
            case 266:
                Info.FillOrder = first();
                break;
            case 273:
                Info.StripOffsets = Values(File, entry, big);
                break;
            case 274:
                Info.Orientation = first();
                break;
            case 277:
                Info.SamplesPerPixel = first();
                break;
            case 278:
                // Not read through first: writers use 4294967295 for a single strip, which would
                // turn into -1. As 64 bits it stays larger than any height and so means the whole
                // image.
                Info.RowsPerStrip = static_cast<std::int64_t>(Value(File, entry, 0, big));
                break;
            case 279:
                Info.StripByteCounts = Values(File, entry, big);
                break;
            case 282:
                Info.XResolution = Value(File, entry, 0, big);
                break;
            case 283:
                Info.YResolution = Value(File, entry, 0, big);
                break;
            case 284:
                Info.Planar = first();
                break;
            case 296:
                Info.ResolutionUnit = first();
                break;
            case 317:
                Info.Predictor = first();
                break;
            case 320:
                Info.ColorMap.clear();
                for (const std::int64_t v : Values(File, entry, big))
                    Info.ColorMap.push_back(static_cast<unsigned>(v));
                break;
            // The tile tags matter only by being there: their values are not read, and
            // TiffIsVerbatim refuses such a file.
            case 322:
            case 323:
            case 324:
            case 325:
                Info.Tiled = true;
                break;
            case 332:
                Info.InkSet = first();
                break;
            case 338:
                // The tag has one value for each extra sample, so its count is their number; what
                // kind they are is not kept.
                Info.ExtraSamples = static_cast<int>(entry.Count);
                break;
            case 339:
                Info.SampleFormat = first();
                break;
            default:
                break;
            }
        }
        // No image has more samples a pixel than a few; a count past that is broken.
        if (Info.SamplesPerPixel < 1 || Info.SamplesPerPixel > 64)
            return false;
        // Without the tag each sample has one bit, TIFF's default. This has to follow the limit on
        // the samples, which bounds the size, and it leaves the list never empty, as the functions
        // below need for front().
        if (Info.BitsPerSample.empty())
            Info.BitsPerSample.assign(static_cast<std::size_t>(Info.SamplesPerPixel), 1);
        if (Info.Orientation < 1 || Info.Orientation > 8)
            Info.Orientation = 1;
        // A tiled file passes without strip offsets, as its data is decoded and not read strip by
        // strip.
        return Info.Width > 0 && Info.Height > 0 && Info.Photometric >= 0
            && Info.SamplesPerPixel >= 1 && (Info.Tiled || !Info.StripOffsets.empty());
    } catch (const EImageHeader&) {
        return false;
    }
}

// Needs an info for which ReadTiffInfo returned true. Each test refuses something that the
// description made by TiffImage could not express; a refusal does not mean that the file is
// broken.
bool TiffIsVerbatim(const TTiffInfo& Info, TFileBytes& File)
{
    const int bits = Info.BitsPerSample.front();
    // PostScript takes one number of bits for all components.
    if (std::any_of(
            Info.BitsPerSample.begin(), Info.BitsPerSample.end(), [&](int B) { return B != bits; }))
        return false;
    // Tiles, extra samples such as alpha, samples that are not unsigned integers and reversed bit
    // order are all refused. Separate planes matter only with several samples; with one, both
    // layouts are the same.
    if (Info.Tiled || Info.ExtraSamples != 0 || Info.SampleFormat != 1 || Info.FillOrder != 1
        || (Info.Planar != 1 && Info.SamplesPerPixel > 1))
        return false;
    if (static_cast<int>(Info.BitsPerSample.size()) != Info.SamplesPerPixel)
        return false;
    const int spp = Info.SamplesPerPixel;
    // 0 and 1 are grey with white or black as zero, 2 is RGB, 3 is a palette, and 5 is ink
    // colours, taken only as CMYK (ink set 1).
    switch (Info.Photometric) {
    case 0:
    case 1:
        if (spp != 1 || (bits != 1 && bits != 2 && bits != 4 && bits != 8))
            return false;
        break;
    case 2:
        if (spp != 3 || bits != 8)
            return false;
        break;
    case 3:
        // The map needs a red, a green and a blue value for each index, 768 numbers at 8 bits;
        // TiffImage reads them without a further check.
        if (spp != 1 || (bits != 1 && bits != 2 && bits != 4 && bits != 8)
            || Info.ColorMap.size() < 3u * (1u << bits))
            return false;
        break;
    case 5:
        if (spp != 4 || bits != 8 || Info.InkSet != 1)
            return false;
        break;
    default:
        return false;
    }
    // Uncompressed, LZW, the two numbers for Deflate, and PackBits: those that TiffImage has a
    // filter for, or that need none.
    if (Info.Compression != 1 && Info.Compression != 5 && Info.Compression != 8
        && Info.Compression != 32946 && Info.Compression != 32773)
        return false;
    // Predictor 2 stores differences between neighbouring pixels. LZWDecode and FlateDecode can
    // undo it through their parameters; RunLengthDecode has none for it.
    if (Info.Predictor != 1
        && !(Info.Predictor == 2 && bits == 8
            && (Info.Compression == 5 || Info.Compression == 8 || Info.Compression == 32946)))
        return false;
    // Every strip there, of its count of bytes, inside the file.
    const std::int64_t rows =
        Info.RowsPerStrip > 0 && Info.RowsPerStrip < Info.Height ? Info.RowsPerStrip : Info.Height;
    // Rounds up: 1000 rows in strips of 300 give (1000 + 299) / 300 = 4. TiffImage works out the
    // same number and indexes both lists with it, so the two have to agree.
    const std::size_t strips = static_cast<std::size_t>((Info.Height + rows - 1) / rows);
    if (Info.StripOffsets.size() < strips || Info.StripByteCounts.size() < strips)
        return false;
    for (std::size_t i = 0; i < strips; ++i) {
        if (Info.StripByteCounts[i] <= 0
            || Info.StripOffsets[i] + Info.StripByteCounts[i] > File.Size())
            return false;
    }
    // PackBits' header 128 does nothing in TIFF, but ends PostScript's RunLengthDecode, which
    // would leave the rest of the image unread without an error: such a file is decoded.
    if (Info.Compression == 32773) {
        try {
            for (std::size_t i = 0; i < strips; ++i) {
                const std::string data = File.Bytes(Info.StripOffsets[i], Info.StripByteCounts[i]);
                // Steps from header to header, because a 128 among the data bytes means nothing.
                for (std::size_t at = 0; at < data.size();) {
                    const auto header = static_cast<unsigned char>(data[at]);
                    if (header == 128)
                        return false;
                    // A header below 128 is followed by header + 1 literal bytes, so 2 moves on by
                    // 4. One above 128 is followed by the single byte to repeat, so the step is 2.
                    at += header < 128 ? header + 2u : 2u;
                }
            }
        } catch (const EImageHeader&) {
            return false;
        }
    }
    // LZW of the old style (before TIFF 6) begins with 00 01 instead of a clear code and
    // reads its bits the other way round; libtiff decodes it.
    try {
        // Newer LZW begins with the clear code 256 in nine bits, high bit first, so its first byte
        // is 128 and not 0. Strip 0 exists, as the height is positive.
        if (Info.Compression == 5 && File.U8(Info.StripOffsets[0]) == 0
            && (File.U8(Info.StripOffsets[0] + 1) & 1) != 0)
            return false;
    } catch (const EImageHeader&) {
        return false;
    }
    return true;
}

// Builds the description from an info that TiffIsVerbatim accepted; the lists are indexed here
// without bounds checks.
TImageDescription TiffImage(const TTiffInfo& Info)
{
    TImageDescription image;
    image.Width = Info.Width;
    image.Height = Info.Height;
    const int bits = Info.BitsPerSample.front();
    image.BitsPerComponent = bits;
    image.Orientation = Info.Orientation;
    switch (Info.Photometric) {
    case 0:
        // Here 0 is white, the opposite of DeviceGray; the extra argument is all that sets this
        // case apart from the next.
        SetDeviceColour(image, 1, true);
        break;
    case 1:
        SetDeviceColour(image, 1);
        break;
    case 2:
        SetDeviceColour(image, 3);
        break;
    case 3: {
        // The map's 16-bit values to 8 bits as libtiff does: their high bytes, unless no value
        // exceeds 255 (a writer that stored 8-bit values).
        const std::size_t entries = std::size_t { 1 } << bits;
        // Looks only at the values in use; a map may be longer than the bits need.
        const bool eightBit = std::all_of(Info.ColorMap.begin(),
            Info.ColorMap.begin() + static_cast<std::ptrdiff_t>(3 * entries),
            [](unsigned V) { return V < 256; });
        static const char* const digits = "0123456789ABCDEF";
        std::string hex;
        for (std::size_t i = 0; i < entries; ++i) {
            for (std::size_t c = 0; c < 3; ++c) {
                // The map holds all reds, then all greens, then all blues. With 4 bits, entry 2
                // has its red at 2, green at 18 and blue at 34, while the Indexed table wants them
                // side by side.
                const unsigned v = Info.ColorMap[c * entries + i];
                const unsigned byte = eightBit ? v : (v >> 8);
                hex.push_back(digits[byte >> 4]);
                hex.push_back(digits[byte & 15]);
            }
        }
        image.ColorSpace = "[/Indexed /DeviceRGB "
            + FormatInteger(static_cast<long long>(entries - 1)) + " <" + hex + ">]";
        // Makes each sample its own index: 4 bits give [0 15].
        image.Decode = "[0 " + FormatInteger(static_cast<long long>(entries - 1)) + "]";
        break;
    }
    // Only CMYK is left here, as TiffIsVerbatim lets no other value through.
    default:
        SetDeviceColour(image, 4);
        break;
    }
    double dpiX = 0.0;
    double dpiY = 0.0;
    // Both resolutions are needed; otherwise the zeros remain, which stand for none given.
    if (Info.XResolution > 0.0 && Info.YResolution > 0.0) {
        const double factor = Info.ResolutionUnit == 3 ? 2.54 : 1.0;
        if (Info.ResolutionUnit == 1) {
            dpiX = 72.0; // only the pixels' aspect ratio
            // More pixels to the unit mean smaller pixels: resolutions of 1 across and 2 down give
            // 72 and 144, so a pixel is half as high as it is wide.
            dpiY = 72.0 * Info.YResolution / Info.XResolution;
        } else {
            dpiX = Info.XResolution * factor;
            dpiY = Info.YResolution * factor;
        }
    }
    image.XPoints = PointsPerPixel(dpiX);
    image.YPoints = PointsPerPixel(dpiY);

    std::string filters;
    // The parameter dictionary stands before the filter's name, as PostScript's filter operator
    // expects its operands, hence the space at the end.
    const std::string predictor = Info.Predictor == 2
        ? "<< /Predictor 2 /Colors " + FormatInteger(Info.SamplesPerPixel) + " /BitsPerComponent "
            + FormatInteger(bits) + " /Columns " + FormatInteger(Info.Width) + " >> "
        : "";
    switch (Info.Compression) {
    case 5:
        filters = predictor + "/LZWDecode filter";
        break;
    case 8:
    case 32946:
        filters = predictor + "/FlateDecode filter";
        break;
    case 32773:
        filters = "/RunLengthDecode filter";
        break;
    // Uncompressed strips keep an empty filter text.
    default:
        break;
    }
    const std::int64_t rows =
        Info.RowsPerStrip > 0 && Info.RowsPerStrip < Info.Height ? Info.RowsPerStrip : Info.Height;
    const std::size_t strips = static_cast<std::size_t>((Info.Height + rows - 1) / rows);
    // Each strip is compressed on its own and its decoder starts afresh, so it gets its own
    // stream; joined like the chunks of a PNG, the data would end after the first strip.
    for (std::size_t i = 0; i < strips; ++i) {
        TImageStream stream;
        stream.Segments.push_back(
            TPieceSegment::FromFile(Info.StripOffsets[i], Info.StripByteCounts[i]));
        stream.Filters = filters;
        image.Streams.push_back(std::move(stream));
    }
    return image;
}
