#include "job/sheet/RunJob.h"

#include "platform/FileHandle.h"
#include "platform/PlatformFile.h"
#include "testutil.h"

#include <QDir>
#include <QFile>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

namespace {

using testing::Contains;
using testing::Not;
using testutil::SplitCrLf;
using testutil::TRecordingFeedback;
using testutil::TTempDir;
using TLines = std::vector<std::string>;

// A small EPS file with the given bounding box and one drawing line.
std::string Eps(const std::string& Box)
{
    return "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: " + Box + "\n0 0 moveto 10 10 lineto stroke\n";
}

// The settings of the settings file's defaults, writing out.ps into the folder.
JobSettings Defaults(const TTempDir& Dir, const std::string& Files)
{
    JobSettings s;
    s.Directory = Dir.Path();
    s.Files = Files;
    s.Printer = 0;
    s.PrintFile = "out.ps";
    return s;
}

JobSettings Columns(const TTempDir& Dir, const std::string& Files, int Count = 3)
{
    JobSettings s = Defaults(Dir, Files);
    s.Layout = 1;
    s.LayoutCount = Count;
    return s;
}

// Files named f01.eps, f02.eps, ... with the box 0 0 100 100, so that a thumbnail's
// translation is the lower-left corner of its cell.
std::string MakeFiles(const TTempDir& Dir, int Count)
{
    for (int i = 1; i <= Count; ++i) {
        const std::string name = (i < 10 ? "f0" : "f") + std::to_string(i) + ".eps";
        testutil::WriteFileBytes(Dir.File(name), Eps("0 0 100 100"));
    }
    return "f*.eps";
}

struct TRun
{
    TJobResult Result;
    TRecordingFeedback Feedback;
    TLines Lines;
};

TRun RunDocument(const JobSettings& Settings, const TPortDevices& Ports = DefaultPortDevices())
{
    TRun run;
    run.Result = RunJob(Settings, run.Feedback, testutil::BuiltTools(), Ports);
    const std::string out = OutputPath(Settings.Directory, Settings.PrintFile);
    run.Lines = SplitCrLf(testutil::ReadFileBytes(out));
    return run;
}

bool EndsWith(const std::string& Text, const std::string& End)
{
    return Text.size() >= End.size()
        && Text.compare(Text.size() - End.size(), End.size(), End) == 0;
}

// The page comments and the thumbnails' translations, in document order: where each
// thumbnail went and on which page.
TLines Placement(const TLines& Lines)
{
    TLines result;
    for (const std::string& line : Lines) {
        if (line.rfind("%%Page: ", 0) == 0 || line == "newpage"
            || (EndsWith(line, " cm translate") && line.find("rotate") == std::string::npos))
            result.push_back(line);
    }
    return result;
}

const TLines Header { "%!PS-Adobe", "%%Creator: Mosaikor by Quellmann",
    "%%BoundingBox: 0 0 595 839", "%%Pages: (atend)", "/psdict 120 dict def psdict begin",
    "[{<</Duplex false>> setpagedevice} stopped cleartomark" };

TLines Prolog(int Page)
{
    const std::string p = std::to_string(Page);
    return { "%%Page: " + p + " " + p, "/newpage {showpage} bind def", "/cm {28.35 mul} def" };
}

TLines Trailer(int Pages)
{
    return { "end", "%%Trailer", "%%Pages: " + std::to_string(Pages), "%%EOF" };
}

TLines Join(std::initializer_list<TLines> Parts)
{
    TLines all;
    for (const TLines& part : Parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The whole document of one A4 picture in the first cell of the default columns layout, checked
// by hand line by line (data/a4-first-cell.ps): scale 6 / (842 / 28.35), the caption half a gap
// below the cell, the filters counting the comment line and the file's 82 bytes.
const char* const FirstCellDocument = MOSAIKOR_TEST_DATA "/a4-first-cell.ps";

TEST(RunJobTest, WritesTheWholeDocumentLineByLine)
{
    TTempDir dir;
    testutil::WriteFileBytes(dir.File("a.eps"), Eps("0 0 595 842"));
    const TRun run = RunDocument(Columns(dir, "a.eps"));

    const TLines expected = SplitCrLf(testutil::ReadFileBytes(FirstCellDocument));
    ASSERT_GT(expected.size(), 20u);
    EXPECT_EQ(TLines(expected.begin(), expected.begin() + 9), Join({ Header, Prolog(1) }));
    EXPECT_EQ(TLines(expected.end() - 5, expected.end()), Join({ { "newpage" }, Trailer(1) }));
    EXPECT_EQ(run.Lines, expected);
    // Every line ends with CR LF, the last one too.
    EXPECT_TRUE(EndsWith(testutil::ReadFileBytes(dir.File("out.ps")), "%%EOF\r\n"));

    EXPECT_EQ(run.Result.Placed, 1u);
    EXPECT_EQ(run.Result.PassedOver, 0u);
    EXPECT_FALSE(run.Result.Failed);
    EXPECT_TRUE(run.Feedback.Errors.empty());
    EXPECT_EQ(run.Feedback.Progress, TLines { dir.File("a.eps") });
    EXPECT_EQ(run.Feedback.EventRounds, 1);
    EXPECT_EQ(run.Feedback.Results, TLines { "1 Dateien verarbeitet" });
    EXPECT_EQ(run.Feedback.BusyChanges, (std::vector<bool> { true, false }));
}

TEST(RunJobTest, RowsOfTwoPutFiveFilesOnThreePages)
{
    // c = 12.8: one cell a line, lines at y = 16.3 and 2.5, captions half a gap below.
    TTempDir dir;
    const TRun run = RunDocument(Defaults(dir, MakeFiles(dir, 5)));
    const TLines expected { "%%Page: 1 1", "0.5 cm 16.3 cm translate", "0.5 cm 2.5 cm translate",
        "newpage", "%%Page: 2 2", "0.5 cm 16.3 cm translate", "0.5 cm 2.5 cm translate", "newpage",
        "%%Page: 3 3", "0.5 cm 16.3 cm translate", "newpage" };
    EXPECT_EQ(Placement(run.Lines), expected);
    EXPECT_EQ(run.Lines[run.Lines.size() - 2], "%%Pages: 3");
    EXPECT_THAT(run.Lines, Contains("0.5 cm 15.8 cm moveto"));
    EXPECT_THAT(run.Lines, Contains("0.5 cm 2.0 cm moveto"));
    // The scale of a 100-point box in a 12.8 cm cell.
    EXPECT_THAT(run.Lines, Contains("3.6288 3.6288 scale"));
    EXPECT_EQ(run.Feedback.Results, TLines { "5 Dateien verarbeitet" });
}

TEST(RunJobTest, ColumnsOfThreePlaceTwelveAPageAtExactCorners)
{
    // The third cell of a line ends exactly on the right margin (x + c = Wr) and still fits.
    TTempDir dir;
    const TRun run = RunDocument(Columns(dir, MakeFiles(dir, 13)));
    TLines expected { "%%Page: 1 1" };
    for (const char* y : { "23.1", "16.1", "9.1", "2.1" }) {
        for (const char* x : { "0.5", "7.5", "14.5" })
            expected.push_back(std::string(x) + " cm " + y + " cm translate");
    }
    for (const std::string line :
        { "newpage", "%%Page: 2 2", "0.5 cm 23.1 cm translate", "newpage" })
        expected.push_back(line);
    EXPECT_EQ(Placement(run.Lines), expected);
    EXPECT_EQ(run.Lines[run.Lines.size() - 2], "%%Pages: 2");
    EXPECT_EQ(run.Result.Placed, 13u);
}

TEST(RunJobTest, AFullLastPageLeavesAnEmptySheet)
{
    // The page break follows the twelfth file at once, before it is known that none follows.
    TTempDir dir;
    const TRun run = RunDocument(Columns(dir, MakeFiles(dir, 12)));
    const TLines tail(run.Lines.end() - 10, run.Lines.end());
    EXPECT_EQ(tail,
        Join({ { "/Helvetica findfont 10 scalefont setfont 14.8 cm 5.1 cm moveto "
                 "(PostScript-Fehler) show } stopped cleartomark grestore } bind if",
                   "newpage" },
            Prolog(2), { "newpage" }, Trailer(2) }));
}

TEST(RunJobTest, TwoCopiesRepeatThePageSequence)
{
    TTempDir dir;
    JobSettings s = Columns(dir, MakeFiles(dir, 3));
    s.Copies = 2;
    const TRun run = RunDocument(s);
    const TLines copy { "0.5 cm 23.1 cm translate", "7.5 cm 23.1 cm translate",
        "14.5 cm 23.1 cm translate", "newpage" };
    EXPECT_EQ(Placement(run.Lines), Join({ { "%%Page: 1 1" }, copy, { "%%Page: 2 2" }, copy }));
    EXPECT_EQ(run.Lines[run.Lines.size() - 2], "%%Pages: 2");
    EXPECT_EQ(run.Feedback.Results, TLines { "6 Dateien verarbeitet" });
    EXPECT_EQ(run.Result.Placed, 6u);
}

TEST(RunJobTest, CopiesBelowOneGiveHeaderAndTrailerOnly)
{
    TTempDir dir;
    JobSettings s = Columns(dir, MakeFiles(dir, 2));
    s.Copies = 0;
    const TRun run = RunDocument(s);
    EXPECT_EQ(run.Lines, Join({ Header, Trailer(0) }));
    EXPECT_EQ(run.Feedback.Results, TLines { "0 Dateien verarbeitet" });
}

TEST(RunJobTest, LandscapeRotatesEveryPageAndSwapsTheSides)
{
    // W = 29.6, H = 21.0: c = (29.1 - 0.5 - 2) / 3 = 8.8667, the first line at y = 20.5 - c.
    TTempDir dir;
    JobSettings s = Columns(dir, MakeFiles(dir, 4));
    s.Landscape = true;
    const TRun run = RunDocument(s);
    const TLines expected { "%%Page: 1 1", "0.5 cm 11.6 cm translate", "10.4 cm 11.6 cm translate",
        "20.2 cm 11.6 cm translate", "0.5 cm 1.8 cm translate", "newpage" };
    EXPECT_EQ(Placement(run.Lines), expected);
    EXPECT_THAT(run.Lines, Contains("21.0 cm 0 translate 90 rotate").Times(1));
    const auto prolog = std::find(run.Lines.begin(), run.Lines.end(), "/cm {28.35 mul} def");
    ASSERT_NE(prolog, run.Lines.end());
    EXPECT_EQ(*(prolog + 1), "21.0 cm 0 translate 90 rotate");
    // The document's box is the paper as it lies in the printer.
    EXPECT_EQ(run.Lines[2], "%%BoundingBox: 0 0 595 839");
}

// The rows of thumbnails on each page, read from their translations (the box 0 0 100 100 puts
// them on the cells' corners): a new row where the height changes.
std::vector<std::vector<std::size_t>> RowsOfPages(const TLines& Lines)
{
    std::vector<std::vector<std::size_t>> pages;
    std::string lastY;
    for (const std::string& line : Placement(Lines)) {
        if (line.rfind("%%Page: ", 0) == 0) {
            pages.emplace_back();
            lastY.clear();
        } else if (line != "newpage" && !pages.empty()) {
            // "X cm Y cm translate"
            const std::size_t yAt = line.find(" cm ") + 4;
            const std::string y = line.substr(yAt, line.find(' ', yAt) - yAt);
            if (pages.back().empty() || y != lastY)
                pages.back().push_back(0);
            ++pages.back().back();
            lastY = y;
        }
    }
    return pages;
}

TEST(RunJobTest, ARowHoldsTheColumnsAndAPageTheRowsAskedFor)
{
    struct TCase
    {
        const char* What;
        int Layout;
        int Count;
        bool Landscape;
        TFRect Margins;
        double Gap;
        std::size_t Across;
        std::size_t Down;
    };
    const TFRect half { 0.5, 0.5, 0.5, 0.5 };
    const TCase cases[] = {
        // c = 6: the third cell ends on the right margin.
        { "default columns", 1, 3, false, half, 1.0, 3, 4 },
        // c = 12.8, one cell a row.
        { "default rows", 0, 2, false, half, 1.0, 1, 2 },
        // c = 1.1: the tenth cell ends on the right margin.
        { "columns 10", 1, 10, false, half, 1.0, 10, 14 },
        { "columns 10 landscape", 1, 10, true, half, 1.0, 10, 7 },
        { "columns 9, gap 0.3", 1, 9, false, half, 0.3, 9, 12 },
        { "columns 7, gap 0.3 landscape", 1, 7, true, half, 0.3, 7, 4 },
        { "columns 4, gap 0.3", 1, 4, false, half, 0.3, 4, 5 },
        // c = 2.6, step 2.9: the tenth row ends exactly 0.1 cm below the bottom margin.
        { "columns 7, gap 0.3", 1, 7, false, half, 0.3, 7, 10 },
        // c = 7.1 / 7 leaves room for an eighth row above the bottom margin's 0.1 cm.
        { "rows 7, gap 1.7 landscape", 0, 7, true, half, 1.7, 11, 7 },
        // c = 3.6, step 5.6: the fourth cell ends exactly on the right margin.
        { "rows 5, gap 2, margins 0.3", 0, 5, false, { 0.3, 0.3, 0.3, 0.3 }, 2.0, 4, 5 },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TTempDir dir;
        // A page full and one more, so that the page break shows.
        JobSettings s = Defaults(dir, MakeFiles(dir, static_cast<int>(c.Across * c.Down + 1)));
        s.Layout = c.Layout;
        s.LayoutCount = c.Count;
        s.Landscape = c.Landscape;
        s.Rand = c.Margins;
        s.Distance = c.Gap;
        const TRun run = RunDocument(s);
        const std::vector<std::size_t> fullPage(c.Down, c.Across);
        const std::vector<std::vector<std::size_t>> expected { fullPage, { 1 } };
        EXPECT_EQ(RowsOfPages(run.Lines), expected);
    }
}

TEST(RunJobTest, DuplexAsksThePageDevice)
{
    TTempDir dir;
    testutil::WriteFileBytes(dir.File("a.eps"), Eps("0 0 10 10"));
    for (const auto& [duplex, line] : std::vector<std::pair<int, std::string>> {
             { 0, "[{<</Duplex false>> setpagedevice} stopped cleartomark" },
             { 1, "[{<</Duplex true /Tumble false>> setpagedevice} stopped cleartomark" },
             { 2, "[{<</Duplex true /Tumble false>> setpagedevice} stopped cleartomark" } }) {
        JobSettings s = Defaults(dir, "a.eps");
        s.Duplex = duplex;
        const TRun run = RunDocument(s);
        ASSERT_GT(run.Lines.size(), 6u);
        EXPECT_EQ(run.Lines[5], line) << "Duplex " << duplex;
    }
}

TEST(RunJobTest, DoesNotReadItsOwnOutput)
{
    // PPS.PS matches "*.ps" and exists before the job (a document of an earlier run); so does
    // a link to it, which only the file comparison recognises.
    TTempDir dir;
    testutil::WriteFileBytes(dir.File("a.ps"), Eps("0 0 10 10"));
    testutil::WriteFileBytes(dir.File("PPS.PS"), Eps("0 0 10 10"));
    std::filesystem::create_symlink("PPS.PS", dir.File("link.ps"));
    JobSettings s = Defaults(dir, "*.ps");
    s.PrintFile = "PPS.PS";
    const TRun run = RunDocument(s);
    EXPECT_EQ(run.Feedback.Progress, TLines { dir.File("a.ps") });
    EXPECT_EQ(run.Result.Placed, 1u);
    EXPECT_EQ(run.Result.PassedOver, 0u);
    EXPECT_TRUE(run.Feedback.Errors.empty());
    EXPECT_EQ(run.Lines.back(), "%%EOF");
}

TEST(RunJobTest, AnUnreadableFileIsReportedAndTheNextTakesItsCell)
{
    TTempDir dir;
    testutil::WriteFileBytes(dir.File("a.eps"), Eps("0 0 100 100"));
    testutil::WriteFileBytes(dir.File("b.eps"), "no PostScript\n");
    testutil::WriteFileBytes(dir.File("c.eps"), Eps("0 0 100 100"));
    const TRun run = RunDocument(Columns(dir, "a.eps;b.eps;missing.eps;c.eps"));
    ASSERT_EQ(run.Feedback.Errors.size(), 1u);
    EXPECT_EQ(run.Feedback.Errors[0].Title, "");
    EXPECT_EQ(run.Feedback.Errors[0].Text, "Fehler beim Lesen von " + dir.File("b.eps"));
    EXPECT_EQ(Placement(run.Lines),
        (TLines {
            "%%Page: 1 1", "0.5 cm 23.1 cm translate", "7.5 cm 23.1 cm translate", "newpage" }));
    EXPECT_THAT(run.Lines, Not(Contains("(b.eps) show")));
    EXPECT_EQ(run.Result.Placed, 2u);
    EXPECT_EQ(run.Result.PassedOver, 1u);
    EXPECT_FALSE(run.Result.Failed);
    EXPECT_EQ(run.Feedback.Results, TLines { "2 Dateien verarbeitet" });
}

TEST(RunJobTest, AnItemWithAFolderOfItsOwnIsReadWhereItsNamesWereFound)
{
    TTempDir dir;
    ASSERT_TRUE(QDir(QString::fromStdString(dir.Path())).mkdir("sub"));
    testutil::WriteFileBytes(dir.File("sub/a.eps"), Eps("0 0 100 100"));
    testutil::WriteFileBytes(dir.File("sub/b.eps"), Eps("0 0 100 100"));
    TTempDir other;
    testutil::WriteFileBytes(other.File("c.eps"), Eps("0 0 100 100"));
    const TRun run = RunDocument(Columns(dir, "sub/*.eps;" + other.File("c.eps")));
    EXPECT_TRUE(run.Feedback.Errors.empty());
    // The captions keep the bare names; the copies come from the folders the names were found in.
    EXPECT_THAT(run.Lines, Contains("(a.eps) show").Times(1));
    EXPECT_THAT(run.Lines, Contains("(c.eps) show").Times(1));
    EXPECT_EQ(run.Feedback.Progress,
        (TLines { dir.File("sub/a.eps"), dir.File("sub/b.eps"), other.File("c.eps") }));
    EXPECT_EQ(run.Result.Placed, 3u);
    EXPECT_EQ(run.Result.PassedOver, 0u);
}

TEST(RunJobTest, ABoxWithoutSizeIsPassedOverWithAMessage)
{
    TTempDir dir;
    testutil::WriteFileBytes(dir.File("a.eps"), Eps("10 10 10 10"));
    testutil::WriteFileBytes(dir.File("b.eps"), Eps("0 0 100 100"));
    const TRun run = RunDocument(Columns(dir, "*.eps"));
    ASSERT_EQ(run.Feedback.Errors.size(), 1u);
    EXPECT_EQ(run.Feedback.Errors[0].Text,
        "Begrenzungsrahmen ohne Breite und Höhe in " + dir.File("a.eps"));
    EXPECT_EQ(
        Placement(run.Lines), (TLines { "%%Page: 1 1", "0.5 cm 23.1 cm translate", "newpage" }));
    EXPECT_EQ(run.Result.Placed, 1u);
    EXPECT_EQ(run.Result.PassedOver, 1u);
}

// A box so large that the scale, written with four decimals, would be 0 (in a 6 cm cell above
// some 3.4 million points): nothing of the picture would show. The file takes no cell; a box
// just below that limit is still placed.
TEST(RunJobTest, ABoxTooLargeForTheScaleIsPassedOverWithAMessage)
{
    struct TCase
    {
        const char* Name;
        const char* Box;
    };
    const TCase cases[] = {
        { "above and right of the origin", "0 0 4000000 4000000" },
        { "below and left of the origin", "-4000000 -4000000 0 0" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempDir dir;
        testutil::WriteFileBytes(dir.File("a.eps"), Eps(c.Box));
        testutil::WriteFileBytes(dir.File("b.eps"), Eps("0 0 100 100"));
        const TRun run = RunDocument(Columns(dir, "*.eps"));
        ASSERT_EQ(run.Feedback.Errors.size(), 1u);
        EXPECT_EQ(run.Feedback.Errors[0].Title, "");
        EXPECT_EQ(run.Feedback.Errors[0].Text,
            "Begrenzungsrahmen zu groß für die Zelle in " + dir.File("a.eps"));
        // No caption and no cell for it: the next file takes the first cell.
        EXPECT_EQ(Placement(run.Lines),
            (TLines { "%%Page: 1 1", "0.5 cm 23.1 cm translate", "newpage" }));
        EXPECT_THAT(run.Lines, Not(Contains("(a.eps) show")));
        EXPECT_EQ(run.Result.Placed, 1u);
        EXPECT_EQ(run.Result.PassedOver, 1u);
    }
}

TEST(RunJobTest, ABoxJustBelowTheLimitOfTheScaleIsPlaced)
{
    TTempDir dir;
    testutil::WriteFileBytes(dir.File("a.eps"), Eps("0 0 3000000 3000000"));
    testutil::WriteFileBytes(dir.File("b.eps"), Eps("0 0 100 100"));
    const TRun run = RunDocument(Columns(dir, "*.eps"));
    EXPECT_TRUE(run.Feedback.Errors.empty());
    EXPECT_THAT(run.Lines, Contains("0.0001 0.0001 scale"));
    EXPECT_EQ(run.Result.Placed, 2u);
    EXPECT_EQ(run.Result.PassedOver, 0u);
}

TEST(RunJobTest, EmptyFilesOpensNothing)
{
    TTempDir dir;
    const TRun run = RunDocument(Defaults(dir, ""));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(dir.File("out.ps"))));
    EXPECT_TRUE(run.Feedback.Errors.empty());
    EXPECT_EQ(run.Feedback.Results, TLines { "0 Dateien verarbeitet" });
    EXPECT_FALSE(run.Result.Failed);
    EXPECT_EQ(run.Feedback.BusyChanges, (std::vector<bool> { true, false }));
}

TEST(RunJobTest, NoRoomForACellRefusesTheJobBeforeOpening)
{
    TTempDir dir;
    // Columns: 21.0 - 0.5 - 18.5 - 2 * 1.0 leaves exactly nothing for three cells.
    for (const double margin : { 18.5, 20.0 }) {
        JobSettings s = Columns(dir, MakeFiles(dir, 1));
        s.Rand.Left = margin;
        const TRun run = RunDocument(s);
        ASSERT_EQ(run.Feedback.Errors.size(), 1u);
        EXPECT_EQ(run.Feedback.Errors[0].Title, "Mosaikor");
        EXPECT_EQ(run.Feedback.Errors[0].Text,
            "Kein Platz für die Bilder: Seitenränder, Abstand und Anzahl lassen keine Zelle übrig");
        EXPECT_TRUE(run.Result.Failed);
        EXPECT_TRUE(run.Feedback.Results.empty());
        EXPECT_FALSE(QFile::exists(QString::fromStdString(dir.File("out.ps"))));
    }
    // Rows: 29.1 - 0.5 - 2 * 14 - 1 leaves less than nothing.
    JobSettings rows = Defaults(dir, "*.eps");
    rows.Distance = 14.0;
    EXPECT_LE(CellSide(rows), 0.0);
    EXPECT_TRUE(RunDocument(rows).Result.Failed);
}

TEST(RunJobTest, ItemsThatFindNoFileAreReportedOnceAsideFromTheMessages)
{
    TTempDir dir;
    MakeFiles(dir, 2);
    JobSettings s = Defaults(dir, "f01.eps;missing.eps;;nodir/*.eps;f*.eps;missing.eps");
    s.Copies = 2;
    const TRun run = RunDocument(s);
    EXPECT_EQ(run.Feedback.NothingFound, (TLines { "missing.eps", "nodir/*.eps" }));
    EXPECT_EQ(run.Result.ItemsWithoutFiles, 2u);
    EXPECT_EQ(run.Result.Placed, 6u);
    EXPECT_EQ(run.Result.PassedOver, 0u);
    // No message the window would show, and the document is whole.
    EXPECT_TRUE(run.Feedback.Errors.empty());
    EXPECT_EQ(run.Feedback.Results, TLines { "6 Dateien verarbeitet" });
    EXPECT_EQ(run.Lines.back(), "%%EOF");
}

TEST(RunJobTest, ASettingOutsideItsRangeRefusesTheJobBeforeOpening)
{
    // Each would write a number PostScript cannot hold or draw: "0 scalefont", a paper side of
    // 1e308, a negative box. A port is not opened either.
    TTempDir dir;
    MakeFiles(dir, 1);
    for (const int printer : { 0, 1 }) {
        JobSettings s = Defaults(dir, "*.eps");
        s.Printer = printer;
        s.TextFont.PSSize = 0;
        TPortDevices ports = DefaultPortDevices();
        ports[0] = dir.File("lp0");
        const TRun run = RunDocument(s, ports);
        ASSERT_EQ(run.Feedback.Errors.size(), 1u);
        EXPECT_EQ(run.Feedback.Errors[0].Title, "Mosaikor");
        EXPECT_EQ(run.Feedback.Errors[0].Text,
            "Ungültige Einstellung Schriftgröße: 0; erlaubt ist eine ganze Zahl von 1 bis 1000 "
            "Punkt");
        EXPECT_TRUE(run.Result.Failed);
        EXPECT_TRUE(run.Feedback.Results.empty());
        EXPECT_FALSE(QFile::exists(QString::fromStdString(dir.File("out.ps"))));
        EXPECT_FALSE(QFile::exists(QString::fromStdString(dir.File("lp0"))));
    }
    JobSettings paper = Defaults(dir, "*.eps");
    paper.PapSize.X = -21.0;
    const TRun run = RunDocument(paper);
    ASSERT_EQ(run.Feedback.Errors.size(), 1u);
    EXPECT_EQ(run.Feedback.Errors[0].Text,
        "Ungültige Einstellung Papierbreite: -21; erlaubt ist eine Zahl größer als 0 und "
        "höchstens 1000 cm");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(dir.File("out.ps"))));
}

