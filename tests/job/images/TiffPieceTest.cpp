// TIFF files as cells: made here with libtiff in each compression and photometric kind whose
// strips go in as they are, in both byte orders, rendered by Ghostscript at one device pixel
// per image pixel and compared with libtiff's reading (its RGBA image; its own samples for
// CMYK).

#include "ImageTests.h"

#include <tiffio.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using imagetest::Compare;
using imagetest::RenderImageFile;
using imagetest::TDevice;
using imagetest::TRaster;
using testutil::TTempDir;

namespace {

// An odd width leaves unused bits at the end of a packed row: 41 pixels of 1 bit fill 6 bytes with
// 7 bits over. With 8 rows per strip the 27 rows make strips of 8, 8, 8 and 3, so the short last
// strip is tested too.
constexpr int Width = 41;
constexpr int Height = 27;

// The cases fill this by position, so the order of the fields matters. Fields from Compression on
// have defaults, and a case gives them only as far as the last one it changes.
struct TTiffCase
{
    const char* Name;
    int Photometric;
    int Samples;
    int Bits;
    int Compression = COMPRESSION_NONE;
    int Predictor = PREDICTOR_NONE;
    bool BigEndian = false;
    int RowsPerStrip = 8;
    int Pages = 1;
    int Orientation = ORIENTATION_TOPLEFT;
};

// GoogleTest prints the parameter of a failed test with this; without it, it would show the raw
// bytes of the struct.
std::ostream& operator<<(std::ostream& Out, const TTiffCase& Case) { return Out << Case.Name; }

// Writes Case.Pages directories of the same size and kind into one file, each with its tags first
// and then its rows. It returns void because the ASSERT macros need that.
void WriteTiff(const std::string& Path, const TTiffCase& Case)
{
    // For libtiff the second letter is the byte order of the new file, b for big-endian and l for
    // little-endian; the b does not mean binary here.
    TIFF* tif = TIFFOpen(Path.c_str(), Case.BigEndian ? "wb" : "wl");
    ASSERT_NE(tif, nullptr);
    // The tags are set again for each page, since a new directory starts without those of the one
    // before.
    for (int page = 0; page < Case.Pages; ++page) {
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, Width);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, Height);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, Case.Samples);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, Case.Bits);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, Case.Photometric);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, Case.Compression);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, Case.RowsPerStrip);
        TIFFSetField(tif, TIFFTAG_ORIENTATION, Case.Orientation);
        // This has to come after the compression: libtiff knows the predictor tag only once a
        // codec that uses it is chosen.
        if (Case.Predictor != PREDICTOR_NONE)
            TIFFSetField(tif, TIFFTAG_PREDICTOR, Case.Predictor);
        if (Case.Photometric == PHOTOMETRIC_PALETTE) {
            // A colour map needs one entry for each value a sample can have: 16 for 4 bits, 256
            // for 8.
            const int entries = 1 << Case.Bits;
            std::vector<uint16_t> r(static_cast<std::size_t>(entries));
            std::vector<uint16_t> g(r.size());
            std::vector<uint16_t> b(r.size());
            for (int i = 0; i < entries; ++i) {
                // Multiplying by 257 spreads 8 bits over the 16 of a colour map, 255 becoming
                // 65535, so reducing it to 8 bits again loses nothing. The channels use different
                // factors, so that swapped channels show.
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
        // Rounded up to whole bytes: 41 samples of 4 bits are 164 bits and take 21 bytes.
        const int rowBytes = (Width * Case.Samples * Case.Bits + 7) / 8;
        std::vector<unsigned char> row(static_cast<std::size_t>(rowBytes));
        for (int y = 0; y < Height; ++y) {
            // The samples are joined in with OR below, so bits of the previous row would otherwise
            // remain.
            std::fill(row.begin(), row.end(), 0);
            for (int x = 0; x < Width; ++x) {
                for (int c = 0; c < Case.Samples; ++c) {
                    // Adding 100 per page gives later pages other samples, so rendering a wrong
                    // page shows as a difference. The mask cuts the value to the bits of one
                    // sample.
                    const unsigned v =
                        (imagetest::PatternSample(x, y, c) + page * 100) & ((1u << Case.Bits) - 1);
                    // Samples are packed from the highest bit down. With 4 bits, x = 2 starts at
                    // bit 8 and is shifted by 4 into the upper half of byte 1; x = 3 starts at bit
                    // 12 and goes unshifted into the lower half. This works because 1, 4 and 8
                    // divide a byte evenly.
                    const int bit = (x * Case.Samples + c) * Case.Bits;
                    row[static_cast<std::size_t>(bit / 8)] |=
                        static_cast<unsigned char>(v << (8 - Case.Bits - bit % 8));
                }
            }
            // Rows go in from the top without gaps, as compressed strips can only be written in
            // sequence.
            ASSERT_EQ(TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0), 1);
        }
        // Finishes this page; the next round then fills a new directory.
        TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
}

