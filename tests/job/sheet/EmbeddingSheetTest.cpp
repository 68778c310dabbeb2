// Sheets made by RunJob from EPS files that break the plain copy rules, each standing between
// good ones, rendered by Ghostscript: no PostScript error reaches the document, every good cell
// keeps its picture, and the cell of a file with an error of its own carries the error mark.

#include "job/sheet/RunJob.h"

#include "job/sheet/NineCellSheet.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

using testutil::TTempDir;

namespace {

using namespace ninecell;

std::string Hex(const std::string& Bytes)
{
    static const char* digits = "0123456789ABCDEF";
    std::string hex;
    for (const char c : Bytes) {
        hex.push_back(digits[static_cast<unsigned char>(c) >> 4]);
        hex.push_back(digits[static_cast<unsigned char>(c) & 15]);
    }
    return hex;
}

// An EPS file with byte-counted binary data: a string read with readstring and an image read
// from currentfile. The data holds NUL, CR, LF, Ctrl-D, every byte from 128 up, and lines that
// begin with "%%" and "%!". It checks the string it read against the bytes it should be and
// calls an undefined name when they differ, so a corrupted copy shows as an error mark.
std::string BinaryDataEps()
{
    std::string data = std::string("\0\r\n\x04", 4) + "\r\n%%EOF\r\n%!PS\n%%BeginBinary: 9\n";
    for (int b = 128; b < 256; ++b)
        data.push_back(static_cast<char>(b));
    data += std::string("\r\x04\x04\0\n", 5);
    std::string image(64, '\0');
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<char>(i * 4);
    image[5] = '\r';
    image[6] = '\n';
    image[7] = '\x04';
    return "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 100\n%%EndComments\n"
           "/expected <"
        + Hex(data) + "> def\n/data currentfile " + std::to_string(data.size())
        + " string readstring\n" + data
        + " pop def\n"
          "data expected eq not { dataWasChanged } if\n"
          "8 8 8 [0.16 0 0 0.16 -4 -4] currentfile image\n"
        + image + "\nshowpage\n%%EOF\n";
}

// A DOS-binary EPS file: a header, a TIFF-like preview full of bytes that would break the
// document, and the PostScript of good.eps.
std::string DosBinaryEps(const std::string& PostScript)
{
    const std::string preview = std::string("II*\0\x04\x04 ( } %%EOF\n\x01\x02\xFF\0", 20);
    auto number = [](std::size_t Value) {
        std::string bytes;
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<char>((Value >> (8 * i)) & 0xFF));
        return bytes;
    };
    return "\xC5\xD0\xD3\xC6" + number(30 + preview.size()) + number(PostScript.size()) + number(0)
        + number(0) + number(30) + number(preview.size()) + "\xFF\xFF" + preview + PostScript;
}

// Files that leave behind interpreter state a "restore" does not bring back, or break out of
// what the wrapper set up: the lines before and after the disc of good.eps. Global VM (the
// allocation mode, globaldict, the global font directory) outlives the restore, and so would
// a "quit".
struct TStateCase
{
    const char* Name;
    const char* Before;
    const char* After;
    bool Fails; // the file has a PostScript error of its own: its cell is marked
};

