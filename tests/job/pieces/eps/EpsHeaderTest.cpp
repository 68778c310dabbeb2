#include "job/pieces/eps/EpsHeader.h"

#include "job/pieces/SourceFile.h"
#include "lib/Errors.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

using testutil::TTempDir;
using testutil::WriteFileBytes;

namespace {

const TFPoint A4 { 21.0, 29.6 };

struct TBox
{
    double Llx, Lly, Urx, Ury; // points
};

// The lines "%%" + Text from line From to line To, each ending with LF.
std::string CommentLines(int From, int To)
{
    std::string text;
    for (int n = From; n <= To; ++n)
        text += "%%Line" + std::to_string(n) + "\n";
    return text;
}

struct THeaderCase
{
    const char* Name;
    std::string Content;
    bool Placed;
    std::optional<TBox> Box; // none: the paper
};

class ReadBoundingBoxTest : public testing::TestWithParam<THeaderCase>
{
};

TEST_P(ReadBoundingBoxTest, GivesTheFirstBoxOfTheFirstHundredLines)
{
    const THeaderCase& test = GetParam();
    TTempDir dir;
    const std::string path = dir.File("a.eps");
    WriteFileBytes(path, test.Content);

    TFPoint origin { -99, -99 };
    TFPoint extent { -99, -99 };
    ASSERT_EQ(ReadBoundingBox(path, A4, origin, extent), test.Placed);
    if (!test.Placed)
        return;
    if (test.Box) {
        EXPECT_DOUBLE_EQ(origin.X, test.Box->Llx / 28.35);
        EXPECT_DOUBLE_EQ(origin.Y, test.Box->Lly / 28.35);
        EXPECT_DOUBLE_EQ(extent.X, (test.Box->Urx - test.Box->Llx) / 28.35);
        EXPECT_DOUBLE_EQ(extent.Y, (test.Box->Ury - test.Box->Lly) / 28.35);
    } else {
        EXPECT_EQ(origin.X, 0.0);
        EXPECT_EQ(origin.Y, 0.0);
        EXPECT_EQ(extent.X, A4.X);
        EXPECT_EQ(extent.Y, A4.Y);
    }
}

const std::string Head = "%!PS-Adobe-3.0 EPSF-3.0\n";
const std::string Atend = Head + "%%BoundingBox: (atend)\n";

// A DOS-binary EPS file: the 30-byte header, Before, the PostScript section, After. Length
// overrides the section's length in the header.
std::string DosBinary(const std::string& PostScript, const std::string& Before = "TIFF",
    const std::string& After = "", std::optional<std::uint32_t> Length = std::nullopt)
{
    auto number = [](std::uint32_t Value) {
        std::string bytes;
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<char>((Value >> (8 * i)) & 0xFF));
        return bytes;
    };
    const auto offset = static_cast<std::uint32_t>(30 + Before.size());
    const auto length = Length.value_or(static_cast<std::uint32_t>(PostScript.size()));
    return "\xC5\xD0\xD3\xC6" + number(offset) + number(length) + number(0) + number(0) + number(30)
        + number(static_cast<std::uint32_t>(Before.size())) + "\xFF\xFF" + Before + PostScript
        + After;
}

// A comment line of Head that makes the file's first End bytes, the last of them its LF: what
// follows begins at End. Files whose lines cross the end of the first block of the scan.
constexpr auto FirstBlock = static_cast<std::size_t>(TSourceFile::BlockSize);

std::string HeadTo(std::size_t End)
{
    return Head + "%" + std::string(End - Head.size() - 2, 'x') + "\n";
}

