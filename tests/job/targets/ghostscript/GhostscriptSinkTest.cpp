/*
 * Feeds PostScript to a Ghostscript sink and checks the PDF or PNG files that come out with qpdf,
 * pdftotext and the test helpers. Where a test needs a real sheet, MakeCaptionFiles fills a folder
 * with EPS files, SheetDocument has the job turn them into one PostScript document, and Stream or
 * direct writes pass its bytes to a sink opened for a Target. A sink is then ended by Finish,
 * which completes the output or throws, or by Abort, which takes the output away again. The last
 * test opens no sink and checks only how the output format is chosen from a request and a name.
 */
#include "job/targets/ghostscript/GhostscriptSink.h"

#include "job/sheet/RunJob.h"
#include "job/targets/OutputFormat.h"
#include "lib/Errors.h"

#include "PrintOutputChecks.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using testutil::PdfInfo;
using testutil::PngSize;
using testutil::ReadFileBytes;
using testutil::RunProcess;
using testutil::TTempDir;
using testutil::WriteFileBytes;

// Names that the caption has to escape or re-encode.
const std::vector<std::string> CaptionNames { "Größe.eps", "plan (neu).eps", "a\\b.eps",
    "Übersicht).eps" };

// Box is the four BoundingBox numbers, lower left corner before upper right: "0 0 100 100" is a
// square of 100 points.
std::string Eps(const std::string& Box, const std::string& Body)
{
    return "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: " + Box + "\n" + Body + "\n";
}

// The document the job writes for the files of Dir (columns of Columns), as bytes.
std::string SheetDocument(const TTempDir& Dir, int Columns)
{
    JobSettings settings;
    settings.Directory = Dir.Path();
    settings.Files = "*.eps";
    settings.Layout = 1;
    settings.LayoutCount = Columns;
    settings.Printer = 0;
    // The output lies in the folder the job reads from, but "*.eps" does not match sheet.ps, so
    // the job never takes its own output for an input.
    settings.PrintFile = Dir.File("sheet.ps");
    testutil::TRecordingFeedback feedback;
    const TJobResult result = RunJob(settings, feedback, testutil::BuiltTools());
    // GoogleTest's ASSERT macros need a function that returns void, so a failed job is only
    // recorded here and the function goes on.
    EXPECT_FALSE(result.Failed);
    const std::string document = ReadFileBytes(settings.PrintFile);
    // Once read, the file goes, so that the folder holds just the EPS files again; the abort test
    // looks at every entry there.
    std::filesystem::remove(settings.PrintFile);
    return document;
}

// The drawings are all the same; only the names differ, as the tests look for the captions.
void MakeCaptionFiles(const TTempDir& Dir)
{
    for (const std::string& name : CaptionNames)
        WriteFileBytes(Dir.File(name), Eps("0 0 100 100", "10 10 80 80 rectfill"));
}

void Stream(TByteSink& Sink, const std::string& Document)
{
    // In pieces of several sizes, as the job writes its lines and blocks.
    std::size_t at = 0;
    // The sizes run 1, 8, 57, 400, 2801, 19608, 67256 and so on. The remainder plus 1 lies between
    // 1 and 70001, so a piece is never empty and the loop always moves on.
    std::size_t piece = 1;
    while (at < Document.size()) {
        // The last piece is cut to what is left of the document.
        const std::size_t size = std::min(piece, Document.size() - at);
        Sink.Write(Document.data() + at, size);
        at += size;
        piece = piece * 7 % 70001 + 1;
    }
}

TGhostscriptTarget Target(TGhostscriptDevice Device, const std::string& Path)
{
    TGhostscriptTarget target;
    target.Device = Device;
    target.Path = Path;
    target.Name = Path;
    return target;
}

class GhostscriptSinkTest : public ::testing::Test
{
protected:
    // A skip raised in SetUp keeps GoogleTest from running the test body, so the tests need no
    // check of their own.
    void SetUp() override { SKIP_WITHOUT_GHOSTSCRIPT(); }
};

TEST_F(GhostscriptSinkTest, APdfHoldsThePagesThePaperAndEveryCaptionAsText)
{
    TTempDir dir;
    MakeCaptionFiles(dir);
    const std::string document = SheetDocument(dir, 1); // one file a line: two pages and more
    const std::string pdf = dir.File("Bogen.PDF");
    auto sink = OpenGhostscriptSink(Target(TGhostscriptDevice::Pdf, pdf));
    Stream(*sink, document);
    sink->Finish();

    const auto check = RunProcess("qpdf", { "--check", pdf });
    EXPECT_EQ(check.ExitCode, 0) << check.Out << check.Err;
    // One column: a cell of 20 cm, one file a page; the last page break leaves an empty page.
    const std::string pages = std::to_string(CaptionNames.size() + 1);
    // The four caption files give "5": four sheets and the empty page.
    EXPECT_EQ(PdfInfo(pdf, "Pages"), pages);
    // At 28.35 points a centimetre this is a page of 21 by 29.6 cm.
    EXPECT_EQ(PdfInfo(pdf, "Page size").substr(0, 22), "595.35 x 839.16 pts");

    const auto text = RunProcess("pdftotext", { "-enc", "UTF-8", pdf, "-" });
    ASSERT_EQ(text.ExitCode, 0) << text.Err;
    for (const std::string& name : CaptionNames)
        EXPECT_NE(text.Out.find(name), std::string::npos) << name << " in\n" << text.Out;
}

