// TIFF files as cells: made here with libtiff in each compression and photometric kind whose
// strips go in as they are, in both byte orders, rendered by Ghostscript at one device pixel
// per image pixel and compared with libtiff's reading (its RGBA image; its own samples for
// CMYK).

#include "ImageTests.h"

#include <tiffio.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using imagetest::Compare;
using imagetest::RenderImageFile;
using imagetest::TDevice;
using imagetest::TRaster;
using testutil::TTempDir;

namespace {

// Neither size is a multiple of 8 or 16, so partial units turn up everywhere: 41 one-bit samples
// leave 7 padding bits in 6 bytes, 27 rows end in a short strip, and 16 x 16 tiles overhang on the
// right and at the bottom.
constexpr int Width = 41;
constexpr int Height = 27;

// The cases below fill this aggregate by position, so a new field belongs at the end and needs a
// default; inserting one earlier would shift the values of the existing cases.
struct TTiffCase
{
    const char* Name;
    int Photometric;
    int Samples;
    int Bits;
    int Compression = COMPRESSION_NONE;
    int Predictor = PREDICTOR_NONE;
    bool BigEndian = false;
    // 27 rows at 8 a strip make strips of 8, 8, 8 and 3 rows. Tiled cases ignore it.
    int RowsPerStrip = 8;
    int Pages = 1;
    // Only the tag changes: WriteTiff stores the same rows in the same order whatever the
    // orientation, so the shown picture differs and the stored samples do not.
    int Orientation = ORIENTATION_TOPLEFT;
    bool Planar = false;
    bool Tiled = false;
    bool Alpha = false; // the last sample is unassociated alpha
};

// A case of the decoded routes: Samples counts the alpha sample too.
TTiffCase Decoded(const char* Name, int Photometric, int Samples, int Bits, int Compression,
    bool Planar = false, bool Tiled = false, bool Alpha = false)
{
    // Fills the first five fields only; the predictor, byte order, page count and orientation keep
    // their defaults unless the caller changes the returned copy.
    TTiffCase c { Name, Photometric, Samples, Bits, Compression };
    c.Planar = Planar;
    c.Tiled = Tiled;
    c.Alpha = Alpha;
    // libtiff's JPEG codec wants strips shorter than the image to hold a multiple of 8 rows; 16
    // satisfies it and gives strips of 16 and 11 rows.
    c.RowsPerStrip = 16;
    return c;
}

// Lets googletest print a failing parameter by its name instead of dumping its bytes.
std::ostream& operator<<(std::ostream& Out, const TTiffCase& Case) { return Out << Case.Name; }

// Builds the whole image in memory first, one byte row per plane and line, and then hands it to
// libtiff as tiles or scanlines, so both layouts carry the same samples. It returns void because
// the ASSERT macros return from the function they stand in.
void WriteTiff(const std::string& Path, const TTiffCase& Case)
{
    // In libtiff's mode string the second letter is the byte order, b for big-endian and l for
    // little-endian; here b does not mean binary.
    TIFF* tif = TIFFOpen(Path.c_str(), Case.BigEndian ? "wb" : "wl");
    ASSERT_NE(tif, nullptr);
    for (int page = 0; page < Case.Pages; ++page) {
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, Width);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, Height);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, Case.Samples);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, Case.Bits);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, Case.Photometric);
        TIFFSetField(
            tif, TIFFTAG_PLANARCONFIG, Case.Planar ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
        // Must come before the JPEG quality and the predictor: those tags belong to the codec, and
        // libtiff knows them only once the compression has been chosen.
        TIFFSetField(tif, TIFFTAG_COMPRESSION, Case.Compression);
        if (Case.Tiled) {
            // TIFF requires tile sides in multiples of 16. The 41 x 27 image takes 3 x 2 tiles, of
            // which the last column holds 9 image columns and the last row 11 image rows.
            TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16);
            TIFFSetField(tif, TIFFTAG_TILELENGTH, 16);
        } else {
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, Case.RowsPerStrip);
        }
        if (Case.Alpha) {
            // Declares the last sample as alpha that is not multiplied into the colours. The
            // sample count has to be set already, since libtiff refuses more extra samples than
            // there are samples.
            const uint16_t extra[] = { EXTRASAMPLE_UNASSALPHA };
            TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
        }
        if (Case.Compression == COMPRESSION_JPEG)
            TIFFSetField(tif, TIFFTAG_JPEGQUALITY, 90);
        TIFFSetField(tif, TIFFTAG_ORIENTATION, Case.Orientation);
        // Set only on request, because codecs such as PackBits have no predictor tag.
        if (Case.Predictor != PREDICTOR_NONE)
            TIFFSetField(tif, TIFFTAG_PREDICTOR, Case.Predictor);
        if (Case.Photometric == PHOTOMETRIC_PALETTE) {
            // libtiff takes the length of the three colour map arrays from the bits per sample,
            // set above, so each needs exactly this many entries: 16 for 4 bits, 256 for 8.
            const int entries = 1 << Case.Bits;
            std::vector<uint16_t> r(static_cast<std::size_t>(entries));
            std::vector<uint16_t> g(r.size());
            std::vector<uint16_t> b(r.size());
            for (int i = 0; i < entries; ++i) {
                // Colour map entries have 16 bits. Multiplying by 257 repeats the byte in both
                // halves, so entry 1 has red 37 * 257 = 9509, and reducing it to 8 bits gives 37
                // again.
                r[static_cast<std::size_t>(i)] = static_cast<uint16_t>(((i * 37) & 255) * 257);
                g[static_cast<std::size_t>(i)] = static_cast<uint16_t>(((i * 91) & 255) * 257);
                b[static_cast<std::size_t>(i)] =
                    static_cast<uint16_t>(((255 - i * 13) & 255) * 257);
            }
            TIFFSetField(tif, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
        }
        if (Case.Pages > 1) {
            TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
            TIFFSetField(tif, TIFFTAG_PAGENUMBER, page, Case.Pages);
        }
        // The samples of each plane (all of them in one for chunky files), row by row.
        const int planes = Case.Planar ? Case.Samples : 1;
        const int perPixel = Case.Planar ? 1 : Case.Samples;
        // Rows are padded to whole bytes: 41 one-bit samples take 6 bytes, 41 RGB pixels of 8 bits
        // take 123.
        const int rowBytes = (Width * perPixel * Case.Bits + 7) / 8;
        // Line y of a plane lies at index plane * Height + y; the writing loops below rely on the
        // same formula.
        std::vector<std::vector<unsigned char>> image(static_cast<std::size_t>(planes * Height));
        for (int plane = 0; plane < planes; ++plane) {
            for (int y = 0; y < Height; ++y) {
                const int at = plane * Height + y;
                auto& row = image[static_cast<std::size_t>(at)];
                row.assign(static_cast<std::size_t>(rowBytes), 0);
                for (int x = 0; x < Width; ++x) {
                    for (int s = 0; s < perPixel; ++s) {
                        // The channel number is the same in either layout, so a planar file shows
                        // the same picture as a chunky one.
                        const int c = Case.Planar ? plane : s;
                        const bool alpha = Case.Alpha && c == Case.Samples - 1;
                        // Each page is shifted by a further 100, so rendering a page other than
                        // the first cannot pass for the first one, which LibtiffRgb reads.
                        unsigned v = (imagetest::PatternSample(x, y, c) + page * 100) & 255;
                        if (alpha)
                            v = static_cast<unsigned>((x * 7 + y * 11) % 256);
                        const int bit = (x * perPixel + s) * Case.Bits;
                        if (Case.Bits == 16) {
                            // Adding the column's low two bits makes the two bytes differ in most
                            // columns, so mixing them up can be noticed: v = 200 at x = 3 gives
                            // 0xC8C8 + 3 = 0xC8CB. The value is copied in the machine's order, and
                            // libtiff swaps it if the file's order differs.
                            const auto wide = static_cast<uint16_t>(v * 257 + (x & 3));
                            std::memcpy(&row[static_cast<std::size_t>(bit / 8)], &wide, 2);
                        } else {
                            // Keeps the low bits of the pattern and packs them from the top of the
                            // byte down. At 4 bits, x = 2 starts at bit 8 and is shifted by 4, x =
                            // 3 starts at bit 12 and is shifted by 0. The OR relies on the row
                            // having been zeroed.
                            v &= (1u << Case.Bits) - 1;
                            row[static_cast<std::size_t>(bit / 8)] |=
                                static_cast<unsigned char>(v << (8 - Case.Bits - bit % 8));
                        }
                    }
                }
            }
        }
        if (Case.Tiled) {
            // For separate planes this is the size of one plane's tile: 256 bytes at 8 bits,
            // against 768 for a chunky RGB tile.
            const int tileBytes = static_cast<int>(TIFFTileSize(tif));
            std::vector<unsigned char> tile(static_cast<std::size_t>(tileBytes));
            const int tileRow = (16 * perPixel * Case.Bits + 7) / 8;
            for (int plane = 0; plane < planes; ++plane) {
                for (int ty = 0; ty < Height; ty += 16) {
                    for (int tx = 0; tx < Width; tx += 16) {
                        // The buffer is reused, so without this the overhanging part of an edge
                        // tile would hold samples of the tile before.
                        std::fill(tile.begin(), tile.end(), 0);
                        for (int y = 0; y < 16 && ty + y < Height; ++y) {
                            const int at = plane * Height + ty + y;
                            const auto& row = image[static_cast<std::size_t>(at)];
                            // Exact despite the division, as tx is a multiple of 16 and so starts
                            // on a byte boundary at any depth used here.
                            const int from = tx * perPixel * Case.Bits / 8;
                            // Stops at the end of the image row. In the last column of an RGB
                            // image, tx = 32 gives from = 96, and min(48, 123 - 96) copies 27
                            // bytes, which is 9 pixels.
                            const int count = std::min(tileRow, rowBytes - from);
                            const int into = y * tileRow;
                            std::memcpy(&tile[static_cast<std::size_t>(into)],
                                &row[static_cast<std::size_t>(from)],
                                static_cast<std::size_t>(count));
                        }
                        // The result is the number of bytes written, or -1 on failure. The plane
                        // number matters only to planar files and is 0 otherwise.
                        ASSERT_GT(TIFFWriteTile(tif, tile.data(), static_cast<uint32_t>(tx),
                                      static_cast<uint32_t>(ty), 0, static_cast<uint16_t>(plane)),
                            0);
                    }
                }
            }
        } else {
            // Planes outside, rows inside: a compressed strip can only be written from its first
            // row onwards.
            for (int plane = 0; plane < planes; ++plane) {
                for (int y = 0; y < Height; ++y) {
                    ASSERT_EQ(TIFFWriteScanline(tif,
                                  image[static_cast<std::size_t>(plane * Height + y)].data(),
                                  static_cast<uint32_t>(y), static_cast<uint16_t>(plane)),
                        1);
                }
            }
        }
        // Finishes this page and starts an empty directory, which is why every tag is set anew
        // inside the page loop.
        TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
}

