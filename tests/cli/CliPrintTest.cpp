// mosaikor-cli printing the Linux way: to the queues of a private print scheduler, and PDF and
// PNG through Ghostscript, checked with the PDF tools.
#include "PrintOutputChecks.h"
#include "PrivateCupsd.h"
#include "testutil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;
using testutil::PdfInfo;
using testutil::ReadFileBytes;
using testutil::RunProcess;
using testutil::TPrivateCupsd;
using testutil::TProcessResult;
using testutil::TTempDir;
using testutil::WriteFileBytes;
using TArgs = std::vector<std::string>;

// Runs the built command-line program as a child process and holds its exit status, its two output
// streams and the files or queue jobs it leaves against fixed expectations. One fixture builds on
// the private scheduler and adds two EPS files in a temporary directory; the other needs
// Ghostscript and fills its directory with files whose names are hard to set as captions. Queue
// tests count the jobs before a run, wait for one more and then read the newest, because one
// scheduler serves several runs. Output tests read the PDF or PNG back with separate tools or
// helpers.
TProcessResult Cli(const TArgs& Args) { return RunProcess(MOSAIKOR_CLI, Args); }

// Wraps drawing commands in the smallest EPS frame these tests need. The bounding box is always
// 100 by 100 points, so Body should draw within it.
std::string Eps(const std::string& Body)
{
    return "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 100\n" + Body + "\n";
}

// Names that the caption has to escape or re-encode, each in a file of its own.
const std::vector<std::string> CaptionNames { "Größe.eps", "plan (neu).eps", "a\\b.eps",
    "Übersicht).eps" };

// All files get the same drawing and differ only in name. They all end in .eps, so the pattern
// *.eps finds each of them, and page counts can be derived from CaptionNames.size().
void MakeCaptionFiles(const TTempDir& Dir)
{
    for (const std::string& name : CaptionNames)
        WriteFileBytes(Dir.File(name), Eps("10 10 80 80 rectfill"));
}

class CliPrintTest : public testutil::TPrivateCupsdTest
{
protected:
    void SetUp() override
    {
        TPrivateCupsdTest::SetUp();
        // A skip in the base class only returns from its own SetUp, so it has to be asked for here
        // before going on.
        if (IsSkipped())
            return;
        WriteFileBytes(Dir.File("a.eps"), Eps("10 10 80 80 rectfill"));
        WriteFileBytes(Dir.File("b.eps"), Eps("newpath 0 0 moveto 100 100 lineto stroke"));
    }

    TTempDir Dir;
};

TEST_F(CliPrintTest, AJobArrivesByteForByteAsTheSameSettingsWriteToAFile)
{
    // The one-sided case uses the negation of this matcher: it only demands that the two-sided
    // option is absent, not that some other value is present.
    const testing::Matcher<const std::string&> twoSided = HasSubstr("sides=two-sided-long-edge");
    struct TCase
    {
        const char* Name;
        bool Duplex;
        testing::Matcher<const std::string&> Options;
    };
    for (const TCase& c :
        { TCase { "one-sided", false, Not(twoSided) }, TCase { "two-sided", true, twoSided } }) {
        SCOPED_TRACE(c.Name);
        const bool duplex = c.Duplex;
        // Jobs of the earlier case remain in the list, so a new one is recognised by the count
        // going up.
        const std::size_t before = Cupsd->Jobs().size();
        TArgs common { "-d", Dir.Path(), "--columns", "3", "--copies", "2", "a.eps;b.eps" };
        if (duplex)
            common.push_back("--duplex");
        // Both runs start from the same arguments and differ only in the target put in front, so a
        // difference in the bytes can only come from the way to the queue.
        TArgs toQueue = common;
        toQueue.insert(toQueue.begin(), { "-P", "zweite" });
        const TProcessResult printed = Cli(toQueue);
        EXPECT_EQ(printed.ExitCode, 0) << printed.Err;
        // Each copy counts: 2 files times 2 copies make 4.
        EXPECT_EQ(printed.Err, "4 Dateien verarbeitet\n");
        TArgs toFile = common;
        toFile.insert(toFile.begin(), { "-o", "same.ps" });
        ASSERT_EQ(Cli(toFile).ExitCode, 0);

        // The end of the program does not mean that the scheduler has the job ready to read, hence
        // the wait.
        ASSERT_TRUE(Cupsd->WaitForJobs(before + 1)) << Cupsd->Log();
        const int job = Cupsd->Jobs().back();
        const std::string document = ReadFileBytes(Dir.File("same.ps"));
        // Without this, two empty documents would count as equal below.
        ASSERT_FALSE(document.empty());
        // Compared inside EXPECT_TRUE so that a failure does not print two whole documents.
        EXPECT_TRUE(Cupsd->JobData(job) == document) << "the queue's job differs from the file";
        EXPECT_EQ(Cupsd->JobTitle(job), "Mosaikor: " + Dir.Path());
        EXPECT_THAT(Cupsd->JobOptions(job), c.Options);
    }
}