TEST_F(GhostscriptSinkTest, PngPagesAreNumberedAndSizedByTheResolution)
{
    TTempDir dir;
    MakeCaptionFiles(dir);
    const std::string document = SheetDocument(dir, 1);
    const std::size_t pages = CaptionNames.size() + 1;
    // Both rounds write the same names, so the second passes only if its smaller pages have
    // replaced those of the first.
    for (const int resolution : { 150, 36 }) {
        TGhostscriptTarget target = Target(TGhostscriptDevice::Png, dir.File("bogen.png"));
        target.Resolution = resolution;
        target.PapSize = { 10.0, 29.6 };
        auto sink = OpenGhostscriptSink(target);
        Stream(*sink, document);
        sink->Finish();
        // The size in points over 72 gives inches, times the resolution gives pixels: 10 cm is
        // about 591 pixels at 150 and 142 at 36.
        const int width = static_cast<int>(std::lround(10.0 * CmToPt / 72 * resolution));
        const int height = static_cast<int>(std::lround(29.6 * CmToPt / 72 * resolution));
        for (std::size_t page = 1; page <= pages; ++page) {
            const std::string name = dir.File("bogen-" + std::to_string(page) + ".png");
            const testutil::TPngSize size = PngSize(name);
            EXPECT_EQ(size.Width, width) << name << " at " << resolution;
            EXPECT_EQ(size.Height, height) << name << " at " << resolution;
        }
        // With four files the pages are bogen-1.png to bogen-5.png; there must be no bogen-6.png,
        // nor a file under the plain name without a number.
        EXPECT_FALSE(
            std::filesystem::exists(dir.File("bogen-" + std::to_string(pages + 1) + ".png")));
        EXPECT_FALSE(std::filesystem::exists(dir.File("bogen.png")));
    }
}