// libtiff's RGBA reading of the first page, top row first.
TRaster LibtiffRgb(const std::string& Path)
{
    // Returned without pixels if the file can't be opened or the RGBA reading fails, so the
    // comparison has nothing to match.
    TRaster raster;
    TIFF* tif = TIFFOpen(Path.c_str(), "r");
    if (!tif)
        return raster;
    uint32_t w = 0;
    uint32_t h = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    std::vector<uint32_t> pixels(static_cast<std::size_t>(w) * h);
    // The orientation asked for puts the top row first; libtiff's plain RGBA call would start at
    // the bottom. The final 0 lets it carry on after a decoding error.
    if (TIFFReadRGBAImageOriented(tif, w, h, pixels.data(), ORIENTATION_TOPLEFT, 0)) {
        raster.Width = static_cast<int>(w);
        raster.Height = static_cast<int>(h);
        raster.Channels = 3;
        // Its samples are premultiplied by alpha: on white, 255 - alpha shows through.
        for (const uint32_t p : pixels) {
            // A red of 200 under alpha 54 arrives as about 42; adding 255 - 54 = 201 gives 243.
            // Files without alpha report 255, so nothing is added. The min guards the byte against
            // rounding past 255.
            const unsigned white = 255 - TIFFGetA(p);
            raster.Pixels.push_back(static_cast<std::uint8_t>(std::min(255u, TIFFGetR(p) + white)));
            raster.Pixels.push_back(static_cast<std::uint8_t>(std::min(255u, TIFFGetG(p) + white)));
            raster.Pixels.push_back(static_cast<std::uint8_t>(std::min(255u, TIFFGetB(p) + white)));
        }
    }
    TIFFClose(tif);
    return raster;
}

