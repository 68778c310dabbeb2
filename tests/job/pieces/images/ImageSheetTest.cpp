// Image files in sheets made by RunJob: a broken image between good ones spoils only its own
// cell, a file whose header cannot be read is passed over with the message of any unreadable
// file, and a file's kind comes from its bytes, not its name.

#include "job/sheet/NineCellSheet.h"
#include "job/sheet/RunJob.h"
#include "testutil.h"

#include <QImage>

#include <tiffio.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using testutil::TTempDir;

namespace {

using namespace ninecell;

// A tall dark picture in the format Format ("JPG", "PNG", "TIFF" as Qt names them).
std::string Picture(const TTempDir& Dir, const std::string& Name, const char* Format)
{
    QImage image(40, 60, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 2, 40, y));
    }
    if (std::string(Format) == "TIFF") {
        // Deflated RGB strips, written by libtiff.
        TIFF* tif = TIFFOpen(Dir.File(Name).c_str(), "w");
        EXPECT_NE(tif, nullptr);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, image.width());
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, image.height());
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
        const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
        for (int y = 0; y < rgb.height(); ++y)
            TIFFWriteScanline(
                tif, const_cast<uchar*>(rgb.constScanLine(y)), static_cast<uint32_t>(y), 0);
        TIFFClose(tif);
    } else {
        EXPECT_TRUE(image.save(QString::fromStdString(Dir.File(Name)), Format));
    }
    return testutil::ReadFileBytes(Dir.File(Name));
}

// A good file with its data broken where the header does not look.
struct TBrokenCase
{
    const char* Format; // as Qt names it
    std::string (*Break)(std::string Bytes);
};

std::ostream& operator<<(std::ostream& Out, const TBrokenCase& Case) { return Out << Case.Format; }

// The first scan asks for a component the frame does not have.
std::string BreakJpeg(std::string Bytes)
{
    const std::size_t scan = Bytes.find("\xff\xda");
    EXPECT_NE(scan, std::string::npos);
    Bytes[scan + 5] = '\x77';
    return Bytes;
}

// The first deflate block of the data is of the reserved type.
std::string BreakPng(std::string Bytes)
{
    const std::size_t data = Bytes.find("IDAT");
    EXPECT_NE(data, std::string::npos);
    Bytes[data + 6] = '\x07';
    return Bytes;
}

// The first strip's first deflate block is of the reserved type.
std::string BreakTiff(std::string Bytes)
{
    const std::size_t data = Bytes.find('\x78', 8);
    EXPECT_NE(data, std::string::npos);
    Bytes[data + 2] = '\x07';
    return Bytes;
}

class ImageSheetTest : public testing::Test
{
protected:
    void SetUp() override { SKIP_WITHOUT_GHOSTSCRIPT(); }
};

class BrokenImageSheetTest : public testing::TestWithParam<TBrokenCase>
{
protected:
    void SetUp() override { SKIP_WITHOUT_GHOSTSCRIPT(); }
};

TEST_P(BrokenImageSheetTest, BrokenImageSpoilsOnlyItsOwnCell)
{
    TTempDir dir;
    const std::string good = Picture(dir, "a", GetParam().Format);
    testutil::WriteFileBytes(dir.File("b"), GetParam().Break(good));
    testutil::WriteFileBytes(dir.File("c"), good);
    testutil::TRecordingFeedback feedback;
    const TJobResult result =
        RunJob(Sheet(dir, { "a", "b", "c" }), feedback, testutil::BuiltTools());
    EXPECT_TRUE(feedback.Errors.empty());
    EXPECT_EQ(result.Placed, 3u);

    const testutil::TGhostscriptResult check = testutil::CheckWithGhostscript(dir.File("sheet.ps"));
    ASSERT_TRUE(check.Ok) << check.Output;
    std::string output;
    const auto pages = testutil::RenderPages(dir.File("sheet.ps"), Resolution, &output);
    ASSERT_EQ(pages.size(), 1u) << output;
    // A good cell is mostly dark; the mark is a frame and a word.
    const int full = InkInside(pages[0], CellOf(0));
    EXPECT_GT(full, 1000);
    EXPECT_EQ(InkOnRightEdge(pages[0], CellOf(0)), 0);
    EXPECT_GT(InkOnRightEdge(pages[0], CellOf(1)), 5);
    EXPECT_LT(InkInside(pages[0], CellOf(1)), full / 4);
    EXPECT_GT(InkInside(pages[0], CellOf(2)), full * 9 / 10);
    EXPECT_EQ(InkOnRightEdge(pages[0], CellOf(2)), 0);
}

