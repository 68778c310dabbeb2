// PNG files as cells: made here with libpng in every colour type and bit depth that goes in as
// its own data, rendered by Ghostscript at one device pixel per image pixel and compared with
// Qt's reading, composited onto white.

#include "ImageTests.h"

#include <png.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using imagetest::Compare;
using imagetest::RenderImageFile;
using imagetest::TDevice;
using imagetest::TRaster;
using testutil::TTempDir;

namespace {

constexpr int Width = 37;
constexpr int Height = 23;

enum class TTransparency { None, Palette, ColourKey };

struct TPngCase
{
    const char* Name;
    int ColorType; // PNG_COLOR_TYPE_...
    int Depth;
    TTransparency Transparency = TTransparency::None;
    bool Interlaced = false;
    bool Resolution = false; // a pHYs chunk of 150 dpi
};

std::ostream& operator<<(std::ostream& Out, const TPngCase& Case) { return Out << Case.Name; }

int Channels(int ColorType)
{
    switch (ColorType) {
    case PNG_COLOR_TYPE_RGB:
        return 3;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return 4;
    default:
        return 1;
    }
}

// The sample of channel C at (X, Y) for a depth of Depth bits; alpha runs from clear to opaque.
unsigned Sample(int X, int Y, int C, int Depth, bool Alpha)
{
    const unsigned max = (1u << Depth) - 1;
    if (Alpha)
        return static_cast<unsigned>((X * 7 + Y * 11) % 256) * max / 255;
    if (Depth == 16)
        return static_cast<unsigned>(X * 1771 + Y * 913 + C * 20011) & 0xFFFF;
    return imagetest::PatternSample(X, Y, C) & max;
}

void WritePng(const std::string& Path, const TPngCase& Case)
{
    FILE* out = std::fopen(Path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, out);
    png_set_IHDR(png, info, Width, Height, Case.Depth, Case.ColorType,
        Case.Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
        PNG_FILTER_TYPE_DEFAULT);
    // Every filter type of the rows, so that each predictor is met.
    png_set_filter(png, 0, PNG_ALL_FILTERS);
    const int entries = 1 << Case.Depth;
    if (Case.ColorType == PNG_COLOR_TYPE_PALETTE) {
        std::vector<png_color> palette;
        for (int i = 0; i < entries; ++i)
            palette.push_back({ static_cast<png_byte>(i * 37), static_cast<png_byte>(i * 91),
                static_cast<png_byte>(255 - i * 13) });
        png_set_PLTE(png, info, palette.data(), entries);
        if (Case.Transparency == TTransparency::Palette) {
            std::vector<png_byte> alpha;
            for (int i = 0; i < entries && i < 9; ++i)
                alpha.push_back(static_cast<png_byte>(i * 29));
            png_set_tRNS(png, info, alpha.data(), static_cast<int>(alpha.size()), nullptr);
        }
    }
    if (Case.Transparency == TTransparency::ColourKey) {
        // The colour of the pixel at (3, 2), so that some pixels carry it.
        png_color_16 key {};
        key.gray = static_cast<png_uint_16>(Sample(3, 2, 0, Case.Depth, false));
        key.red = static_cast<png_uint_16>(Sample(3, 2, 0, Case.Depth, false));
        key.green = static_cast<png_uint_16>(Sample(3, 2, 1, Case.Depth, false));
        key.blue = static_cast<png_uint_16>(Sample(3, 2, 2, Case.Depth, false));
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    if (Case.Resolution)
        png_set_pHYs(png, info, 5906, 5906, PNG_RESOLUTION_METER);
    png_write_info(png, info);
    const int channels = Channels(Case.ColorType);
    const bool hasAlpha = Case.ColorType & PNG_COLOR_MASK_ALPHA;
    std::vector<std::vector<png_byte>> rows(Height);
    for (int y = 0; y < Height; ++y) {
        std::vector<png_byte>& row = rows[static_cast<std::size_t>(y)];
        row.assign(static_cast<std::size_t>((Width * channels * Case.Depth + 7) / 8), 0);
        for (int x = 0; x < Width; ++x) {
            for (int c = 0; c < channels; ++c) {
                const bool alpha = hasAlpha && c == channels - 1;
                const unsigned v = Sample(x, y, c, Case.Depth, alpha);
                const int bit = (x * channels + c) * Case.Depth;
                if (Case.Depth == 16) {
                    const int at = bit / 8;
                    row[static_cast<std::size_t>(at)] = static_cast<png_byte>(v >> 8);
                    row[static_cast<std::size_t>(at) + 1] = static_cast<png_byte>(v);
                } else {
                    row[static_cast<std::size_t>(bit / 8)] |=
                        static_cast<png_byte>(v << (8 - Case.Depth - bit % 8));
                }
            }
        }
    }
    std::vector<png_bytep> pointers;
    for (auto& row : rows)
        pointers.push_back(row.data());
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
}

// The pixels of a 16-bit RGB file with a colour key, from the samples written: white where the
// key matches, each sample rounded to 8 bits elsewhere. Qt's reading of such a file composites
// wrongly (a pixel of 0 red comes out as 248), so the written samples are the reference.
TRaster KeyedRgb16()
{
    TRaster raster;
    raster.Width = Width;
    raster.Height = Height;
    raster.Channels = 3;
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            bool key = true;
            for (int c = 0; c < 3; ++c)
                key = key && Sample(x, y, c, 16, false) == Sample(3, 2, c, 16, false);
            for (int c = 0; c < 3; ++c) {
                const unsigned v = Sample(x, y, c, 16, false);
                raster.Pixels.push_back(
                    key ? 255 : static_cast<std::uint8_t>((v * 255 + 32767) / 65535));
            }
        }
    }
    return raster;
}