// The samples as stored, rows from the first: libtiff's own for CMYK (as ink) and for RGB.
TRaster LibtiffSamples(const std::string& Path, int Channels)
{
    // Takes the size from the constants above and one byte per sample, so it suits only 8-bit
    // files made by WriteTiff, with Channels equal to their sample count.
    TRaster raster;
    TIFF* tif = TIFFOpen(Path.c_str(), "r");
    if (!tif)
        return raster;
    raster.Width = Width;
    raster.Height = Height;
    raster.Channels = Channels;
    uint16_t planar = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    // Covers all samples of a line in a chunky file but only one plane's in a planar file, here 41
    // bytes, which is what both branches below count on.
    std::vector<unsigned char> row(static_cast<std::size_t>(TIFFScanlineSize(tif)));
    if (planar == PLANARCONFIG_CONTIG) {
        for (int y = 0; y < Height; ++y) {
            TIFFReadScanline(tif, row.data(), static_cast<uint32_t>(y), 0);
            raster.Pixels.insert(raster.Pixels.end(), row.begin(), row.begin() + Width * Channels);
        }
    } else {
        // One plane a sample, each read from its first row to its last (a compressed strip
        // reads forward only), interleaved here.
        const int samples = Width * Height * Channels;
        // Sized in advance because the planes arrive one after another and their samples land
        // three or so places apart, not at the end.
        raster.Pixels.resize(static_cast<std::size_t>(samples));
        for (int c = 0; c < Channels; ++c) {
            for (int y = 0; y < Height; ++y) {
                TIFFReadScanline(
                    tif, row.data(), static_cast<uint32_t>(y), static_cast<uint16_t>(c));
                for (int x = 0; x < Width; ++x) {
                    // For x = 2, y = 1, c = 1 of three channels this is (41 + 2) * 3 + 1 = 130.
                    const int at = (y * Width + x) * Channels + c;
                    raster.Pixels[static_cast<std::size_t>(at)] = row[static_cast<std::size_t>(x)];
                }
            }
        }
    }
    TIFFClose(tif);
    return raster;
}

