/*
 * Checks the PostScript block that WriteThumbnail puts into a stream for one file: a head with
 * position and scale, the file's filtered lines, and a closing restore. Block saves given content
 * as a temporary file and captures what the call writes, so that the copying tests can compare
 * whole strings. The other tests capture the stream themselves, as they need another origin, a
 * missing path or a surrounding document. The last one has Ghostscript render the block.
 */
#include "job/Thumbnail.h"

#include "lib/ExtStreams.h"
#include "lib/PathTexts.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <string>

using testutil::CaptureWrites;
using testutil::TRecordingFeedback;
using testutil::TTempDir;
using testutil::WriteFileBytes;

namespace {

// The numbers belong to the arguments Block passes: the origin with one decimal, the scale with
// four. The empty showpage keeps a copied file from ending the sheet's page, and save lets the
// closing restore undo these definitions.
const std::string BlockHead =
    "save\r\n"
    "/copypage {} bind def /showpage {} bind def /erasepage {} bind def\r\n"
    "1.0 cm 2.0 cm translate\r\n"
    "0.5000 0.5000 scale\r\n";

// The block that WriteThumbnail writes for a file of Content at (1.0, 2.0) with scale 0.5.
std::string Block(const std::string& Content)
{
    TTempDir dir;
    WriteFileBytes(dir.File("a.eps"), Content);
    TRecordingFeedback feedback;
    bool written = false;
    std::string bytes = CaptureWrites([&](TWriteFileStream& Out) {
        written = WriteThumbnail(Out, dir.File("a.eps"), 1.0, 2.0, 0.5, feedback);
    });
    // EXPECT and not ASSERT, because ASSERT returns without a value and Block has to return a
    // string.
    EXPECT_TRUE(written);
    EXPECT_TRUE(feedback.Errors.empty());
    return bytes;
}

TEST(WriteThumbnailTest, CopiesTheFileInsideTheBlock)
{
    EXPECT_EQ(Block("%!PS-Adobe-3.0 EPSF-3.0\r\n%%BoundingBox: 0 0 100 100\r\n"
                    "0 0 moveto 100 100 lineto stroke\r\n"),
        BlockHead
            + "% %!PS-Adobe-3.0 EPSF-3.0\r\n"
              "% %%BoundingBox: 0 0 100 100\r\n"
              "0 0 moveto 100 100 lineto stroke\r\n"
              "restore\r\n");
}

TEST(WriteThumbnailTest, AppliesTheLineRules)
{
    struct TCase
    {
        const char* What;
        std::string Content;
        std::string Copy; // between the block head and "restore"
    };
    // Control bytes are dropped before the start of the line is judged: "%\x01%Page" becomes
    // "%%Page" and so gets its "% ". The string with a NUL is built with its length, 5, as the
    // literal would otherwise end at "x\fy".
    const TCase cases[] = {
        { "showpage stays, %%EOF is commented", "showpage\n%%EOF\n", "showpage\r\n% %%EOF\r\n" },
        { "blank lines go, LF becomes CR LF", "a\n\n\nb\n\r\n\r\nc", "a\r\nb\r\nc\r\n" },
        { "CR alone ends a line", "a\rb\r\rc\r", "a\r\nb\r\nc\r\n" },
        { "form feed and NUL end a line", std::string("x\fy\0z", 5), "x\r\ny\r\nz\r\n" },
        { "single percent stays", "%ADO_DSC_Encoding: MacOS Roman\n",
            "%ADO_DSC_Encoding: MacOS Roman\r\n" },
        { "percent and blank stays", "% %%x\n", "% %%x\r\n" },
        { "only %% and %! at the start", " %%x\n%a%%\nx%!\n%\n", " %%x\r\n%a%%\r\nx%!\r\n%\r\n" },
        { "control bytes go, the tab stays", "a\x01\x02\x1b\tb\x7f\n", "a\tb\x7f\r\n" },
        { "a line of control bytes is empty", "a\n\x01\x02\nb\n", "a\r\nb\r\n" },
        { "dropped bytes do not hide the %%", "%\x01%Page\n\x02%!x\n", "% %%Page\r\n% %!x\r\n" },
        { "bytes 128 to 255 unchanged", "(\x80\xA0\xE4\xFF) show\n",
            "(\x80\xA0\xE4\xFF) show\r\n" },
        { "empty file", "", "" },
    };
    for (const TCase& test : cases)
        EXPECT_EQ(Block(test.Content), BlockHead + test.Copy + "restore\r\n") << test.What;
}

TEST(WriteThumbnailTest, LongLinesAreCopiedWhole)
{
    // Lines far longer than the buffers, across their boundaries, keep every byte.
    std::string data(5 * 1024 * 1024 + 17, 'q');
    // The scattered letters make a lost or swapped stretch visible, which a run of equal bytes
    // would hide. The step of 4099 is no power of two, so the marks drift against such buffer
    // sizes; the first three are a, r and i.
    for (std::size_t i = 0; i < data.size(); i += 4099)
        data[i] = static_cast<char>('a' + i % 26);
    const std::string content = "%%" + data + "\n" + data + "\r\n%!\n";
    EXPECT_EQ(
        Block(content), BlockHead + "% %%" + data + "\r\n" + data + "\r\n% %!\r\n" + "restore\r\n");
}

TEST(WriteThumbnailTest, NegativeOriginAndScaleAreWrittenWithTheirSign)
{
    TTempDir dir;
    WriteFileBytes(dir.File("a.eps"), "%!PS\n");
    TRecordingFeedback feedback;
    const std::string bytes = CaptureWrites([&](TWriteFileStream& Out) {
        WriteThumbnail(Out, dir.File("a.eps"), -0.44, 1.2, 0.202019, feedback);
    });
    const auto lines = testutil::SplitCrLf(bytes);
    ASSERT_GE(lines.size(), 4u);
    // One decimal turns -0.44 into -0.4; four decimals turn 0.202019 into 0.2020, with the last
    // zero kept.
    EXPECT_EQ(lines[2], "-0.4 cm 1.2 cm translate");
    EXPECT_EQ(lines[3], "0.2020 0.2020 scale");
}

TEST(WriteThumbnailTest, MissingFileIsReportedAndNothingIsWritten)
{
    TTempDir dir;
    struct TCase
    {
        std::string Path;
        std::string Shown;
    };
    const std::string shortPath = "/tmp/abcdefghijklmnopqrstuvwxyz/x.eps"; // 36 characters
    const std::string longPath = "/tmp/eps/sammlung/archiv/unterordner/missing.eps";
    const TCase cases[] = {
        { shortPath, shortPath },
        { longPath, ShortenPath(longPath, 40) },
        { dir.File("missing.eps"), ShortenPath(dir.File("missing.eps"), 40) },
    };
    for (const TCase& test : cases) {
        TRecordingFeedback feedback;
        // Starts as true, so that only the call itself can make it false.
        bool written = true;
        const std::string bytes = CaptureWrites([&](TWriteFileStream& Out) {
            written = WriteThumbnail(Out, test.Path, 1, 2, 0.5, feedback);
        });
        EXPECT_FALSE(written);
        EXPECT_EQ(bytes, "");
        ASSERT_EQ(feedback.Errors.size(), 1u);
        EXPECT_EQ(feedback.Errors[0].Title, "Mosaikor");
        EXPECT_EQ(feedback.Errors[0].Text, "EPS-Datei: \n" + test.Shown + "\n nicht gefunden!");
    }
    // Makes sure the long case really tests shortening: its 48 characters exceed the limit of 40.
    EXPECT_NE(ShortenPath(longPath, 40), longPath);
}

TEST(WriteThumbnailGhostscriptTest, BlockRendersWithoutErrors)
{
    if (!testutil::HaveGhostscript())
        GTEST_SKIP() << "Ghostscript (gs) is not installed";
    TTempDir dir;
    WriteFileBytes(dir.File("a.eps"),
        "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 100\n%%EndComments\n"
        "0 0 moveto 100 100 lineto 10 setlinewidth stroke\nshowpage\n%%EOF\n");
    TRecordingFeedback feedback;
    const std::string block = CaptureWrites([&](TWriteFileStream& Out) {
        WriteThumbnail(Out, dir.File("a.eps"), 1.0, 2.0, 0.5, feedback);
    });
    // The document has to define cm, which the block's translate uses. Its own showpage comes
    // after the block's restore and so works again, while the one in the file does nothing:
    // exactly one page results.
    WriteFileBytes(dir.File("doc.ps"),
        "%!PS-Adobe\r\n/psdict 120 dict def psdict begin\r\n/cm {28.35 mul} def\r\n" + block
            + "showpage\r\nend\r\n");
    std::string output;
    const auto pages = testutil::RenderPages(dir.File("doc.ps"), 72, &output);
    ASSERT_EQ(pages.size(), 1u) << output;
    EXPECT_EQ(output.find("Error"), std::string::npos) << output;
    // The line runs from (1 cm, 2 cm) to 50 points further up and right, and nowhere else.
    EXPECT_GT(pages[0].InkIn(28.35, 56.7, 28.35 + 50, 56.7 + 50, 72), 20);
    // The line ends near (78, 107) points and is 5 points wide after scaling, so this area has to
    // stay blank.
    EXPECT_EQ(pages[0].InkIn(100, 120, 595, 842, 72), 0);
}

} // namespace