TEST_F(CliPrintTest, AnEmptyQueueNameIsTheDefaultDestination)
{
    // The empty name is given once as an argument of its own and once attached to the long option,
    // since the two forms are parsed differently from the command line.
    for (const TArgs& target : { TArgs { "-P", "" }, TArgs { "--printer=" } }) {
        const std::size_t before = Cupsd->Jobs().size();
        TArgs args = target;
        args.insert(args.end(), { "-d", Dir.Path(), "a.eps" });
        const TProcessResult run = Cli(args);
        EXPECT_EQ(run.ExitCode, 0) << run.Err;
        ASSERT_TRUE(Cupsd->WaitForJobs(before + 1)) << Cupsd->Log();
        EXPECT_TRUE(Cupsd->JobData(Cupsd->Jobs().back()).starts_with("%!PS-Adobe\r\n"));
    }
}

TEST_F(CliPrintTest, AQueueThatCannotTakeTheJobEndsWithTheSchedulersReason)
{
    struct TCase
    {
        std::string Queue;
        // Only the beginning is fixed, up to the colon; the scheduler's own reason follows it.
        std::string Err; // the beginning of standard error
    };
    for (const TCase& c : {
             TCase { "gibtsnicht",
                 "mosaikor-cli: Fehler beim Öffnen von gibtsnicht\nDie Warteschlange „gibtsnicht“ "
                 "gibt es nicht: " },
             TCase { "gesperrt",
                 "mosaikor-cli: Fehler beim Öffnen von gesperrt\nDer Druckdienst nimmt den Auftrag "
                 "nicht an: " },
         }) {
        const std::size_t before = Cupsd->Jobs().size();
        const TProcessResult run = Cli({ "-P", c.Queue, "-d", Dir.Path(), "a.eps" });
        EXPECT_EQ(run.ExitCode, 1) << c.Queue;
        EXPECT_THAT(run.Err, StartsWith(c.Err));
        // A refused job must not leave an entry in the scheduler.
        EXPECT_EQ(Cupsd->Jobs().size(), before);
    }
}

TEST_F(CliPrintTest, ListPrintersNamesEveryQueueAndMarksTheDefault)
{
    const TProcessResult run = Cli({ "--list-printers" });
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    // Names are padded to the longest one plus two spaces: "gesperrt" has 8 characters, so
    // descriptions start at column 11. The default mark follows the description.
    EXPECT_EQ(run.Out,
        "gesperrt  Nimmt nichts an\n"
        "roh       Mosaikor-Testwarteschlange  (Standard)\n"
        "zweite    Zweite Warteschlange\n");
    EXPECT_EQ(run.Err, "");
}

TEST(CliSchedulerTest, ASchedulerThatIsNotRunningIsSaid)
{
    // This test stops its scheduler, so it starts one of its own instead of using the fixture's.
    TPrivateCupsd cupsd;
    if (!cupsd.Running())
        GTEST_SKIP() << cupsd.SkipReason();
    cupsd.Stop();
    TTempDir dir;
    WriteFileBytes(dir.File("a.eps"), Eps("10 10 80 80 rectfill"));
    const TProcessResult print = Cli({ "-P", "roh", "-d", dir.Path(), "a.eps" });
    EXPECT_EQ(print.ExitCode, 1);
    // Printing names the target it could not open before the reason; the listing below has no
    // target and gives the reason alone.
    EXPECT_THAT(print.Err,
        StartsWith(
            "mosaikor-cli: Fehler beim Öffnen von roh\nDer Druckdienst (CUPS) antwortet nicht: "));
    const TProcessResult list = Cli({ "--list-printers" });
    EXPECT_EQ(list.ExitCode, 1);
    EXPECT_THAT(list.Err, StartsWith("mosaikor-cli: Der Druckdienst (CUPS) antwortet nicht: "));
    EXPECT_EQ(list.Out, "");
}

class CliGhostscriptOutputTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_GHOSTSCRIPT();
        MakeCaptionFiles(Dir);
    }
    TTempDir Dir;
};

