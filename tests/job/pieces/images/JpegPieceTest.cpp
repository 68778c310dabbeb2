// JPEG files as cells: made here with libjpeg in every form the verbatim route takes, placed
// through the cell writer, rendered by Ghostscript at one device pixel per image pixel and
// compared with Qt's reading (libjpeg's own for CMYK, which Qt turns into RGB by a formula of
// its own).

#include "ImageTests.h"

#include <cstdio>
#include <jpeglib.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using imagetest::Compare;
using imagetest::RenderImageFile;
using imagetest::TDevice;
using imagetest::TRaster;
using testutil::TTempDir;

namespace {

// With 2 x 2 luma sampling an MCU is 16 x 16 pixels, so the picture takes 3 x 2 MCUs and the last
// column and row are partly padding that must not be drawn.
constexpr int Width = 37; // neither side a whole number of blocks or MCUs
constexpr int Height = 29;

// The case lists below fill this by position, so a field added or moved in the middle would
// silently shift the values after it. New fields belong at the end, with a default.
struct TJpegCase
{
    const char* Name;
    int Components; // 1 grey, 3 RGB input, 4 CMYK input
    J_COLOR_SPACE Stored; // the colour space inside the file
    int LumaH = 1; // the first component's sampling factors
    int LumaV = 1;
    int Restart = 0; // restart interval in MCUs
    int Orientation = 0; // an EXIF block with this orientation when not 0
    bool AdobeMarker = true; // libjpeg writes it for RGB, CMYK and YCCK
    bool Junk = false; // bytes after the end marker
    bool Progressive = false;
    bool Arithmetic = false;
};

// Lets googletest print a failing case by its name instead of as raw bytes.
std::ostream& operator<<(std::ostream& Out, const TJpegCase& Case) { return Out << Case.Name; }

// Builds the payload of an APP1 marker. The offset 8 in the TIFF header counts from the letters
// MM, not from the Exif prefix before them.
std::string ExifBlock(int Orientation)
{
    // The explicit lengths here and below are needed because the literals contain zero bytes, at
    // which a plain conversion to std::string would stop.
    std::string exif("Exif\0\0", 6);
    // A big-endian TIFF header and one directory entry: 0112 SHORT 1 value.
    exif += std::string("MM\0\x2a\0\0\0\x08", 8);
    exif += std::string("\0\x01", 2);
    exif += std::string("\x01\x12\0\x03\0\0\0\x01", 8);
    // A SHORT fills the first two bytes of the four-byte value field, high byte first; orientation
    // 6 gives 0 6 0 0. The four zeros after it say that no further directory follows.
    exif += static_cast<char>(0);
    exif += static_cast<char>(Orientation);
    exif += std::string("\0\0", 2);
    exif += std::string("\0\0\0\0", 4);
    return exif;
}

// Compresses the pattern picture in memory as the case asks. The order of the libjpeg calls
// matters, since several of them reset what earlier ones set.
std::string EncodeJpeg(const TJpegCase& Case)
{
    jpeg_compress_struct cinfo {};
    jpeg_error_mgr jerr {};
    // The standard error handler ends the process on a fatal error, so a case that libjpeg refuses
    // stops the whole test program.
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    // A null buffer makes jpeg_mem_dest allocate one itself. It belongs to the caller, and
    // jpeg_destroy_compress does not release it, hence the free at the end.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = Width;
    cinfo.image_height = Height;
    cinfo.input_components = Case.Components;
    cinfo.in_color_space = Case.Components == 1 ? JCS_GRAYSCALE
        : Case.Components == 3                  ? JCS_RGB
                                                : JCS_CMYK;
    jpeg_set_defaults(&cinfo);
    // Resets the component table and the Adobe marker flag to the defaults of the stored colour
    // space, so the sampling factors and the flag must be set after it.
    jpeg_set_colorspace(&cinfo, Case.Stored);
    jpeg_set_quality(&cinfo, 90, TRUE);
    cinfo.comp_info[0].h_samp_factor = Case.LumaH;
    cinfo.comp_info[0].v_samp_factor = Case.LumaV;
    for (int c = 1; c < cinfo.num_components; ++c) {
        cinfo.comp_info[c].h_samp_factor = 1;
        cinfo.comp_info[c].v_samp_factor = 1;
    }
    if (Case.Stored == JCS_YCCK)
        cinfo.comp_info[3].h_samp_factor = cinfo.comp_info[3].v_samp_factor = 1;
    cinfo.restart_interval = static_cast<unsigned>(Case.Restart);
    // The case can switch the marker off but not force it on. An RGB file without it is
    // recognisable by its component ids, the letters R, G and B.
    cinfo.write_Adobe_marker = Case.AdobeMarker ? cinfo.write_Adobe_marker : FALSE;
    // The scan script is built from the colour space and the number of components, so both must be
    // final here.
    if (Case.Progressive)
        jpeg_simple_progression(&cinfo);
    cinfo.arith_code = Case.Arithmetic ? TRUE : FALSE;
    jpeg_start_compress(&cinfo, TRUE);
    // Extra markers may be written only after jpeg_start_compress and before the first row.
    if (Case.Orientation != 0) {
        const std::string exif = ExifBlock(Case.Orientation);
        jpeg_write_marker(&cinfo, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(exif.data()),
            static_cast<unsigned>(exif.size()));
    }
    std::vector<JSAMPLE> row(static_cast<std::size_t>(Width * Case.Components));
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = static_cast<int>(cinfo.next_scanline);
        for (int x = 0; x < Width; ++x) {
            for (int c = 0; c < Case.Components; ++c) {
                const int at = x * Case.Components + c;
                row[static_cast<std::size_t>(at)] = imagetest::PatternSample(x, y, c);
            }
        }
        JSAMPROW rows[1] = { row.data() };
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    // The buffer pointer and the size are valid only after this call, because the buffer may have
    // been replaced while it grew.
    jpeg_finish_compress(&cinfo);
    std::string bytes(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    // If the interpreter ran on into these bytes, it would print the text in parentheses, which
    // the test looks for in Ghostscript's output.
    if (Case.Junk)
        bytes += "\r\n(junk after the end) print showpage quit\r\n" + std::string(300, '\xff');
    return bytes;
}

// libjpeg's own samples of the file in Space; CMYK as ink (Adobe's stored samples are
// inverted).
TRaster LibjpegSamples(const std::string& Bytes, J_COLOR_SPACE Space)
{
    jpeg_decompress_struct cinfo {};
    jpeg_error_mgr jerr {};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(Bytes.data()),
        static_cast<unsigned long>(Bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    // Reading the header sets a default output space and starting the decompression fixes it, so
    // the choice must fall between the two.
    cinfo.out_color_space = Space;
    jpeg_start_decompress(&cinfo);
    TRaster raster;
    raster.Width = static_cast<int>(cinfo.output_width);
    raster.Height = static_cast<int>(cinfo.output_height);
    raster.Channels = static_cast<int>(cinfo.output_components);
    std::vector<JSAMPLE> row(cinfo.output_width * static_cast<unsigned>(cinfo.output_components));
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW rows[1] = { row.data() };
        jpeg_read_scanlines(&cinfo, rows, 1);
        // In a CMYK file a stored 255 means no ink and becomes 0, as in the raster of the CMYK
        // device. Other colour spaces are taken unchanged.
        for (const JSAMPLE v : row)
            raster.Pixels.push_back(static_cast<std::uint8_t>(Space == JCS_CMYK ? 255 - v : v));
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return raster;
}

class JpegPieceTest : public imagetest::TRenderedCaseTest<TJpegCase>
{
};

// Encodes the case, places and renders the file, and compares with an independent decoder at
// tolerance 0, so one sample off by one fails the test.
TEST_P(JpegPieceTest, RendersEveryPixelAsTheDecoderReadsIt)
{
    const TJpegCase& c = GetParam();
    TTempDir dir;
    const std::string path = dir.File("bild.jpg");
    const std::string bytes = EncodeJpeg(c);
    testutil::WriteFileBytes(path, bytes);

    const TDevice device = c.Components == 1 ? TDevice::Gray
        : c.Components == 3                  ? TDevice::Rgb
                                             : TDevice::Cmyk;
    const imagetest::TRendering rendering = RenderImageFile(path, device);
    ASSERT_TRUE(rendering.Described);
    ASSERT_TRUE(rendering.Ok) << rendering.Output;
    // Qt's raster is turned by the EXIF orientation, so orientations 5 to 8 expect 29 x 37 pixels.
    // The libjpeg samples are not turned, so a CMYK case must not ask for an orientation.
    const TRaster expected = device == TDevice::Cmyk ? LibjpegSamples(bytes, JCS_CMYK)
                                                     : imagetest::QtPixels(path, device);
    const imagetest::TDifference d = Compare(rendering.Raster, expected);
    EXPECT_EQ(d.Differing, 0) << d.Where << ", largest difference " << d.Largest;
    // The file's own bytes, unchanged, and nothing of what follows its end marker was run.
    if (!c.Progressive && !c.Arithmetic) {
        // The searched bytes include any junk after the end marker, so the tail must be in the
        // document too. Progressive and arithmetic files are exempt because they are transcoded.
        EXPECT_NE(rendering.Document.find(bytes), std::string::npos);
    }
    EXPECT_EQ(rendering.Output.find("junk"), std::string::npos);
}

// The names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Verbatim, JpegPieceTest,
    testing::Values(TJpegCase { "ycc420", 3, JCS_YCbCr, 2, 2 },
        TJpegCase { "ycc422", 3, JCS_YCbCr, 2, 1 }, TJpegCase { "ycc444", 3, JCS_YCbCr, 1, 1 },
        TJpegCase { "ycc440", 3, JCS_YCbCr, 1, 2 }, TJpegCase { "grey", 1, JCS_GRAYSCALE },
        TJpegCase { "restarts", 3, JCS_YCbCr, 2, 2, 1 }, TJpegCase { "rgb", 3, JCS_RGB },
        TJpegCase { "rgbNamedOnly", 3, JCS_RGB, 1, 1, 0, 0, false },
        TJpegCase { "adobeCmyk", 4, JCS_CMYK }, TJpegCase { "adobeYcck", 4, JCS_YCCK },
        TJpegCase { "exif1", 3, JCS_YCbCr, 2, 2, 0, 1 },
        TJpegCase { "exif2", 3, JCS_YCbCr, 2, 2, 0, 2 },
        TJpegCase { "exif3", 3, JCS_YCbCr, 2, 2, 0, 3 },
        TJpegCase { "exif4", 3, JCS_YCbCr, 2, 2, 0, 4 },
        TJpegCase { "exif5", 3, JCS_YCbCr, 2, 2, 0, 5 },
        TJpegCase { "exif6", 3, JCS_YCbCr, 2, 2, 0, 6 },
        TJpegCase { "exif7", 3, JCS_YCbCr, 2, 2, 0, 7 },
        TJpegCase { "exif8", 3, JCS_YCbCr, 2, 2, 0, 8 },
        TJpegCase { "junkAfterEnd", 3, JCS_YCbCr, 2, 2, 0, 0, true, true }),
    [](const testing::TestParamInfo<TJpegCase>& Info) { return std::string(Info.param.Name); });

// Transcoded to baseline without a pixel changed: the same coefficients.
INSTANTIATE_TEST_SUITE_P(Transcoded, JpegPieceTest,
    testing::Values(TJpegCase { "progressive420", 3, JCS_YCbCr, 2, 2, 0, 0, true, false, true },
        TJpegCase { "progressiveGrey", 1, JCS_GRAYSCALE, 1, 1, 0, 0, true, false, true },
        TJpegCase { "progressiveCmyk", 4, JCS_CMYK, 1, 1, 0, 0, true, false, true },
        TJpegCase { "progressiveExif6", 3, JCS_YCbCr, 2, 2, 0, 6, true, false, true },
        TJpegCase { "arithmetic", 3, JCS_YCbCr, 2, 1, 0, 0, true, false, false, true },
        TJpegCase { "arithmeticProgressive", 3, JCS_YCbCr, 2, 2, 4, 0, true, false, true, true }),
    [](const testing::TestParamInfo<TJpegCase>& Info) { return std::string(Info.param.Name); });

// Looks at the described stream directly, without Ghostscript, so it also runs where that is not
// installed.
TEST(JpegTranscodeTest, TranscodedDataIsBaselineAndTheOriginalIsNotCopied)
{
    TJpegCase progressive { "progressive", 3, JCS_YCbCr, 2, 2 };
    progressive.Progressive = true;
    TTempDir dir;
    const std::string path = dir.File("bild.jpg");
    const std::string bytes = EncodeJpeg(progressive);
    testutil::WriteFileBytes(path, bytes);
    TSourceFile file;
    ASSERT_TRUE(file.Open(path));
    TImageDescription image;
    ASSERT_TRUE(DescribeImage(TContentKind::Jpeg, file, image));
    ASSERT_EQ(image.Streams.size(), 1u);
    ASSERT_EQ(image.Streams[0].Segments.size(), 1u);
    const std::string& data = image.Streams[0].Segments[0].Text;
    // In coded picture data a byte 0xFF is followed by a zero or a restart marker, so neither
    // search can hit there by chance.
    EXPECT_NE(data.find("\xff\xc0"), std::string::npos); // a baseline frame
    EXPECT_EQ(data.find("\xff\xc2"), std::string::npos); // no progressive one
}

TEST(JpegTranscodeTest, DataLibjpegCannotReadMarksTheCell)
{
    // Twelve bits: the header reads, the data does not.
    TJpegCase base { "base", 3, JCS_YCbCr, 2, 2 };
    std::string bytes = EncodeJpeg(base);
    const std::size_t frame = bytes.find("\xff\xc0");
    ASSERT_NE(frame, std::string::npos);
    // Baseline frames allow 8-bit samples only, so the marker becomes that of an extended
    // sequential frame. The precision byte follows the two marker and two length bytes; no byte
    // moves, so the lengths stay right.
    bytes[frame + 1] = '\xc1';
    bytes[frame + 4] = 12;
    TTempDir dir;
    testutil::WriteFileBytes(dir.File("bild.jpg"), bytes);
    TSourceFile file;
    ASSERT_TRUE(file.Open(dir.File("bild.jpg")));
    TImageDescription image;
    // The description succeeds although the data cannot be decoded; the failure is reported in
    // Broken, and the image still gets a piece.
    ASSERT_TRUE(DescribeImage(TContentKind::Jpeg, file, image));
    EXPECT_FALSE(image.Broken.empty());
    const TCellPiece piece = MakeImagePiece(image, "bild.jpg", file.Handle(), dir.File("bild.jpg"));
    ASSERT_EQ(piece.Segments.size(), 1u);
    // Integer division by zero raises an error in PostScript, so this piece ends in an error
    // instead of drawing a picture.
    EXPECT_NE(piece.Segments[0].Text.find("1 0 idiv"), std::string::npos);
}

} // namespace