// Filler lines of Count bytes in all, none of them a comment.
std::string Filler(std::size_t Count)
{
    std::string text;
    while (text.size() + 80 < Count)
        text += std::string(79, 'x') + "\n";
    return text + std::string(Count - text.size() - 1, 'y') + "\n";
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadBoundingBoxTest,
    testing::Values(THeaderCase { "EmptyFile", "", false, {} },
        THeaderCase { "NoPostScript", "Hello\n%%BoundingBox: 0 0 1 1\n", false, {} },
        THeaderCase { "ByteOrderMark", "\xEF\xBB\xBF%!PS\n%%BoundingBox: 0 0 9 9\n", false, {} },
        THeaderCase { "Ctrl-D before the header", "\x04%!PS\n%%BoundingBox: 0 0 9 9\n", false, {} },
        THeaderCase {
            "A4Box", Head + "%%BoundingBox: 0 0 595 842\n", true, TBox { 0, 0, 595, 842 } },
        THeaderCase { "TwoBlanks", Head + "%%BoundingBox:  10 20 110 220\n", true,
            TBox { 10, 20, 110, 220 } },
        THeaderCase {
            "CrLf", "%!PS\r\n%%Title: x\r\n%%BoundingBox: 1 2 3 4\r\n", true, TBox { 1, 2, 3, 4 } },
        THeaderCase { "OnLine100", Head + CommentLines(2, 99) + "%%BoundingBox: 5 6 7 8\n", true,
            TBox { 5, 6, 7, 8 } },
        THeaderCase { "OnLine101", Head + CommentLines(2, 100) + "%%BoundingBox: 5 6 7 8\n", true,
            std::nullopt },
        THeaderCase { "NoComment", "%!\n0 0 moveto\n", true, std::nullopt },
        THeaderCase { "OnlyTheFirstCounts",
            Head + "%%BoundingBox: 1 1 2 2\n%%BoundingBox: 0 0 9 9\n", true, TBox { 1, 1, 2, 2 } },
        // "(atend)": the last comment of the file that gives a box, however far down.
        THeaderCase { "AtendFromTheTrailer",
            Atend + "0 0 moveto\n%%Trailer\n%%BoundingBox: 0 0 50 60\n%%EOF\n", true,
            TBox { 0, 0, 50, 60 } },
        THeaderCase { "AtendTakesTheLastComment",
            Atend + "%%BoundingBox: 1 1 2 2\n" + Filler(300000) + "%%BoundingBox: 3 4 5 6\n", true,
            TBox { 3, 4, 5, 6 } },
        THeaderCase { "AtendPassesOverLaterAtends",
            Atend + "%%BoundingBox: 1 2 30 40\n%%BoundingBox:(atend)\r\n", true,
            TBox { 1, 2, 30, 40 } },
        THeaderCase { "AtendWithoutBlankOrWithBlanksAfter",
            Head + "%%BoundingBox:(atend)  \n%%BoundingBox: 9 9 19 29", true,
            TBox { 9, 9, 19, 29 } },
        THeaderCase { "AtendWithoutABoxGivesThePaper", Atend + "0 0 moveto\n%%Trailer\n%%EOF\n",
            true, std::nullopt },
        THeaderCase { "AtendIgnoresCommentsInsideLines",
            Atend + "(%%BoundingBox: 1 2 3 4) pop\n x%%BoundingBox: 1 2 3 4\n", true,
            std::nullopt },
        THeaderCase { "AtendCommentAcrossTheLastBlock",
            Atend + Filler(100000) + "%%BoundingBox: 7 7 8 8\n" + Filler(65541 - 23), true,
            TBox { 7, 7, 8, 8 } },
        THeaderCase { "AtendLineStartInTheBlockBefore",
            Atend + Filler(100000) + "%%BoundingBox: 6 6 8 8\n" + Filler(65536 - 23), true,
            TBox { 6, 6, 8, 8 } },
        THeaderCase { "AtendTrailerWithDecimals", Atend + "%%BoundingBox: 1.5 2 3 4\n", true,
            TBox { 1.5, 2, 3, 4 } },
        // DOS-binary EPS: only the PostScript section counts.
        THeaderCase { "DosBinary", DosBinary(Head + "%%BoundingBox: 10 20 30 40\n"), true,
            TBox { 10, 20, 30, 40 } },
        THeaderCase { "DosBinaryAtendInsideTheSection",
            DosBinary(Atend + "%%BoundingBox: 1 2 3 4\n", "TIFF", "\n%%BoundingBox: 5 5 9 9\n"),
            true, TBox { 1, 2, 3, 4 } },
        THeaderCase { "DosBinaryBoxBeyondTheSectionIsNotSeen",
            DosBinary(Head + "0 0 moveto\n", "", "%%BoundingBox: 5 5 9 9\n"), true, std::nullopt },
        THeaderCase { "DosBinarySectionLongerThanTheFile",
            DosBinary(Head + "%%BoundingBox: 1 1 3 3\n", "", "", 100000), true,
            TBox { 1, 1, 3, 3 } },
        THeaderCase { "DosBinarySectionBeyondTheFile", DosBinary("", "", "", 10), false, {} },
        THeaderCase { "DosBinaryWithoutPostScript", DosBinary("GIF89a\n%%BoundingBox: 0 0 1 1\n"),
            false, {} },
        THeaderCase { "DosBinaryMarkInAShortFile", "\xC5\xD0\xD3\xC6%!", false, {} },
        // Decimals are read as they stand, as several producers write their boxes.
        THeaderCase { "Decimals", Head + "%%BoundingBox: 0.5 0.5 100.5 200.5\n", true,
            TBox { 0.5, 0.5, 100.5, 200.5 } },
        THeaderCase { "DecimalsOfAProducer",
            Head + "%%BoundingBox: 27.469999 27.469999 172.520004 172.520004\n", true,
            TBox { 27.469999, 27.469999, 172.520004, 172.520004 } },
        THeaderCase { "Tabs", Head + "%%BoundingBox:\t0\t0\t9\t9\n", true, TBox { 0, 0, 9, 9 } },
        THeaderCase { "TabsAndBlanksMixed", Head + "%%BoundingBox: \t-1.5\t 2 .5 3.\n", true,
            TBox { -1.5, 2, 0.5, 3 } },
        // What still is no number falls back to its default.
        THeaderCase { "DecimalCommasGiveTheDefaults", Head + "%%BoundingBox: 0,5 0,5 10 20\n", true,
            TBox { 0, 0, 10, 20 } },
        THeaderCase { "ExponentsGiveTheDefaults", Head + "%%BoundingBox: 1e2 0 1E2 100\n", true,
            TBox { 0, 0, 1, 100 } },
        THeaderCase {
            "Negative", Head + "%%BoundingBox: -10 -20 90 80\n", true, TBox { -10, -20, 90, 80 } },
        THeaderCase {
            "ThreeNumbers", Head + "%%BoundingBox: 10 20 30\n", true, TBox { 10, 20, 30, 1 } },
        THeaderCase { "SmallLetters", Head + "%%boundingbox: 0 0 10 10\n", true, std::nullopt },
        THeaderCase {
            "BlankBeforeComment", Head + " %%BoundingBox: 0 0 10 10\n", true, std::nullopt },
        // CR alone ends no line: the whole file is line 1.
        THeaderCase { "CrOnly", "%!PS\r%%BoundingBox: 0 0 10 10\r", true, std::nullopt },
        // A CR inside a line is left out of it.
        THeaderCase {
            "CrInsideTheComment", Head + "%%Bounding\rBox: 1 2 3 4\n", true, TBox { 1, 2, 3, 4 } },
        // The end of the data is no failure: the lines after it are empty.
        THeaderCase { "NoLineEnd", "%!PS\n%%BoundingBox: 3 4 5 6", true, TBox { 3, 4, 5, 6 } },
        // A long line before the comment is read past, whatever its length.
        THeaderCase { "LongLineBefore",
            Head + "%" + std::string(3 * 1024 * 1024, 'x') + "\n%%BoundingBox: 7 8 9 10\n", true,
            TBox { 7, 8, 9, 10 } },
        // Where the first block of the scan ends, no line is split wrongly: a CR LF pair across
        // it, a comment across it, a comment that begins the second block.
        THeaderCase { "CrLfAcrossTheFirstBlock",
            HeadTo(FirstBlock).replace(FirstBlock - 1, 1, "\r\n") + "%%BoundingBox: 1 2 3 4\r\n",
            true, TBox { 1, 2, 3, 4 } },
        THeaderCase { "CommentAcrossTheFirstBlock",
            HeadTo(FirstBlock - 5) + "%%BoundingBox: 2 3 4 5\n", true, TBox { 2, 3, 4, 5 } },
        THeaderCase { "CommentBeginsTheSecondBlock",
            HeadTo(FirstBlock) + "%%BoundingBox: 3 4 5 6\n", true, TBox { 3, 4, 5, 6 } },
        THeaderCase { "BoxNumbersAcrossTheFirstBlock",
            HeadTo(FirstBlock - 17) + "%%BoundingBox: 10 20 30 40\n", true,
            TBox { 10, 20, 30, 40 } }),
    [](const testing::TestParamInfo<THeaderCase>& caseInfo) {
        std::string name;
        for (const char c : std::string(caseInfo.param.Name)) {
            if (std::isalnum(static_cast<unsigned char>(c)))
                name += c;
        }
        return name;
    });