const TStateCase StateCases[] = {
    { "globalend.eps", "", "true setglobal\n", false },
    { "globalcut.eps", "", "currentglobal true setglobal", false },
    { "globalinside.eps", "true setglobal /GlobalName 1 def\n", "false setglobal true setglobal\n",
        false },
    { "globalerror.eps", "true setglobal\n", "noSuchOperator\n", true },
    { "globaldefs.eps", "true setglobal globaldict /translate { pop pop } put\n",
        "globaldict /rectclip { 4 { pop } repeat } put false setglobal\n", false },
    // A font of the caption's name, defined globally, that fails at every glyph.
    { "globalfont.eps",
        "currentglobal true setglobal /Helvetica << /FontType 3 /FontMatrix [1 0 0 1 0 0] "
        "/FontBBox [0 0 1 1] /Encoding 256 array /BuildChar { noSuchGlyph } >> definefont pop "
        "setglobal\n",
        "", false },
    { "globalfonterror.eps",
        "true setglobal /Helvetica << /FontType 3 /FontMatrix [1 0 0 1 0 0] /FontBBox [0 0 1 1] "
        "/Encoding 256 array /BuildChar { noSuchGlyph } >> definefont pop\n",
        "noSuchOperator\n", true },
    { "quit.eps", "", "quit\n", false },
    { "initclip.eps", "initclip 1 setgray -2000 -2000 5000 5000 rectfill 0 setgray\n", "", false },
    { "packing.eps", "true setpacking /Packed { 1 pop } def\n", "", false },
    { "objectformat.eps", "1 setobjectformat\n", "", false },
    { "userparams.eps", "<< /MaxOpStack 500 /MaxDictStack 40 >> setuserparams\n", "", false },
    { "gsaves.eps", "gsave gsave 2 setlinewidth gsave\n", "", false },
    { "opensave.eps", "save /KeptSave exch def\n", "save\n", false },
    { "halftone.eps",
        "<< /HalftoneType 1 /Frequency 10 /Angle 0 /SpotFunction { pop } >> sethalftone\n", "",
        false },
    { "transfer.eps", "", "{ pop 1 } settransfer 1 setgray\n", false },
    { "fontcache.eps", "0 setcachelimit\n", "", false },
    { "closesfile.eps", "", "currentfile closefile\nnoSuchOperatorNeverRead\n", false },
    { "clear.eps", "", "clear\n", false },
    { "unmatchedmark.eps", "", "cleartomark\n", true },
    { "stops.eps", "", "stop\n", true },
    { "openprocedure.eps", "", "{ 1 2\n", true },
};

std::string StateEps(const TStateCase& Case)
{
    return std::string("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 100\n%%EndComments\n")
        + Case.Before + "newpath 50 50 35 0 360 arc closepath fill\n" + Case.After;
}

bool Fails(const std::string& Name)
{
    if (Name == "error.eps")
        return true;
    for (const TStateCase& c : StateCases) {
        if (Name == c.Name)
            return c.Fails;
    }
    return false;
}

// The fixtures in a temporary folder: the files of tests/job/sheet/data and the built ones.
class TFixtures
{
public:
    TFixtures()
    {
        for (const char* name : { "good.eps", "leftovers.eps", "setpagedevice.eps", "error.eps",
                 "atend.eps", "overpaint.eps", "closesdict.eps", "decimalbox.eps" })
            std::filesystem::copy_file(
                std::string(MOSAIKOR_TEST_DATA) + "/" + name, Dir.File(name));
        testutil::WriteFileBytes(Dir.File("binary.eps"), BinaryDataEps());
        testutil::WriteFileBytes(
            Dir.File("dosbinary.eps"), DosBinaryEps(testutil::ReadFileBytes(Dir.File("good.eps"))));
        for (const TStateCase& c : StateCases)
            testutil::WriteFileBytes(Dir.File(c.Name), StateEps(c));
    }
    TTempDir Dir;
};

struct TSheetRun
{
    TJobResult Result;
    testutil::TRecordingFeedback Feedback;
    testutil::TGhostscriptResult Check;
    std::vector<testutil::TGrayPage> Pages;
    std::string Output;
};

TSheetRun MakeSheet(const TTempDir& Dir, const std::vector<std::string>& Names)
{
    TSheetRun run;
    const JobSettings settings = Sheet(Dir, Names);
    run.Result = RunJob(settings, run.Feedback, testutil::BuiltTools());
    run.Check = testutil::CheckWithGhostscript(Dir.File("sheet.ps"));
    run.Pages = testutil::RenderPages(Dir.File("sheet.ps"), Resolution, &run.Output);
    return run;
}

class EmbeddingSheetTest : public testing::TestWithParam<const char*>
{
protected:
    void SetUp() override { SKIP_WITHOUT_GHOSTSCRIPT(); }
};