// Stored samples turned a quarter clockwise, as orientation 6 (right, top) shows them: libtiff's
// RGBA reading only mirrors.
TRaster TurnedClockwise(const TRaster& Stored)
{
    TRaster turned;
    // The sides change places: 41 x 27 stored becomes 27 x 41 shown.
    turned.Width = Stored.Height;
    turned.Height = Stored.Width;
    turned.Channels = Stored.Channels;
    // Walks the turned image in row order, so appending is enough, and looks up where each pixel
    // came from. Its top left is the stored bottom left (0, 26), and its top right, x = 26, is the
    // stored origin.
    for (int y = 0; y < turned.Height; ++y) {
        for (int x = 0; x < turned.Width; ++x) {
            for (int c = 0; c < Stored.Channels; ++c)
                turned.Pixels.push_back(Stored.At(y, Stored.Height - 1 - x, c));
        }
    }
    return turned;
}

class TiffPieceTest : public imagetest::TRenderedCaseTest<TTiffCase>
{
};

// Writes the case's file, renders it through the program and Ghostscript, and reads the same file
// back with libtiff for the reference, so losses of the file's own compression, as with JPEG, are
// in both images.
TEST_P(TiffPieceTest, RendersEveryPixelAsTheDecoderReadsIt)
{
    const TTiffCase& c = GetParam();
    TTempDir dir;
    const std::string path = dir.File("bild.tif");
    WriteTiff(path, c);
    // Separated files are rendered to a CMYK device and compared as ink, which keeps any colour
    // conversion out of the comparison.
    const bool cmyk = c.Photometric == PHOTOMETRIC_SEPARATED;
    const imagetest::TRendering rendering =
        RenderImageFile(path, cmyk ? TDevice::Cmyk : TDevice::Rgb);
    ASSERT_TRUE(rendering.Described);
    ASSERT_TRUE(rendering.Ok) << rendering.Output;
    // The order of the choice matters: CMYK is taken as stored, a quarter turn has to be done
    // here, and the rest goes through the RGBA reading, which also handles palettes, alpha, 16
    // bits and the mirrored bottom-left case.
    const TRaster expected = cmyk               ? LibtiffSamples(path, 4)
        : c.Orientation == ORIENTATION_RIGHTTOP ? TurnedClockwise(LibtiffSamples(path, 3))
                                                : LibtiffRgb(path);
    const imagetest::TDifference d = Compare(rendering.Raster, expected);
    EXPECT_EQ(d.Differing, 0) << d.Where << ", largest difference " << d.Largest;
}