TEST(ReadBoundingBoxFileTest, MissingFileAndDanglingLinkAreNotPlaced)
{
    TTempDir dir;
    TFPoint origin, extent;
    EXPECT_FALSE(ReadBoundingBox(dir.File("missing.eps"), A4, origin, extent));
    std::filesystem::create_symlink(dir.File("missing.eps"), dir.File("dangling.eps"));
    EXPECT_FALSE(ReadBoundingBox(dir.File("dangling.eps"), A4, origin, extent));
}

TEST(ReadBoundingBoxFileTest, LinkCountsAsItsTarget)
{
    TTempDir dir;
    WriteFileBytes(dir.File("real.eps"), "%!PS\n%%BoundingBox: 0 0 100 50\n");
    std::filesystem::create_symlink(dir.File("real.eps"), dir.File("link.eps"));
    TFPoint origin, extent;
    ASSERT_TRUE(ReadBoundingBox(dir.File("link.eps"), A4, origin, extent));
    EXPECT_DOUBLE_EQ(extent.X, 100 / 28.35);
    EXPECT_DOUBLE_EQ(extent.Y, 50 / 28.35);
}

TEST(ReadBoundingBoxFileTest, ExistingFileThatCannotBeReadThrows)
{
    // A directory exists but is no file to read: the failure goes to the caller.
    TTempDir dir;
    std::filesystem::create_directory(dir.File("x.eps"));
    TFPoint origin, extent;
    EXPECT_THROW(ReadBoundingBox(dir.File("x.eps"), A4, origin, extent), EMosaikorError);
}