TEST_F(CliGhostscriptOutputTest, APdfPassesTheChecksAndHoldsEveryCaptionAsText)
{
    // One column, so each file has a page; the last page break leaves an empty page.
    const TProcessResult run = Cli(
        { "-d", Dir.Path(), "-o", "Bogen.PDF", "--columns", "1", "--paper", "21.0x29.7", "*.eps" });
    // The extension in capitals, .PDF, is enough to choose the PDF format.
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const std::string pdf = Dir.File("Bogen.PDF");
    const TProcessResult check = RunProcess("qpdf", { "--check", pdf });
    EXPECT_EQ(check.ExitCode, 0) << check.Out << check.Err;
    // 4 names and the empty last page make 5.
    EXPECT_EQ(PdfInfo(pdf, "Pages"), std::to_string(CaptionNames.size() + 1));
    // A centimetre counts as 28.35 points: 21.0 * 28.35 = 595.35, and 29.7 * 28.35 = 841.995,
    // expected here as 842.
    EXPECT_THAT(PdfInfo(pdf, "Page size"), StartsWith("595.35 x 842"));
    const TProcessResult text = RunProcess("pdftotext", { "-enc", "UTF-8", pdf, "-" });
    for (const std::string& name : CaptionNames)
        EXPECT_THAT(text.Out, HasSubstr(name));
    // No PostScript file was made on the way.
    for (const auto& entry : fs::directory_iterator(Dir.Path()))
        EXPECT_NE(entry.path().extension(), ".ps") << entry.path();
}

TEST_F(CliGhostscriptOutputTest, AFileWithAnErrorOfItsOwnIsMarkedInItsCellOfThePdf)
{
    // A directory apart from the fixture's, so that *.eps matches just these two files.
    TTempDir dir;
    for (const char* name : { "error.eps", "good.eps" })
        fs::copy_file(
            fs::path(MOSAIKOR_SOURCE_DIR) / "tests/job/sheet/data" / name, dir.File(name));
    const TProcessResult run = Cli({ "-d", dir.Path(), "-o", "e.pdf", "*.eps" });
    // A PostScript error inside one picture is shown on the sheet and does not make the job fail.
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const TProcessResult text =
        RunProcess("pdftotext", { "-enc", "UTF-8", dir.File("e.pdf"), "-" });
    EXPECT_THAT(text.Out, HasSubstr("PostScript-Fehler"));
    EXPECT_THAT(text.Out, HasSubstr("good.eps"));
}

TEST_F(CliGhostscriptOutputTest, TheFormatOptionWritesPdfToStandardOutput)
{
    // Standard output has no extension to tell the format by, so --format has to.
    const TProcessResult run = Cli({ "-d", Dir.Path(), "-o", "-", "--format", "pdf", "*.eps" });
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    ASSERT_TRUE(run.Out.starts_with("%PDF-")) << run.Out.substr(0, 20);
    WriteFileBytes(Dir.File("out.pdf"), run.Out);
    EXPECT_EQ(RunProcess("qpdf", { "--check", Dir.File("out.pdf") }).ExitCode, 0);
    // --format ps keeps PostScript whatever the name says.
    ASSERT_EQ(Cli({ "-d", Dir.Path(), "-o", "x.pdf", "--format", "ps", "*.eps" }).ExitCode, 0);
    EXPECT_TRUE(ReadFileBytes(Dir.File("x.pdf")).starts_with("%!PS-Adobe\r\n"));
}

TEST_F(CliGhostscriptOutputTest, PngPagesComeOneFileEachInTheirSize)
{
    // 150 is the default and runs without the option; the run at 72 then overwrites the same page
    // names.
    for (const int resolution : { 150, 72 }) {
        TArgs args { "-d", Dir.Path(), "-o", "seite.png", "--columns", "1", "*.eps" };
        if (resolution != 150)
            args.insert(args.end(), { "--resolution", std::to_string(resolution) });
        const TProcessResult run = Cli(args);
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        const std::size_t pages = CaptionNames.size() + 1;
        // The default paper is 21.0 by 29.6 cm. At 150 dpi the width is 595.35 / 72 * 150 =
        // 1240.3, so 1240 pixels, and the height 839.16 / 72 * 150 = 1748.25, so 1748; at 72 dpi
        // they are 595 and 839.
        const long width = std::lround(21.0 * 28.35 / 72 * resolution);
        const long height = std::lround(29.6 * 28.35 / 72 * resolution);
        // Goes one page past the end to see that no further file was made.
        for (std::size_t page = 1; page <= pages + 1; ++page) {
            const std::string name = Dir.File("seite-" + std::to_string(page) + ".png");
            if (page > pages) {
                EXPECT_FALSE(fs::exists(name)) << name;
                continue;
            }
            const testutil::TPngSize size = testutil::PngSize(name);
            EXPECT_EQ(size.Width, width) << name;
            EXPECT_EQ(size.Height, height) << name;
        }
        // The name given is only the pattern for the numbered pages and never a file itself.
        EXPECT_FALSE(fs::exists(Dir.File("seite.png")));
    }
}