TEST(RunJobTest, ATargetThatCannotBeOpenedEndsTheJob)
{
    TTempDir dir;
    MakeFiles(dir, 1);
    JobSettings s = Defaults(dir, "*.eps");
    s.PrintFile = "no-such-dir/out.ps";
    const TRun file = RunDocument(s);
    ASSERT_EQ(file.Feedback.Errors.size(), 1u);
    EXPECT_EQ(file.Feedback.Errors[0].Title, "Mosaikor");
    // The system's reason on a second line.
    EXPECT_EQ(file.Feedback.Errors[0].Text,
        "Fehler beim Öffnen von " + dir.File("no-such-dir/out.ps")
            + "\nDie Datei oder der Ordner wurde nicht gefunden.");
    EXPECT_TRUE(file.Result.Failed);
    EXPECT_TRUE(file.Feedback.Results.empty());
    EXPECT_EQ(file.Feedback.BusyChanges, (std::vector<bool> { true, false }));

    // A port whose device does not exist: the message names the port, and nothing is created.
    s.Printer = 3;
    TPortDevices ports = DefaultPortDevices();
    ports[2] = dir.File("lp2");
    TRecordingFeedback feedback;
    const TJobResult result = RunJob(s, feedback, testutil::BuiltTools(), ports);
    ASSERT_EQ(feedback.Errors.size(), 1u);
    EXPECT_EQ(feedback.Errors[0].Text,
        "Fehler beim Öffnen von LPT3\n" + dir.File("lp2")
            + ": Die Datei oder der Ordner wurde nicht gefunden.");
    EXPECT_TRUE(result.Failed);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(dir.File("lp2"))));
}