// Data that the program itself must decode and cannot (a 12-bit JPEG, which this libjpeg does
// not read) marks its cell like broken data, and the user is told which file and why.
TEST_F(ImageSheetTest, DataTheProgramCannotDecodeMarksItsCellAndSaysWhy)
{
    TTempDir dir;
    const std::string good = Picture(dir, "a", "JPG");
    std::string twelveBits = good;
    const std::size_t frame = twelveBits.find("\xff\xc0");
    ASSERT_NE(frame, std::string::npos);
    twelveBits[frame + 1] = '\xc1';
    twelveBits[frame + 4] = 12;
    testutil::WriteFileBytes(dir.File("b"), twelveBits);
    testutil::WriteFileBytes(dir.File("c"), good);
    testutil::TRecordingFeedback feedback;
    const TJobResult result =
        RunJob(Sheet(dir, { "a", "b", "c" }), feedback, testutil::BuiltTools());
    EXPECT_EQ(result.Placed, 3u);
    EXPECT_EQ(result.PassedOver, 1u);
    ASSERT_EQ(feedback.Errors.size(), 1u);
    EXPECT_THAT(feedback.Errors[0].Text,
        testing::StartsWith("Fehler beim Lesen von " + dir.File("b") + "\nDie JPEG-Daten"));

    std::string output;
    const auto pages = testutil::RenderPages(dir.File("sheet.ps"), Resolution, &output);
    ASSERT_EQ(pages.size(), 1u) << output;
    const int full = InkInside(pages[0], CellOf(0));
    EXPECT_GT(InkOnRightEdge(pages[0], CellOf(1)), 5);
    EXPECT_LT(InkInside(pages[0], CellOf(1)), full / 4);
    EXPECT_GT(InkInside(pages[0], CellOf(2)), full * 9 / 10);
}

INSTANTIATE_TEST_SUITE_P(Formats, BrokenImageSheetTest,
    testing::Values(TBrokenCase { "JPG", BreakJpeg }, TBrokenCase { "PNG", BreakPng },
        TBrokenCase { "TIFF", BreakTiff }),
    [](const testing::TestParamInfo<TBrokenCase>& Info) { return std::string(Info.param.Format); });

TEST_F(ImageSheetTest, UnreadableHeaderIsPassedOverWithTheReadError)
{
    TTempDir dir;
    const std::string good = Picture(dir, "a.jpg", "JPG");
    // A JPEG cut short inside its markers, one without a frame, and a stranger.
    testutil::WriteFileBytes(dir.File("b.jpg"), good.substr(0, 10));
    testutil::WriteFileBytes(dir.File("c.jpg"), std::string("\xff\xd8\xff\xd9", 4));
    testutil::WriteFileBytes(dir.File("d.jpg"), "GIF89a and the rest");
    // A TIFF whose samples a pixel count 4294967295 and whose other fields are missing.
    testutil::WriteFileBytes(dir.File("e.tif"),
        std::string("II*\0\x08\0\0\0\x01\0\x15\x01\x04\0\x01\0\0\0\xff\xff\xff\xff"
                    "\0\0\0\0",
            26));
    testutil::TRecordingFeedback feedback;
    const TJobResult result = RunJob(Sheet(dir, { "a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.tif" }),
        feedback, testutil::BuiltTools());
    EXPECT_EQ(result.Placed, 1u);
    EXPECT_EQ(result.PassedOver, 4u);
    ASSERT_EQ(feedback.Errors.size(), 4u);
    for (const char* name : { "b.jpg", "c.jpg", "d.jpg", "e.tif" }) {
        const bool found =
            std::any_of(feedback.Errors.begin(), feedback.Errors.end(), [&](const auto& Error) {
                return Error.Text == "Fehler beim Lesen von " + dir.File(name);
            });
        EXPECT_TRUE(found) << name;
    }
}