// Values are positional, so a case that sets a late field spells out the ones before it:
// "rgbOneStrip" passes true for big-endian and then Height as rows per strip. The lambda turns
// Name into the test name, so names must be unique within a suite and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Strips, TiffPieceTest,
    testing::Values(TTiffCase { "rgbNone", PHOTOMETRIC_RGB, 3, 8 },
        TTiffCase { "rgbLzw", PHOTOMETRIC_RGB, 3, 8, COMPRESSION_LZW },
        TTiffCase {
            "rgbLzwPredictor", PHOTOMETRIC_RGB, 3, 8, COMPRESSION_LZW, PREDICTOR_HORIZONTAL },
        TTiffCase { "rgbDeflate", PHOTOMETRIC_RGB, 3, 8, COMPRESSION_ADOBE_DEFLATE },
        TTiffCase { "rgbDeflatePredictor", PHOTOMETRIC_RGB, 3, 8, COMPRESSION_ADOBE_DEFLATE,
            PREDICTOR_HORIZONTAL },
        TTiffCase { "rgbPackBits", PHOTOMETRIC_RGB, 3, 8, COMPRESSION_PACKBITS },
        TTiffCase {
            "rgbBigEndian", PHOTOMETRIC_RGB, 3, 8, COMPRESSION_LZW, PREDICTOR_HORIZONTAL, true },
        TTiffCase {
            "rgbOneRowStrips", PHOTOMETRIC_RGB, 3, 8, COMPRESSION_LZW, PREDICTOR_NONE, false, 1 },
        TTiffCase { "rgbOneStrip", PHOTOMETRIC_RGB, 3, 8, COMPRESSION_ADOBE_DEFLATE, PREDICTOR_NONE,
            true, Height },
        TTiffCase { "grey8", PHOTOMETRIC_MINISBLACK, 1, 8, COMPRESSION_LZW },
        TTiffCase { "grey4", PHOTOMETRIC_MINISBLACK, 1, 4, COMPRESSION_PACKBITS },
        TTiffCase { "minIsWhite8", PHOTOMETRIC_MINISWHITE, 1, 8, COMPRESSION_ADOBE_DEFLATE },
        TTiffCase { "bilevel", PHOTOMETRIC_MINISBLACK, 1, 1, COMPRESSION_PACKBITS },
        TTiffCase { "bilevelMinIsWhite", PHOTOMETRIC_MINISWHITE, 1, 1, COMPRESSION_NONE,
            PREDICTOR_NONE, true },
        TTiffCase { "cmyk", PHOTOMETRIC_SEPARATED, 4, 8, COMPRESSION_LZW },
        TTiffCase { "cmykBigEndian", PHOTOMETRIC_SEPARATED, 4, 8, COMPRESSION_PACKBITS,
            PREDICTOR_NONE, true },
        TTiffCase { "palette8", PHOTOMETRIC_PALETTE, 1, 8, COMPRESSION_LZW },
        TTiffCase { "palette4", PHOTOMETRIC_PALETTE, 1, 4, COMPRESSION_NONE, PREDICTOR_NONE, true },
        TTiffCase {
            "multiPage", PHOTOMETRIC_RGB, 3, 8, COMPRESSION_LZW, PREDICTOR_NONE, false, 8, 3 },
        TTiffCase { "orientation6", PHOTOMETRIC_RGB, 3, 8, COMPRESSION_NONE, PREDICTOR_NONE, false,
            8, 1, ORIENTATION_RIGHTTOP }),
    [](const testing::TestParamInfo<TTiffCase>& Info) { return std::string(Info.param.Name); });