TEST(RunJobTest, AFailedWriteIsReportedWithTheTargetName)
{
    // A full device refuses every write. A small document fails when the buffer goes out at the
    // close; a large EPS file fails while it is copied, inside the thumbnail.
    TTempDir dir;
    const std::string full = testutil::MakeCharDevice(dir, "full", testutil::FullDevice);
    if (full.empty())
        GTEST_SKIP() << "no device node can be made here (mknod)";
    testutil::WriteFileBytes(dir.File("small.eps"), Eps("0 0 10 10"));
    std::string large = Eps("0 0 10 10");
    for (int i = 0; i < 5000; ++i)
        large += "0 0 moveto 10 10 lineto stroke % a line to fill the buffer\n";
    testutil::WriteFileBytes(dir.File("large.eps"), large);
    TPortDevices ports = DefaultPortDevices();
    ports[0] = full;

    struct TCase
    {
        const char* Name;
        const char* Files;
    };
    for (const TCase& c : { TCase { "at the close", "small.eps" },
             TCase { "inside a thumbnail", "large.eps;small.eps" } }) {
        SCOPED_TRACE(c.Name);
        JobSettings s = Defaults(dir, c.Files);
        s.Printer = 1;
        TRecordingFeedback feedback;
        const TJobResult result = RunJob(s, feedback, testutil::BuiltTools(), ports);
        EXPECT_EQ(feedback.WriteErrors, TLines { "Fehler beim Schreiben nach LPT1" });
        EXPECT_TRUE(feedback.Errors.empty());
        EXPECT_TRUE(result.Failed);
        EXPECT_TRUE(feedback.Results.empty());
        EXPECT_EQ(feedback.BusyChanges, (std::vector<bool> { true, false }));
    }
}