// A small picture in PNG, made by Ghostscript as the pages are.
void WritePngPicture(const std::string& Path)
{
    // Fills the whole 20 by 10 pixel page with grey; the PostScript comes from the command line,
    // so no input file is needed.
    const TProcessResult gs = RunProcess("gs",
        { "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=png16m", "-r72", "-g20x10",
            "-sOutputFile=" + Path, "-c", "0.5 setgray clippath fill showpage" });
    // A failed ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_EQ(gs.ExitCode, 0) << gs.Err;
}

// "mosaikor-cli -o out.png '*'" in the folder of the pictures: its own pages match the pattern,
// page 1 made (and empty) before the names are searched, a page of an earlier run complete.
// None is read as a picture, nor reached by a link or another spelling; a PNG file of another
// name is (out-07.png is not how a page is named).
TEST_F(CliGhostscriptOutputTest, ThePngPagesOfTheJobAreNoPicturesOfIt)
{
    TTempDir dir;
    WriteFileBytes(dir.File("bild.eps"), Eps("10 10 80 80 rectfill"));
    WritePngPicture(dir.File("foto.png"));
    WritePngPicture(dir.File("out-07.png"));
    // A page of an earlier, longer run, and a link to it; this run removes the page.
    WritePngPicture(dir.File("out-7.png"));
    // The link's target is relative and is resolved in the directory of the link.
    fs::create_symlink("out-7.png", dir.File("verweis.png"));

    // Columns of three: the three pictures make one page.
    const TProcessResult run =
        Cli({ "-d", dir.Path(), "-o", "out.png", "--columns", "3", "*", "./out-1.png" });
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    // Three placed: bild.eps, foto.png, out-07.png; no message on the way.
    EXPECT_EQ(run.Err, "3 Dateien verarbeitet\n");
    EXPECT_TRUE(fs::exists(dir.File("out-1.png")));
    EXPECT_FALSE(fs::exists(dir.File("out-2.png")));
    EXPECT_FALSE(fs::exists(dir.File("out-7.png")));
    EXPECT_TRUE(fs::exists(dir.File("out-07.png")));
}

TEST_F(CliGhostscriptOutputTest, AGhostscriptErrorIsReportedAndEndsWithStatusOne)
{
    // Pages wider than PNG allows (a million pixels): Ghostscript itself fails at the output.
    // A name that finds nothing leaves the page empty, so that Ghostscript gets there at once.
    const TProcessResult run = Cli({ "-d", Dir.Path(), "-o", "riesig.png", "--paper", "1000x1000",
        "--resolution", "4800", "keine.eps" });
    // The name without a match would give status 3 on its own; the failed output takes precedence.
    EXPECT_EQ(run.ExitCode, 1);
    // The leading line break shows that another message, the warning about keine.eps, stands
    // before this one. The width asked for is 1000 * 28.35 / 72 * 4800 = 1890000 pixels.
    EXPECT_THAT(run.Err,
        HasSubstr("\nmosaikor-cli: Fehler beim Schreiben nach " + Dir.File("riesig.png")
            + "\nGhostscript meldet: "));
    EXPECT_THAT(run.Err, HasSubstr("(Exit-Status 1)"));
    // What Ghostscript had begun is gone.
    for (const auto& entry : fs::directory_iterator(Dir.Path()))
        EXPECT_NE(entry.path().extension(), ".png") << entry.path();
}

TEST_F(CliGhostscriptOutputTest, AMissingGhostscriptNamesThePackage)
{
    TTempDir emptyPath;
    // Copied into a string at once, because the pointer from getenv may not survive the setenv
    // that follows.
    const std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", emptyPath.Path().c_str(), 1);
    // The child inherits the changed PATH. No check stands before PATH is restored, so a failure
    // cannot leave the later tests without their tools.
    const TProcessResult run = Cli({ "-d", Dir.Path(), "-o", "a.pdf", "*.eps" });
    ::setenv("PATH", saved.c_str(), 1);
    EXPECT_EQ(run.ExitCode, 1);
    // A missing Ghostscript is reported as a failure to open the target, unlike an error during
    // its work, which is a failure to write.
    EXPECT_EQ(run.Err,
        "mosaikor-cli: Fehler beim Öffnen von " + Dir.File("a.pdf")
            + "\nGhostscript ist nicht installiert (Paket „ghostscript“).\n");
    EXPECT_FALSE(fs::exists(Dir.File("a.pdf")));
}

} // namespace
