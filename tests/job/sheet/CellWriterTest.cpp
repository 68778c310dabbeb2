/*
 * These tests run WriteThumbnail on small EPS files made in a temporary folder and compare the
 * bytes it sends to the sink with what a PostScript document needs. Block writes the file,
 * captures the output and requires success; Split then cuts that output into the announced byte
 * count, the opening comment line and the copied data. The central rule is that the announced
 * count equals the bytes up to the closing comment, because the reader takes exactly that many
 * from the current file. Other tests bypass Split to check the numbers in the wrapper, to run a
 * block in Ghostscript, or to check the report for a missing file.
 */
#include "job/sheet/CellWriter.h"

#include "job/targets/ByteSink.h"
#include "lib/PathTexts.h"
#include "testutil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using testing::HasSubstr;
using testing::StartsWith;
using testutil::CaptureWrites;
using testutil::TRecordingFeedback;
using testutil::TTempDir;
using testutil::WriteFileBytes;

namespace {

const TThumbnailCell Cell { 1.0, 2.0, 6.0, {} };

// The block that WriteThumbnail writes for a file named Name holding Content, at (1.0, 2.0)
// with scale 0.5 in a 6 cm cell.
std::string Block(const std::string& Content, const std::string& Name = "a.eps")
{
    TTempDir dir;
    WriteFileBytes(dir.File(Name), Content);
    TRecordingFeedback feedback;
    bool written = false;
    std::string bytes = CaptureWrites([&](TByteSink& Out) {
        written = WriteThumbnail(Out, dir.File(Name), 1.0, 2.0, 0.5, Cell, feedback);
    });
    // EXPECT is used because the ASSERT macros need a function that returns void, and this one
    // returns the bytes.
    EXPECT_TRUE(written);
    EXPECT_TRUE(feedback.Errors.empty());
    return bytes;
}

// The parts of a block: the byte count that its filters are given, and the bytes between the
// line "%%BeginDocument: ..." and the line "%%EndDocument".
struct TParts
{
    // Kept as text, so that comparing it with std::to_string also rejects padding, a sign or an
    // empty field.
    std::string Count;
    std::string BeginLine;
    std::string Data;
    std::size_t CountedBytes = 0; // from the line after "} bind exec" to "%%EndDocument"
};

// Cuts a block at its fixed wrapper texts. For a.eps holding "%!PS\n", BeginLine has 26 bytes and
// Data 5, so CountedBytes is 31 and Count has to read "31".
TParts Split(const std::string& Block)
{
    TParts parts;
    const std::string filter = "{ currentfile ";
    const std::size_t at = Block.find(filter);
    // The parts stay empty here: Count is "" while CountedBytes gives "0", so a comparison of the
    // two fails instead of passing by accident.
    if (at == std::string::npos)
        return parts;
    parts.Count =
        Block.substr(at + filter.size(), Block.find(' ', at + filter.size()) - at - filter.size());
    const std::size_t exec = Block.find("} bind exec\r\n");
    // 13 is the length of "} bind exec" with its CR LF; counting starts right behind that line
    // end.
    const std::size_t begin = exec + 13;
    const std::size_t lineEnd = Block.find("\r\n", begin) + 2;
    // Searched from the back, since the copied file may itself contain an "%%EndDocument" line.
    const std::size_t end = Block.rfind("%%EndDocument\r\n");
    parts.BeginLine = Block.substr(begin, lineEnd - begin);
    parts.Data = Block.substr(lineEnd, end - lineEnd);
    parts.CountedBytes = end - begin;
    return parts;
}

// The block of the hand-checked document of one A4 picture in the first cell of the default
// columns layout: everything between the caption's "restore" and the page's "newpage".
TEST(WriteThumbnailTest, WritesTheBlockAroundTheFile)
{
    const std::string document = testutil::ReadFileBytes(MOSAIKOR_TEST_DATA "/a4-first-cell.ps");
    const std::string captionEnd = "(a.eps) show\r\nrestore\r\n";
    const std::size_t begin = document.find(captionEnd);
    const std::size_t end = document.rfind("newpage\r\n");
    // Both markers must be found before their offsets are used to cut out the expected text.
    ASSERT_NE(begin, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    const std::string expected =
        document.substr(begin + captionEnd.size(), end - begin - captionEnd.size());

    TTempDir dir;
    WriteFileBytes(dir.File("a.eps"),
        "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 595 842\n0 0 moveto 10 10 lineto stroke\n");
    TRecordingFeedback feedback;
    const std::string block = CaptureWrites([&](TByteSink& Out) {
        // The scale fits the page height into the cell: 842 points / 28.35 is about 29.7 cm, and
        // 6.0 / 29.7 is about 0.2020.
        EXPECT_TRUE(WriteThumbnail(Out, dir.File("a.eps"), 0.5, 23.1, 6.0 / (842 / 28.35),
            { 0.5, 23.1, 6.0, {} }, feedback));
    });
    EXPECT_TRUE(feedback.Errors.empty());
    EXPECT_EQ(block, expected);
    EXPECT_THAT(block, StartsWith("save\r\nuserdict /MosaikorEPS "));
    EXPECT_THAT(block, HasSubstr("%%BeginDocument: (a.eps)\r\n%!PS-Adobe-3.0 EPSF-3.0\n"));
}

TEST(WriteThumbnailTest, CopiesEveryByteAndCountsItExactly)
{
    std::string allBytes;
    // The counter is an int because an unsigned char would wrap to 0 before reaching 256 and the
    // loop would not end.
    for (int b = 0; b < 256; ++b)
        allBytes.push_back(static_cast<char>(b));
    struct TCase
    {
        const char* What;
        std::string Content;
        std::string Data; // what lies between the two comment lines
    };
    // Two steps explain the expected data: the run of Ctrl-D at the very end is dropped, then CR
    // LF is added unless what remains ends in CR or LF. So "%%EOF\x04" becomes "%%EOF\r\n", and a
    // file with nothing left becomes a lone CR LF.
    const TCase cases[] = {
        { "line ends of all kinds, blank lines, comments",
            "%!PS\n\n%%Title: x\r\n\r\n%!nested\rshowpage\n%%EOF\n",
            "%!PS\n\n%%Title: x\r\n\r\n%!nested\rshowpage\n%%EOF\n" },
        { "every byte value", "%!PS\n" + allBytes + allBytes + "\n",
            "%!PS\n" + allBytes + allBytes + "\n" },
        { "no line end at the end: CR LF is added", "%!PS\nshowpage", "%!PS\nshowpage\r\n" },
        { "a CR ends the file", "%!PS\rshowpage\r", "%!PS\rshowpage\r" },
        { "the Ctrl-D run at the very end is left out", "%!PS\n\x04x\n\x04\x04\x04",
            "%!PS\n\x04x\n" },
        { "Ctrl-D before a line end stays", "%!PS\n\x04\r\n", "%!PS\n\x04\r\n" },
        { "without its Ctrl-D the file ends without line end", "%!PS\n%%EOF\x04",
            "%!PS\n%%EOF\r\n" },
        { "a file of Ctrl-D only", "\x04\x04", "\r\n" },
        { "an empty file", "", "\r\n" },
    };
    for (const TCase& test : cases) {
        const TParts parts = Split(Block(test.Content));
        EXPECT_EQ(parts.BeginLine, "%%BeginDocument: (a.eps)\r\n") << test.What;
        EXPECT_EQ(parts.Data, test.Data) << test.What;
        EXPECT_EQ(parts.Count, std::to_string(parts.CountedBytes)) << test.What;
    }
}

TEST(WriteThumbnailTest, LongCtrlDRunAndLargeFileAreCountedExactly)
{
    std::string data = "%!PS\n";
    // The last number appended is 465261, which is not a multiple of 7, so the data ends in a
    // space and the copy must gain a CR LF. Changing the size or the divisor can make it end in
    // CR, and the expectation below would then be wrong.
    for (int i = 0; data.size() < 3 * 1024 * 1024; ++i)
        data += std::to_string(i) + (i % 7 == 0 ? "\r" : " ");
    const TParts parts = Split(Block(data + std::string(10000, '\x04')));
    EXPECT_EQ(parts.Data, data + "\r\n");
    EXPECT_EQ(parts.Count, std::to_string(parts.CountedBytes));
}

TEST(WriteThumbnailTest, NameInTheCommentIsAStringLikeTheCaption)
{
    EXPECT_EQ(Split(Block("%!PS\n", "plan (neu).eps")).BeginLine,
        "%%BeginDocument: (plan \\(neu\\).eps)\r\n");
    // The UTF-8 name arrives as Latin-1, C3 B6 becoming F6 and C3 9F becoming DF, and its
    // backslash is doubled. The literals are split before "e" because it would otherwise be read
    // as a further hex digit of the escape.
    EXPECT_EQ(Split(Block("%!PS\n",
                        "Gr\xC3\xB6\xC3\x9F"
                        "e\\1.eps"))
                  .BeginLine,
        "%%BeginDocument: (Gr\xF6\xDF"
        "e\\\\1.eps)\r\n");
}

// A DOS-binary EPS file: the 30-byte header, a preview, the PostScript, another preview.
std::string DosBinary(
    const std::string& Before, const std::string& PostScript, const std::string& After)
{
    // Four bytes, lowest first: 36 gives 24 00 00 00 in hex.
    auto number = [](std::size_t Value) {
        std::string bytes;
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<char>((Value >> (8 * i)) & 0xFF));
        return bytes;
    };
    // Position and length pairs follow the magic bytes: PostScript, an absent metafile, then the
    // TIFF preview at 30. With the two checksum bytes that makes 4 + 24 + 2 = 30. After is named
    // in no field, so only the PostScript length keeps it out of the copy.
    return "\xC5\xD0\xD3\xC6" + number(30 + Before.size()) + number(PostScript.size()) + number(0)
        + number(0) + number(30) + number(Before.size()) + "\xFF\xFF" + Before + PostScript + After;
}

TEST(WriteThumbnailTest, DosBinaryFileGivesItsPostScriptSectionOnly)
{
    const std::string postScript = "%!PS-Adobe-3.0 EPSF-3.0\r\n%%BoundingBox: 0 0 9 9\r\nshowpage";
    // The explicit length 6 keeps the NUL inside the preview. The trailing bytes end in Ctrl-D, so
    // trimming and the added line end must go by the end of the section, not of the file.
    const TParts parts =
        Split(Block(DosBinary(std::string("II*\0\x04\x04", 6), postScript, "\x01\x02\x04")));
    EXPECT_EQ(parts.Data, postScript + "\r\n");
    EXPECT_EQ(parts.Count, std::to_string(parts.CountedBytes));
}

TEST(WriteThumbnailTest, NumbersOfTheBlockAreWrittenWithoutLocale)
{
    TTempDir dir;
    WriteFileBytes(dir.File("a.eps"), "%!PS\n");
    TRecordingFeedback feedback;
    // -0.25 is exactly representable and is expected as -0.3, so a tie rounds away from zero;
    // printf with its usual rounding to even would give -0.2.
    TThumbnailCell cell { 14.5, -0.25, 12.8, {} };
    cell.Font.PSFontTyp = 2;
    cell.Font.PSStyle = 3;
    cell.Font.PSSize = 8;
    const std::string bytes = CaptureWrites([&](TByteSink& Out) {
        WriteThumbnail(Out, dir.File("a.eps"), -0.44, 1.2, 0.202019, cell, feedback);
    });
    const auto lines = testutil::SplitCrLf(bytes);
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(lines[6], "14.5 cm -0.3 cm 12.8 cm 12.8 cm rectclip");
    EXPECT_EQ(lines[7], "-0.4 cm 1.2 cm translate");
    EXPECT_EQ(lines[8], "0.2020 0.2020 scale");
    // The caption font is the one whose global definition is recorded and brought back.
    EXPECT_EQ(lines[11],
        "MosaikorEPS /Font GlobalFontDirectory /Courier-BoldOblique known { GlobalFontDirectory "
        "/Courier-BoldOblique get } { null } ifelse put");
    EXPECT_EQ(lines[lines.size() - 2],
        "{ gsave mark { 0.5 setlinewidth newpath 14.5 cm -0.3 cm moveto 12.8 cm 0 rlineto 0 12.8 "
        "cm rlineto 12.8 cm neg 0 rlineto closepath stroke");
    // The inner stopped catches an error while the mark is drawn, and cleartomark then removes its
    // result together with any leftover operands down to the mark.
    EXPECT_EQ(lines.back(),
        "/Courier-BoldOblique findfont 8 scalefont setfont 15.1 cm 6.2 cm moveto "
        "(PostScript-Fehler) show } stopped cleartomark grestore } bind if");
}

TEST(WriteThumbnailTest, TheErrorMarkCannotFailWhateverStateItMeets)
{
    SKIP_WITHOUT_GHOSTSCRIPT();
    // A file with an error, in a document where the mark's font cannot be found and its text
    // cannot be shown (as a broken font state a file leaves behind would have it): the mark is
    // drawn as far as it goes, and the document goes on to its next page.
    const std::string block = Block("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 100\n"
                                    "noSuchOperator\n");
    // Each definition goes into psdict, which is searched before systemdict. As bind replaces only
    // names that stand for operators, the mark still looks these up by name and meets the failing
    // procedure.
    for (const char* broken : { "/show { noSuchShow } def", "/findfont { noSuchFont } def",
             "/setfont { pop noSuchFont } def" }) {
        TTempDir dir;
        // The block relies on the surrounding document for cm, so this small one has to define it.
        WriteFileBytes(dir.File("doc.ps"),
            "%!PS\n/psdict 20 dict def psdict begin /cm { 28.35 mul } def " + std::string(broken)
                + "\n" + block + "end showpage\n");
        const testutil::TGhostscriptResult check =
            testutil::CheckWithGhostscript(dir.File("doc.ps"));
        EXPECT_TRUE(check.Ok) << broken << "\n" << check.Output;
        EXPECT_EQ(check.Pages, 1) << broken;
    }
}

TEST(WriteThumbnailTest, MissingFileIsReportedAndNothingIsWritten)
{
    TTempDir dir;
    struct TCase
    {
        std::string Path;
        std::string Shown;
    };
    const std::string shortPath = "/daten/abcdefghijklmnopqrstuvwxyz/x.eps"; // 39 characters
    const std::string longPath = "/daten/eps/sammlung/archiv/unterordner/missing.eps";
    // The 39-character path is shown whole, while the 50-character one is expected in its
    // shortened form.
    const TCase cases[] = {
        { shortPath, shortPath },
        { longPath, ShortenPath(longPath, 40) },
        { dir.File("missing.eps"), ShortenPath(dir.File("missing.eps"), 40) },
    };
    for (const TCase& test : cases) {
        TRecordingFeedback feedback;
        // Starts as true so that the check below proves the call returned false.
        bool written = true;
        const std::string bytes = CaptureWrites([&](TByteSink& Out) {
            written = WriteThumbnail(Out, test.Path, 1, 2, 0.5, Cell, feedback);
        });
        EXPECT_FALSE(written);
        EXPECT_EQ(bytes, "");
        ASSERT_EQ(feedback.Errors.size(), 1u);
        EXPECT_EQ(feedback.Errors[0].Title, "Mosaikor");
        EXPECT_EQ(feedback.Errors[0].Text, "EPS-Datei: \n" + test.Shown + "\n nicht gefunden!");
    }
    EXPECT_EQ(shortPath.size(), 39u);
    // Guards the table: if shortening left this path unchanged, the second case would test nothing
    // beyond the first.
    EXPECT_NE(ShortenPath(longPath, 40), longPath);
}

} // namespace