TEST(RunJobTest, AllNamesOfAPatternArePlacedBeyondAThousand)
{
    TTempDir dir;
    for (int i = 0; i < 1005; ++i)
        testutil::WriteFileBytes(dir.File("p" + std::to_string(i) + ".eps"), Eps("0 0 10 10"));
    JobSettings s = Columns(dir, "*.eps", 10);
    const TRun run = RunDocument(s);
    EXPECT_EQ(run.Result.Placed, 1005u);
    EXPECT_EQ(run.Feedback.Results, TLines { "1005 Dateien verarbeitet" });
}

// A feedback whose user asks the job to stop: after the given number of placed files, or when
// Cancel is set from another thread.
class TCancellingFeedback : public TRecordingFeedback
{
public:
    void ShowProgress(const std::string& FullPath) override
    {
        TRecordingFeedback::ShowProgress(FullPath);
        if (AfterPlaced > 0 && Progress.size() >= AfterPlaced)
            Cancel = true;
    }
    bool CancelRequested() const override { return Cancel; }

    std::size_t AfterPlaced = 0;
    std::atomic<bool> Cancel = false;
};

void ExpectCancelled(const TJobResult& Result, const TCancellingFeedback& Feedback)
{
    EXPECT_TRUE(Result.Cancelled);
    EXPECT_FALSE(Result.Failed);
    EXPECT_TRUE(Feedback.Errors.empty());
    EXPECT_TRUE(Feedback.WriteErrors.empty());
    EXPECT_EQ(Feedback.Results, TLines { "Abgebrochen" });
    EXPECT_EQ(Feedback.BusyChanges, (std::vector<bool> { true, false }));
}