// Decoded with libtiff and deflated by the program.
INSTANTIATE_TEST_SUITE_P(Decoded, TiffPieceTest,
    testing::Values(
        Decoded("jpeg", PHOTOMETRIC_RGB, 3, 8, COMPRESSION_JPEG),
        Decoded("ccittG4", PHOTOMETRIC_MINISWHITE, 1, 1, COMPRESSION_CCITTFAX4),
        Decoded("ccittG3", PHOTOMETRIC_MINISWHITE, 1, 1, COMPRESSION_CCITTFAX3),
        Decoded("tiled", PHOTOMETRIC_RGB, 3, 8, COMPRESSION_ADOBE_DEFLATE, false, true),
        Decoded("planar", PHOTOMETRIC_RGB, 3, 8, COMPRESSION_LZW, true),
        Decoded("rgb16", PHOTOMETRIC_RGB, 3, 16, COMPRESSION_ADOBE_DEFLATE),
        Decoded("grey16", PHOTOMETRIC_MINISBLACK, 1, 16, COMPRESSION_NONE),
        Decoded("rgbAlpha", PHOTOMETRIC_RGB, 4, 8, COMPRESSION_LZW, false, false, true),
        [] {
            TTiffCase c = Decoded("jpegOneStrip", PHOTOMETRIC_RGB, 3, 8, COMPRESSION_JPEG);
            // 27 is no multiple of 8, but a single strip covering the whole image is exempt from
            // the JPEG codec's rule.
            c.RowsPerStrip = Height;
            return c;
        }(),
        [] {
            // Rows stored bottom first: read whole and turned upright by libtiff.
            TTiffCase c = Decoded("planarBottomLeft", PHOTOMETRIC_RGB, 3, 8, COMPRESSION_LZW, true);
            c.Orientation = ORIENTATION_BOTLEFT;
            return c;
        }(),
        [] {
            // Decoded in the stored order and turned by the image matrix, as the strips are.
            TTiffCase c =
                Decoded("planarOrientation6", PHOTOMETRIC_RGB, 3, 8, COMPRESSION_LZW, true);
            // Sends the reference through LibtiffSamples and TurnedClockwise, the one case here
            // that reads it plane by plane.
            c.Orientation = ORIENTATION_RIGHTTOP;
            return c;
        }(),
        Decoded("greyAlphaTiledPlanar", PHOTOMETRIC_MINISBLACK, 2, 8, COMPRESSION_PACKBITS, true,
            true, true)),
    [](const testing::TestParamInfo<TTiffCase>& Info) { return std::string(Info.param.Name); });

} // namespace