TEST_F(GhostscriptSinkTest, CopiedRangesArriveInTheirPlace)
{
    TTempDir dir;
    MakeCaptionFiles(dir);
    const std::string document = SheetDocument(dir, 2);
    // The middle third of the document comes from a file, the rest is written.
    const std::string part = dir.File("part");
    // The five bytes of "vorne" shift the document within the file, so a copy that ignored its
    // offset would bring in the wrong bytes.
    WriteFileBytes(part, "vorne" + document);
    const int fd = ::open(part.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // For a document of 3000 bytes, 0 to 999 are written, 1000 to 1999 are copied from file offset
    // 1005, and the rest is written. The three parts meet without gap or overlap.
    const std::size_t from = document.size() / 3;
    const std::size_t to = 2 * document.size() / 3;
    const std::string pdf = dir.File("a.pdf");
    auto sink = OpenGhostscriptSink(Target(TGhostscriptDevice::Pdf, pdf));
    sink->Write(document.data(), from);
    sink->CopyRange(
        fd, static_cast<std::int64_t>(5 + from), static_cast<std::int64_t>(to - from), part);
    sink->Write(document.data() + to, document.size() - to);
    // The descriptor stays open until Finish has returned and is closed by the test, which opened
    // it.
    sink->Finish();
    ::close(fd);
    const auto text = RunProcess("pdftotext", { "-enc", "UTF-8", pdf, "-" });
    for (const std::string& name : CaptionNames)
        EXPECT_NE(text.Out.find(name), std::string::npos) << name;

    // A range beyond the file's end is a read failure naming the file.
    const int again = ::open(part.c_str(), O_RDONLY);
    auto second = OpenGhostscriptSink(Target(TGhostscriptDevice::Pdf, dir.File("b.pdf")));
    try {
        // The file is only five bytes longer than the document, so this range asks for 95 bytes
        // more than there are.
        second->CopyRange(again, 0, static_cast<std::int64_t>(document.size() + 100), part);
        ADD_FAILURE() << "no read failure";
    } catch (const EReadError& failure) {
        EXPECT_EQ(failure.FileName(), part);
    }
    // After the failed copy the sink is still open; Abort ends it, and b.pdf must not remain.
    second->Abort();
    ::close(again);
    EXPECT_FALSE(std::filesystem::exists(dir.File("b.pdf")));
}

TEST_F(GhostscriptSinkTest, AGhostscriptErrorFailsTheFinishWithItsReasonAndLeavesNoFile)
{
    TTempDir dir;
    // A procedure that never closes: Ghostscript meets the end of its input inside it.
    const std::string broken = "%!PS-Adobe\r\n{ { 1 2 add\r\n";
    for (const TGhostscriptDevice device : { TGhostscriptDevice::Pdf, TGhostscriptDevice::Png }) {
        const std::string path = dir.File(device == TGhostscriptDevice::Pdf ? "x.pdf" : "x.png");
        auto sink = OpenGhostscriptSink(Target(device, path));
        sink->Write(broken.data(), broken.size());
        try {
            // Writing the broken text is not expected to throw; the failure has to surface here,
            // with Ghostscript's own message in the detail.
            sink->Finish();
            ADD_FAILURE() << "no failure for " << path;
        } catch (const EWriteError& failure) {
            EXPECT_EQ(failure.FileName(), path);
            EXPECT_NE(failure.Detail().find("Ghostscript meldet: "), std::string::npos)
                << failure.Detail();
            EXPECT_NE(failure.Detail().find("syntaxerror"), std::string::npos) << failure.Detail();
        }
        // No Abort was called and the sink still exists, so the failed Finish itself must have
        // cleared the folder. This also keeps the second round from starting with leftovers.
        EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << path;
    }
}

TEST_F(GhostscriptSinkTest, AbortEndsGhostscriptAndRemovesWhatItMade)
{
    TTempDir dir;
    MakeCaptionFiles(dir);
    const std::string document = SheetDocument(dir, 1);
    const std::string png = dir.File("p.png");
    auto sink = OpenGhostscriptSink(Target(TGhostscriptDevice::Png, png));
    // Everything but the trailer: Ghostscript has put out pages by now.
    Stream(*sink, document.substr(0, document.size() - 40));
    sink->Abort();
    // The EPS inputs share the folder with the pages, so anything with another extension was left
    // by the sink.
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        EXPECT_EQ(entry.path().extension(), ".eps") << entry.path();
}

TEST_F(GhostscriptSinkTest, ATargetThatCannotBeMadeFailsTheOpen)
{
    TTempDir dir;
    // The two failures differ in type: a PDF in a folder that does not exist cannot be created,
    // while an empty PNG name cannot be opened.
    EXPECT_THROW(OpenGhostscriptSink(Target(TGhostscriptDevice::Pdf, dir.File("no/such/a.pdf"))),
        EFCreateError);
    EXPECT_THROW(OpenGhostscriptSink(Target(TGhostscriptDevice::Png, "")), EFOpenError);
}

TEST_F(GhostscriptSinkTest, AMissingGhostscriptNamesThePackage)
{
    TTempDir dir;
    TTempDir emptyPath;
    const char* oldPath = std::getenv("PATH");
    // Copied before setenv, which may invalidate the pointer that getenv returned.
    const std::string saved = oldPath ? oldPath : "";
    ::setenv("PATH", emptyPath.Path().c_str(), 1);
    // PATH now names only an empty folder, so no gs can be found. The handler lets the test run on
    // to the line that restores PATH for later tests.
    try {
        OpenGhostscriptSink(Target(TGhostscriptDevice::Pdf, dir.File("a.pdf")));
        ADD_FAILURE() << "opened without Ghostscript";
    } catch (const EFOpenError& failure) {
        EXPECT_NE(failure.Detail().find("Paket „ghostscript“"), std::string::npos)
            << failure.Detail();
    }
    ::setenv("PATH", saved.c_str(), 1);
    EXPECT_FALSE(std::filesystem::exists(dir.File("a.pdf")));
}

TEST(FileTargetFormatTest, TheNameDecidesUnlessAFormatIsAskedFor)
{
    struct TCase
    {
        TOutputFormat Requested;
        std::string Name;
        TOutputFormat Expected;
    };
    // Case does not matter, and only the last extension counts: "a.pdf.ps" is PostScript, as is
    // "pdf", which has no dot. An explicit request wins over any name, even "-".
    const TCase cases[] = {
        { TOutputFormat::ByName, "a.pdf", TOutputFormat::Pdf },
        { TOutputFormat::ByName, "dir/A.PdF", TOutputFormat::Pdf },
        { TOutputFormat::ByName, "b.PNG", TOutputFormat::Png },
        { TOutputFormat::ByName, "PPS.PS", TOutputFormat::PostScript },
        { TOutputFormat::ByName, "pdf", TOutputFormat::PostScript },
        { TOutputFormat::ByName, "a.pdf.ps", TOutputFormat::PostScript },
        { TOutputFormat::PostScript, "a.pdf", TOutputFormat::PostScript },
        { TOutputFormat::Pdf, "-", TOutputFormat::Pdf },
        { TOutputFormat::Png, "x.ps", TOutputFormat::Png },
    };
    for (const TCase& c : cases)
        EXPECT_EQ(FileTargetFormat(c.Requested, c.Name), c.Expected) << c.Name;
}

} // namespace