TEST(RunJobCancelTest, ACancelledJobRemovesTheFileItCutShort)
{
    TTempDir dir;
    testutil::WriteFileBytes(dir.File("out.ps"), "an older document");
    TCancellingFeedback feedback;
    feedback.AfterPlaced = 2;
    const TJobResult result =
        RunJob(Columns(dir, MakeFiles(dir, 5)), feedback, testutil::BuiltTools());
    ExpectCancelled(result, feedback);
    // Asked between files: the third is not begun.
    EXPECT_EQ(feedback.Progress.size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(dir.File("out.ps")));

    // Asked before the job begins: nothing is opened.
    TCancellingFeedback early;
    early.Cancel = true;
    ExpectCancelled(RunJob(Columns(dir, "*.eps"), early, testutil::BuiltTools()), early);
    EXPECT_FALSE(std::filesystem::exists(dir.File("out.ps")));
}

// Whether a pipe has no room left: Probe, a writer of the test's own that never writes, would
// have to wait.
bool PipeIsFull(const TFileHandle& Probe)
{
    pollfd target { Probe.Get(), POLLOUT, 0 };
    return ::poll(&target, 1, 0) == 0;
}

// A port whose device is a named pipe that its reader never reads: the job waits for it, and
// ends within a second once the user cancels.
TEST(RunJobCancelTest, APortThatTakesNoDataHoldsACancelledJobNoLonger)
{
    using namespace std::chrono_literals;
    TTempDir dir;
    ASSERT_EQ(::mkfifo(dir.File("lp0").c_str(), 0600), 0);
    TPlatformFile reader;
    ASSERT_TRUE(reader.OpenForReading(dir.File("lp0")));
    // Without a lock, so that the job's own open of the port is not kept out.
    const TFileHandle probe(::open(dir.File("lp0").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    ASSERT_TRUE(probe.IsOpen());
    std::string large = Eps("0 0 100 100");
    while (large.size() < 2000000)
        large += "0 0 moveto 10 10 lineto stroke % more than the pipe holds\n";
    testutil::WriteFileBytes(dir.File("large.eps"), large);
    testutil::WriteFileBytes(dir.File("small.eps"), Eps("0 0 10 10"));
    TPortDevices ports = DefaultPortDevices();
    ports[0] = dir.File("lp0");

    struct TCase
    {
        const char* Name;
        const char* Files;
    };
    // With many copies, many small blocks: the job's own lines fill the pipe.
    for (const TCase& c : { TCase { "a copy of a large file", "large.eps" },
             TCase { "the job's own lines", "small.eps;small.eps;small.eps" } }) {
        SCOPED_TRACE(c.Name);
        JobSettings s = Defaults(dir, c.Files);
        s.Printer = 1;
        s.Copies = 200;
        TCancellingFeedback feedback;
        auto job = std::async(std::launch::async,
            [&]() { return RunJob(s, feedback, testutil::BuiltTools(), ports); });
        // The job has far more to write than the full pipe leaves room for.
        ASSERT_TRUE(testutil::WaitUntil([&probe]() { return PipeIsFull(probe); }, 10s))
            << "the pipe never filled";
        ASSERT_EQ(job.wait_for(0s), std::future_status::timeout) << "the pipe took it all";
        const auto asked = std::chrono::steady_clock::now();
        feedback.Cancel = true;
        if (job.wait_for(5s) != std::future_status::ready) {
            reader.Close(); // no reader any more: the job ends with a write failure
            FAIL() << "the cancelled job still waits";
        }
        EXPECT_LT(std::chrono::steady_clock::now() - asked, 1s);
        ExpectCancelled(job.get(), feedback);
        // The device is the port's, and stays.
        EXPECT_TRUE(std::filesystem::exists(dir.File("lp0")));
        std::string drain(1 << 16, '\0');
        while (reader.Read(drain.data(), drain.size()).value_or(0) > 0) { }
    }
}

// A named pipe as the target with nobody reading it: the document would go nowhere (or the job
// hang once the pipe is full). It is not opened, and the message says why.
TEST(RunJobTest, ANamedPipeThatNobodyReadsIsNotOpened)
{
    TTempDir dir;
    MakeFiles(dir, 6);
    ASSERT_EQ(::mkfifo(dir.File("out.ps").c_str(), 0600), 0);
    TRecordingFeedback feedback;
    const TJobResult file = RunJob(Defaults(dir, "*.eps"), feedback, testutil::BuiltTools());
    EXPECT_TRUE(file.Failed);
    ASSERT_EQ(feedback.Errors.size(), 1u);
    EXPECT_EQ(feedback.Errors[0].Text,
        "Fehler beim Öffnen von " + dir.File("out.ps")
            + "\nEs liest kein Programm aus dieser benannten Pipe (FIFO).");
    EXPECT_TRUE(feedback.Results.empty());

    JobSettings s = Defaults(dir, "*.eps");
    s.Printer = 2;
    TPortDevices ports = DefaultPortDevices();
    ports[1] = dir.File("out.ps");
    TRecordingFeedback port;
    EXPECT_TRUE(RunJob(s, port, testutil::BuiltTools(), ports).Failed);
    ASSERT_EQ(port.Errors.size(), 1u);
    EXPECT_EQ(port.Errors[0].Text,
        "Fehler beim Öffnen von LPT2\n" + dir.File("out.ps")
            + ": Es liest kein Programm aus dieser benannten Pipe (FIFO).");
}

} // namespace