namespace {

// A little-endian TIFF of 4 x 2 grey samples in one PackBits strip that begins with the header
// 128, which does nothing in TIFF: RunLengthDecode would end there, so the file is decoded.
std::string PackBitsWithNoOp()
{
    // Low byte first, whatever the machine: 32773, or 0x8005, becomes 05 80.
    auto u16 = [](unsigned V) {
        return std::string { static_cast<char>(V & 255), static_cast<char>(V >> 8) };
    };
    auto u32 = [&](unsigned V) { return u16(V & 0xFFFF) + u16(V >> 16); };
    // One directory entry of 12 bytes with a count of 1. A 16-bit value (type 3) sits in the first
    // half of the four-byte value field and is padded with zeros; otherwise the value fills the
    // field.
    auto entry = [&](unsigned Tag, unsigned Type, unsigned Value) {
        return u16(Tag) + u16(Type) + u32(1) + (Type == 3 ? u16(Value) + u16(0) : u32(Value));
    };
    // After the no-op, each header 3 announces 4 literal bytes, so the two runs are the two rows
    // of 4 samples: 1 + 5 + 5 = 11 bytes.
    const std::string strip("\x80\x03\x10\x50\x90\xd0\x03\x20\x60\xa0\xe0", 11);
    std::string tiff = "II" + u16(42) + u32(8);
    // Must equal the number of entry calls below, since both the directory's count and the strip's
    // offset come from it.
    const unsigned entries = 9;
    // Header 8, entry count 2, nine entries of 12 and the next-directory offset 4 make 122, the
    // place where the strip is appended.
    const unsigned data = 8 + 2 + entries * 12 + 4;
    // TIFF wants the tags in ascending order. The closing zero says that no further directory
    // follows.
    tiff += u16(entries) + entry(256, 3, 4) + entry(257, 3, 2) + entry(258, 3, 8)
        + entry(259, 3, 32773) + entry(262, 3, 1) + entry(273, 4, data) + entry(277, 3, 1)
        + entry(278, 3, 2) + entry(279, 4, static_cast<unsigned>(strip.size())) + u32(0);
    return tiff + strip;
}

// Uses libtiff's reading as the reference, as the parameterised test does, but on bytes put
// together by hand, so that the strip begins with exactly the header wanted.
TEST(TiffPackBitsTest, NoOpHeaderIsDecodedNotCutShort)
{
    SKIP_WITHOUT_GHOSTSCRIPT();
    TTempDir dir;
    const std::string path = dir.File("bild.tif");
    testutil::WriteFileBytes(path, PackBitsWithNoOp());
    const imagetest::TRendering rendering = RenderImageFile(path, TDevice::Rgb);
    ASSERT_TRUE(rendering.Described);
    ASSERT_TRUE(rendering.Ok) << rendering.Output;
    const TRaster expected = LibtiffRgb(path);
    // Stops here if libtiff could not read the file, because the lookup below needs a pixel at (3,
    // 1).
    ASSERT_EQ(expected.Width, 4);
    // The strip's last byte, 0xe0, must appear as the last pixel. This shows that the reference
    // itself got past the no-op and through both runs before the rendering is measured against it.
    EXPECT_EQ(expected.At(3, 1, 0), 0xe0);
    const imagetest::TDifference d = Compare(rendering.Raster, expected);
    EXPECT_EQ(d.Differing, 0) << d.Where;
}

} // namespace