// libtiff's RGBA reading of the first page, top row first.
TRaster LibtiffRgb(const std::string& Path)
{
    TRaster raster;
    TIFF* tif = TIFFOpen(Path.c_str(), "r");
    if (!tif)
        return raster;
    uint32_t w = 0;
    uint32_t h = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    std::vector<uint32_t> pixels(static_cast<std::size_t>(w) * h);
    // Asks for the top row first, as the plain RGBA call starts at the bottom. The raster gets its
    // size only on success and stays empty otherwise.
    if (TIFFReadRGBAImageOriented(tif, w, h, pixels.data(), ORIENTATION_TOPLEFT, 0)) {
        raster.Width = static_cast<int>(w);
        raster.Height = static_cast<int>(h);
        raster.Channels = 3;
        for (const uint32_t p : pixels) {
            // Each pixel is one packed 32-bit word; the macros take out its colours, and alpha is
            // left aside.
            raster.Pixels.push_back(static_cast<std::uint8_t>(TIFFGetR(p)));
            raster.Pixels.push_back(static_cast<std::uint8_t>(TIFFGetG(p)));
            raster.Pixels.push_back(static_cast<std::uint8_t>(TIFFGetB(p)));
        }
    }
    TIFFClose(tif);
    return raster;
}

// The samples as stored, rows from the first: libtiff's own for CMYK (as ink) and for RGB.
TRaster LibtiffSamples(const std::string& Path, int Channels)
{
    TRaster raster;
    TIFF* tif = TIFFOpen(Path.c_str(), "r");
    if (!tif)
        return raster;
    // The constants suffice because only files from WriteTiff are read here.
    raster.Width = Width;
    raster.Height = Height;
    raster.Channels = Channels;
    std::vector<unsigned char> row(static_cast<std::size_t>(TIFFScanlineSize(tif)));
    for (int y = 0; y < Height; ++y) {
        TIFFReadScanline(tif, row.data(), static_cast<uint32_t>(y), 0);
        // Holds only for 8-bit interleaved samples, where a CMYK row is 41 * 4 = 164 bytes.
        raster.Pixels.insert(raster.Pixels.end(), row.begin(), row.begin() + Width * Channels);
    }
    TIFFClose(tif);
    return raster;
}

// Stored samples turned a quarter clockwise, as orientation 6 (right, top) shows them: libtiff's
// RGBA reading only mirrors.
TRaster TurnedClockwise(const TRaster& Stored)
{
    TRaster turned;
    turned.Width = Stored.Height;
    turned.Height = Stored.Width;
    turned.Channels = Stored.Channels;
    for (int y = 0; y < turned.Height; ++y) {
        for (int x = 0; x < turned.Width; ++x) {
            // Column x of the result is stored row Height - 1 - x, read from left to right going
            // down. The top left pixel thus comes from the stored bottom left one (0, 26), and the
            // stored top left pixel ends at the top right (26, 0).
            for (int c = 0; c < Stored.Channels; ++c)
                turned.Pixels.push_back(Stored.At(y, Stored.Height - 1 - x, c));
        }
    }
    return turned;
}

class TiffPieceTest : public testing::TestWithParam<TTiffCase>
{
protected:
    // A skip in SetUp also keeps the test body from running.
    void SetUp() override
    {
        if (!testutil::HaveGhostscript())
            GTEST_SKIP() << "Ghostscript (gs) is not installed";
    }
};

TEST_P(TiffPieceTest, RendersEveryPixelAsTheDecoderReadsIt)
{
    const TTiffCase& c = GetParam();
    TTempDir dir;
    const std::string path = dir.File("bild.tif");
    WriteTiff(path, c);
    // CMYK is rendered and compared as ink, so that no conversion to RGB comes between the samples
    // and the result.
    const bool cmyk = c.Photometric == PHOTOMETRIC_SEPARATED;
    const imagetest::TRendering rendering =
        RenderImageFile(path, cmyk ? TDevice::Cmyk : TDevice::Rgb);
    ASSERT_TRUE(rendering.Described);
    ASSERT_TRUE(rendering.Ok) << rendering.Output;
    // Three references: stored ink for CMYK, stored RGB turned by hand for orientation 6, and
    // libtiff's RGBA image for the rest, which also resolves palettes and inverted grey.
    const TRaster expected = cmyk               ? LibtiffSamples(path, 4)
        : c.Orientation == ORIENTATION_RIGHTTOP ? TurnedClockwise(LibtiffSamples(path, 3))
                                                : LibtiffRgb(path);
    const imagetest::TDifference d = Compare(rendering.Raster, expected);
    // No tolerance is needed, as all the compressions used are lossless.
    EXPECT_EQ(d.Differing, 0) << d.Where << ", largest difference " << d.Largest;
}

// RowsPerStrip is 8 unless given: 1 makes 27 strips, Height a single one. The names become parts
// of the test names, so they must be unique and hold only letters and digits.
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

} // namespace