// The file between two good ones, then again after six good ones, so that it stands on a
// page with cells before it, in the middle of a line and at the start of one.
TEST_P(EmbeddingSheetTest, FileStandsBetweenGoodOnesWithoutHarm)
{
    const std::string name = GetParam();
    const bool failing = Fails(name);
    TFixtures fixtures;
    const std::vector<std::string> names { "good.eps", name, "good.eps", "good.eps", "good.eps",
        "good.eps", name, "good.eps", "good.eps" };
    const TSheetRun run = MakeSheet(fixtures.Dir, names);

    EXPECT_TRUE(run.Feedback.Errors.empty());
    EXPECT_EQ(run.Result.Placed, names.size());
    ASSERT_TRUE(run.Check.Ok) << run.Check.Output;
    // Nine cells fill the first page; the page break gives a second, empty one.
    EXPECT_EQ(run.Check.Pages, 2);
    ASSERT_EQ(run.Pages.size(), 2u) << run.Output;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const TCellCorner cell = CellOf(i);
        const bool marked = failing && names[i] == name;
        if (marked) {
            EXPECT_GT(InkOnEdges(run.Pages[0], cell), 5) << "cell " << i << " has no frame";
        } else {
            EXPECT_GT(InkInside(run.Pages[0], cell), 20) << "cell " << i << " " << names[i];
            EXPECT_EQ(InkOnEdges(run.Pages[0], cell), 0) << "cell " << i << " is marked";
        }
    }
    if (failing) {
        // The text of the mark, in the middle of the cell.
        const TCellCorner cell = CellOf(1);
        EXPECT_GT(run.Pages[0].InkIn((cell.X + 0.2) * Pt, (cell.Y + 3.0) * Pt - 2,
                      (cell.X + 3.5) * Pt, (cell.Y + 3.0) * Pt + 8, Resolution),
            5);
    }
    EXPECT_EQ(run.Pages[1].InkIn(0, 0, 600, 800, Resolution), 0);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, EmbeddingSheetTest,
    testing::Values("good.eps", "leftovers.eps", "binary.eps", "setpagedevice.eps", "error.eps",
        "atend.eps", "dosbinary.eps", "overpaint.eps", "closesdict.eps", "decimalbox.eps",
        "globalend.eps", "globalcut.eps", "globalinside.eps", "globalerror.eps", "globaldefs.eps",
        "globalfont.eps", "globalfonterror.eps", "quit.eps", "initclip.eps", "packing.eps",
        "objectformat.eps", "userparams.eps", "gsaves.eps", "opensave.eps", "halftone.eps",
        "transfer.eps", "fontcache.eps", "closesfile.eps", "clear.eps", "unmatchedmark.eps",
        "stops.eps", "openprocedure.eps"),
    [](const testing::TestParamInfo<const char*>& caseInfo) {
        std::string name = caseInfo.param;
        return name.substr(0, name.find('.'));
    });

TEST(EmbeddingSheetMixTest, AllKindsOnOneSheet)
{
    SKIP_WITHOUT_GHOSTSCRIPT();
    TFixtures fixtures;
    const std::vector<std::string> names { "good.eps", "leftovers.eps", "binary.eps",
        "setpagedevice.eps", "error.eps", "atend.eps", "dosbinary.eps", "error.eps",
        "overpaint.eps", "leftovers.eps", "closesdict.eps", "good.eps" };
    const TSheetRun run = MakeSheet(fixtures.Dir, names);
    ASSERT_TRUE(run.Check.Ok) << run.Check.Output;
    EXPECT_EQ(run.Check.Pages, 2);
    ASSERT_EQ(run.Pages.size(), 2u) << run.Output;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const testutil::TGrayPage& page = run.Pages[i / 9];
        if (names[i] == "error.eps")
            EXPECT_GT(InkOnEdges(page, CellOf(i)), 5) << "cell " << i;
        else
            EXPECT_GT(InkInside(page, CellOf(i)), 20) << "cell " << i << " " << names[i];
    }
}

} // namespace