struct TNumberCase
{
    std::string Text;
    double Default;
    double Expected;
    std::string Rest;
};

TEST(NextBoxNumberTest, CutsOneTokenAndConvertsItOrGivesTheDefault)
{
    const TNumberCase cases[] = {
        { "0 0 595 842", 7, 0, "0 595 842" },
        { "  10 20", 7, 10, "20" },
        { "10  20", 7, 10, " 20" }, // only the one blank behind the token goes
        { "", 7, 7, "" },
        { "   ", 7, 7, "" },
        { "(atend)", 1, 1, "" },
        { "-10 x", 0, -10, "x" },
        { "+5", 0, 5, "" },
        { "+-5", 3, 3, "" },
        { "-", 3, 3, "" },
        { "2147483647", 0, 2147483647, "" },
        { "-2147483648", 0, -2147483647 - 1, "" },
        { "2147483648", 4, 4, "" },
        { "2147483647.5", 4, 4, "" },
        { "-2147483648.5", 4, 4, "" },
        { "0.5 1", 4, 0.5, "1" },
        { "27.469999 1", 4, 27.469999, "1" },
        { "-.5", 4, -0.5, "" },
        { "+3.", 4, 3, "" },
        { ".", 4, 4, "" },
        { "-.", 4, 4, "" },
        { "1.2.3", 4, 4, "" },
        { "1e5", 4, 4, "" },
        { "inf", 4, 4, "" },
        { "nan", 4, 4, "" },
        { "1,5", 4, 4, "" },
        { "12abc", 4, 4, "" },
        { "\t1 2", 4, 1, "2" },
        { "1\t2", 4, 1, "2" },
        { "1\t\t2", 4, 1, "\t2" }, // only the one separator behind the token goes
        { "0x10", 4, 4, "" },
        { "$10", 4, 4, "" },
        { "007", 0, 7, "" },
    };
    for (const TNumberCase& test : cases) {
        std::string text = test.Text;
        EXPECT_EQ(NextBoxNumber(text, test.Default), test.Expected) << '"' << test.Text << '"';
        EXPECT_EQ(text, test.Rest) << '"' << test.Text << '"';
    }
    // "-0" is the zero of "0": a box of whole numbers is exactly the box it always was.
    std::string zero = "-0";
    EXPECT_FALSE(std::signbit(NextBoxNumber(zero, 5)));
}

} // namespace