TEST_F(ImageSheetTest, KindComesFromTheBytesNotTheName)
{
    TTempDir dir;
    Picture(dir, "foto.eps", "JPG");
    Picture(dir, "scan", "JPG");
    testutil::TRecordingFeedback feedback;
    const TJobResult result =
        RunJob(Sheet(dir, { "foto.eps", "scan" }), feedback, testutil::BuiltTools());
    EXPECT_TRUE(feedback.Errors.empty());
    EXPECT_EQ(result.Placed, 2u);
    const auto pages = testutil::RenderPages(dir.File("sheet.ps"), Resolution);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_GT(InkInside(pages[0], CellOf(0)), 1000);
    EXPECT_GT(InkInside(pages[0], CellOf(1)), 1000);
}

// The command line takes the pictures by a pattern of their endings, as it takes EPS files.
TEST_F(ImageSheetTest, CommandLineTakesAPatternOfPictures)
{
    TTempDir dir;
    Picture(dir, "a.jpg", "JPG");
    Picture(dir, "b.jpg", "JPG");
    Picture(dir, "c.png", "PNG");
    const testutil::TProcessResult run =
        testutil::RunProcess(MOSAIKOR_CLI, { "-q", "-d", dir.Path(), "-o", "sheet.ps", "*.jpg" });
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    const std::string document = testutil::ReadFileBytes(dir.File("sheet.ps"));
    EXPECT_NE(document.find("(a.jpg) show"), std::string::npos);
    EXPECT_NE(document.find("(b.jpg) show"), std::string::npos);
    EXPECT_EQ(document.find("(c.png) show"), std::string::npos);
    EXPECT_TRUE(testutil::CheckWithGhostscript(dir.File("sheet.ps")).Ok);
}

// A photo of many more pixels than its cell can show at the setting: resampled and deflated,
// far smaller than its own bytes, and still drawn. Without the setting it goes in as it is.
TEST_F(ImageSheetTest, MaxDpiResamplesOnlyWhenAsked)
{
    TTempDir dir;
    QImage image(1600, 1200, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * 7) & 255, (y * 5) & 127, (x ^ y) & 127));
    }
    ASSERT_TRUE(image.save(QString::fromStdString(dir.File("foto.jpg")), "JPG", 95));
    const std::string photo = testutil::ReadFileBytes(dir.File("foto.jpg"));

    JobSettings settings = Sheet(dir, { "foto.jpg" });
    testutil::TRecordingFeedback feedback;
    RunJob(settings, feedback, testutil::BuiltTools());
    EXPECT_NE(testutil::ReadFileBytes(dir.File("sheet.ps")).find(photo), std::string::npos);

    settings.MaxDpi = 50; // a 6 cm cell: at most 119 pixels on the longer side
    RunJob(settings, feedback, testutil::BuiltTools());
    EXPECT_TRUE(feedback.Errors.empty());
    const std::string document = testutil::ReadFileBytes(dir.File("sheet.ps"));
    EXPECT_EQ(document.find(photo), std::string::npos);
    EXPECT_NE(document.find("/Width 119 /Height 89 "), std::string::npos);
    EXPECT_LT(document.size(), photo.size() / 4);
    const testutil::TGhostscriptResult check = testutil::CheckWithGhostscript(dir.File("sheet.ps"));
    ASSERT_TRUE(check.Ok) << check.Output;
    const auto pages = testutil::RenderPages(dir.File("sheet.ps"), Resolution);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_GT(InkInside(pages[0], CellOf(0)), 1000);
}

} // namespace