class PngPieceTest : public imagetest::TRenderedCaseTest<TPngCase>
{
};

TEST_P(PngPieceTest, RendersEveryPixelAsTheDecoderReadsIt)
{
    const TPngCase& c = GetParam();
    TTempDir dir;
    const std::string path = dir.File("bild.png");
    WritePng(path, c);
    const bool gray = !(c.ColorType & PNG_COLOR_MASK_COLOR);
    const TDevice device = gray ? TDevice::Gray : TDevice::Rgb;
    const imagetest::TRendering rendering = RenderImageFile(path, device);
    ASSERT_TRUE(rendering.Described);
    ASSERT_TRUE(rendering.Ok) << rendering.Output;
    const TRaster expected = c.Depth == 16 && c.ColorType == PNG_COLOR_TYPE_RGB
            && c.Transparency == TTransparency::ColourKey
        ? KeyedRgb16()
        : imagetest::QtPixels(path, device);
    // The decoded routes round when they composite alpha or reduce 16 bits; the verbatim ones
    // are exact.
    const bool decoded = c.Interlaced || c.Depth == 16 || (c.ColorType & PNG_COLOR_MASK_ALPHA);
    const imagetest::TDifference d = Compare(rendering.Raster, expected, decoded ? 1 : 0);
    EXPECT_EQ(d.Differing, 0) << d.Where << ", largest difference " << d.Largest;
}

INSTANTIATE_TEST_SUITE_P(Verbatim, PngPieceTest,
    testing::Values(TPngCase { "grey1", PNG_COLOR_TYPE_GRAY, 1 },
        TPngCase { "grey2", PNG_COLOR_TYPE_GRAY, 2 }, TPngCase { "grey4", PNG_COLOR_TYPE_GRAY, 4 },
        TPngCase { "grey8", PNG_COLOR_TYPE_GRAY, 8 }, TPngCase { "rgb8", PNG_COLOR_TYPE_RGB, 8 },
        TPngCase { "palette1", PNG_COLOR_TYPE_PALETTE, 1 },
        TPngCase { "palette2", PNG_COLOR_TYPE_PALETTE, 2 },
        TPngCase { "palette4", PNG_COLOR_TYPE_PALETTE, 4 },
        TPngCase { "palette8", PNG_COLOR_TYPE_PALETTE, 8 },
        TPngCase { "paletteTransparency", PNG_COLOR_TYPE_PALETTE, 4, TTransparency::Palette },
        TPngCase { "greyKey", PNG_COLOR_TYPE_GRAY, 8, TTransparency::ColourKey },
        TPngCase { "grey2Key", PNG_COLOR_TYPE_GRAY, 2, TTransparency::ColourKey },
        TPngCase { "rgbKey", PNG_COLOR_TYPE_RGB, 8, TTransparency::ColourKey },
        TPngCase { "resolution", PNG_COLOR_TYPE_RGB, 8, TTransparency::None, false, true }),
    [](const testing::TestParamInfo<TPngCase>& Info) { return std::string(Info.param.Name); });

// Decoded by libpng and deflated by the program.
INSTANTIATE_TEST_SUITE_P(Decoded, PngPieceTest,
    testing::Values(TPngCase { "interlacedRgb", PNG_COLOR_TYPE_RGB, 8, TTransparency::None, true },
        TPngCase { "interlacedPalette", PNG_COLOR_TYPE_PALETTE, 4, TTransparency::Palette, true },
        TPngCase { "interlacedGrey1", PNG_COLOR_TYPE_GRAY, 1, TTransparency::None, true },
        TPngCase { "grey16", PNG_COLOR_TYPE_GRAY, 16 },
        TPngCase { "rgb16", PNG_COLOR_TYPE_RGB, 16 },
        TPngCase { "rgb16Key", PNG_COLOR_TYPE_RGB, 16, TTransparency::ColourKey },
        TPngCase { "greyAlpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8 },
        TPngCase { "greyAlpha16", PNG_COLOR_TYPE_GRAY_ALPHA, 16 },
        TPngCase { "rgbAlpha", PNG_COLOR_TYPE_RGB_ALPHA, 8 },
        TPngCase { "rgbAlpha16", PNG_COLOR_TYPE_RGB_ALPHA, 16 },
        TPngCase { "rgbAlphaInterlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, TTransparency::None, true }),
    [](const testing::TestParamInfo<TPngCase>& Info) { return std::string(Info.param.Name); });

} // namespace
