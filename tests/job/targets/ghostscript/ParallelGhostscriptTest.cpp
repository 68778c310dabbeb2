#include "job/targets/ghostscript/GhostscriptSink.h"

#include "job/sheet/RunJob.h"
#include "lib/Errors.h"

#include "PrintOutputChecks.h"
#include "testutil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QStandardPaths>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testing::HasSubstr;
using testutil::PdfInfo;
using testutil::ReadFileBytes;
using testutil::RunProcess;
using testutil::TTempDir;
using testutil::WriteFileBytes;

// Files of different looks and names, enough for several pages in two columns; each with
// Padding bytes of comment lines after its drawing, as a preview or producer data would be.
void MakeSheetFiles(const TTempDir& Dir, int Count, std::size_t Padding = 0)
{
    std::string padding;
    while (padding.size() < Padding)
        padding += "% Vorschau 0123456789abcdef0123456789abcdef0123456789abcdef0123\n";
    for (int i = 0; i < Count; ++i) {
        const std::string gray = std::to_string((i % 10) / 10.0);
        WriteFileBytes(Dir.File("bild" + std::to_string(100 + i) + ".eps"),
            "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 100\n%%Page: 1 1\n" + gray
                + " setgray " + std::to_string(i % 50) + " 10 50 80 rectfill\n" + padding);
    }
}

JobSettings SheetSettings(const TTempDir& Files, const std::string& Target, int Jobs)
{
    JobSettings settings;
    settings.Directory = Files.Path();
    settings.Files = "*.eps";
    settings.Layout = 1;
    settings.LayoutCount = 2;
    settings.Printer = 0;
    settings.PrintFile = Target;
    settings.Resolution = 30;
    settings.Jobs = Jobs;
    return settings;
}

void RunSheet(const JobSettings& Settings)
{
    testutil::TRecordingFeedback feedback;
    const TJobResult result = RunJob(Settings, feedback, testutil::BuiltTools());
    ASSERT_FALSE(result.Failed) << (feedback.WriteErrors.empty() ? std::string()
                                                                 : feedback.WriteErrors[0]);
}

// Ghostscript behind a script of the same name that notes each start's process id, first in
// PATH while the object lives.
class TCountedGhostscript
{
public:
    TCountedGhostscript()
    {
        const std::string real = QStandardPaths::findExecutable("gs").toStdString();
        const std::string script = FDir.File("gs");
        WriteFileBytes(
            script, "#!/bin/sh\necho $$ >> '" + Log() + "'\nexec '" + real + "' \"$@\"\n");
        ::chmod(script.c_str(), 0755);
        const char* path = std::getenv("PATH");
        FOldPath = path ? path : "";
        ::setenv("PATH", (FDir.Path() + ":" + FOldPath).c_str(), 1);
    }
    ~TCountedGhostscript() { ::setenv("PATH", FOldPath.c_str(), 1); }

    std::vector<int> Started() const
    {
        std::ifstream in(Log());
        std::vector<int> pids;
        for (int pid = 0; in >> pid;)
            pids.push_back(pid);
        return pids;
    }

private:
    std::string Log() const { return FDir.File("gestartet"); }

    TTempDir FDir;
    std::string FOldPath;
};

// TMPDIR set to a folder of the test while the object lives: what the target makes there
// (its private folders) can be seen.
class TOwnTemporaryFolder
{
public:
    TOwnTemporaryFolder()
    {
        const char* old = std::getenv("TMPDIR");
        FHadOld = old != nullptr;
        FOld = old ? old : "";
        ::setenv("TMPDIR", FDir.Path().c_str(), 1);
    }
    ~TOwnTemporaryFolder()
    {
        if (FHadOld)
            ::setenv("TMPDIR", FOld.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    // What is left in it, empty when nothing is.
    std::string Left() const
    {
        std::string left;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(FDir.Path()))
            left += entry.path().string() + "\n";
        return left;
    }

private:
    TTempDir FDir;
    std::string FOld;
    bool FHadOld = false;
};

class ParallelGhostscriptTest : public ::testing::Test
{
protected:
    void SetUp() override { SKIP_WITHOUT_GHOSTSCRIPT(); }
};

TEST_F(ParallelGhostscriptTest, APdfOfFourProcessesIsThePdfOfOne)
{
    TTempDir files;
    MakeSheetFiles(files, 40);
    TTempDir out;
    const std::string one = out.File("eins.pdf");
    const std::string four = out.File("vier.pdf");
    RunSheet(SheetSettings(files, one, 1));
    RunSheet(SheetSettings(files, four, 4));

    const auto check = RunProcess("qpdf", { "--check", four });
    EXPECT_EQ(check.ExitCode, 0) << check.Out << check.Err;
    const std::string pages = PdfInfo(one, "Pages");
    ASSERT_GE(std::stoi(pages), 5) << "several pages for each of the processes";
    EXPECT_EQ(PdfInfo(four, "Pages"), pages);
    EXPECT_EQ(PdfInfo(four, "Page size"), PdfInfo(one, "Page size"));
    EXPECT_EQ(PdfInfo(four, "Title"), PdfInfo(one, "Title"));
    EXPECT_EQ(PdfInfo(four, "Creator"), PdfInfo(one, "Creator"));

    const auto textOne = RunProcess("pdftotext", { "-enc", "UTF-8", one, "-" });
    const auto textFour = RunProcess("pdftotext", { "-enc", "UTF-8", four, "-" });
    ASSERT_EQ(textOne.ExitCode, 0);
    EXPECT_NE(textOne.Out.find("bild139.eps"), std::string::npos);
    EXPECT_EQ(textFour.Out, textOne.Out);

    const std::vector<testutil::TGrayPage> lookOne = testutil::RenderPages(one, 40);
    const std::vector<testutil::TGrayPage> lookFour = testutil::RenderPages(four, 40);
    ASSERT_EQ(lookOne.size(), static_cast<std::size_t>(std::stoi(pages)));
    ASSERT_EQ(lookFour.size(), lookOne.size());
    for (std::size_t page = 0; page < lookOne.size(); ++page)
        EXPECT_TRUE(lookFour[page].Pixels == lookOne[page].Pixels) << "page " << page + 1;
}

TEST_F(ParallelGhostscriptTest, PngPagesOfFourProcessesAreThoseOfOne)
{
    TTempDir files;
    MakeSheetFiles(files, 40);
    TTempDir one;
    TTempDir four;
    RunSheet(SheetSettings(files, one.File("bogen.png"), 1));
    // Pages left by an earlier, longer job of the same name go; the others stay.
    WriteFileBytes(four.File("bogen-99.png"), "alt");
    RunSheet(SheetSettings(files, four.File("bogen.png"), 4));
    int pages = 0;
    while (std::filesystem::exists(one.File("bogen-" + std::to_string(pages + 1) + ".png")))
        ++pages;
    ASSERT_GE(pages, 5);
    for (int page = 1; page <= pages; ++page) {
        const std::string name = "bogen-" + std::to_string(page) + ".png";
        // The same device and compression: the same pixels are the same bytes.
        EXPECT_TRUE(ReadFileBytes(four.File(name)) == ReadFileBytes(one.File(name))) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(four.File("bogen-" + std::to_string(pages + 1) + ".png")));
    EXPECT_FALSE(std::filesystem::exists(four.File("bogen-99.png")));
}

TEST_F(ParallelGhostscriptTest, ProcessesAreNeverMoreThanPages)
{
    struct TCase
    {
        int Files;
        int Jobs;
        std::size_t Processes;
    };
    // Two columns hold four files a page (two rows).
    const TCase cases[] = { { 1, 4, 1 }, { 1, 0, 1 }, { 40, 4, 4 }, { 40, 1, 1 }, { 5, 4, 2 },
        { 5, 0, 2 } };
    for (const TCase& test : cases) {
        TTempDir files;
        MakeSheetFiles(files, test.Files);
        TTempDir out;
        TCountedGhostscript gs;
        for (const char* name : { "bogen.pdf", "bogen.png" }) {
            const std::size_t before = gs.Started().size();
            RunSheet(SheetSettings(files, out.File(name), test.Jobs));
            EXPECT_EQ(gs.Started().size() - before, test.Processes)
                << test.Files << " files, --jobs " << test.Jobs << ", " << name;
        }
        EXPECT_TRUE(std::filesystem::exists(out.File("bogen.pdf")));
        EXPECT_TRUE(std::filesystem::exists(out.File("bogen-1.png")));
    }
}

// A document of Pages pages written as the job writes it, with its marks; page Failing (from 1)
// holds a name PostScript does not know, and every page takes a while when Slow. With Planned,
// the writer reckons with that many pages once its first page has begun.
void WriteDocument(TByteSink& Sink, int Pages, int Failing, bool Slow, int Planned = 0)
{
    const auto line = [&Sink](const std::string& Text) {
        Sink.Write(Text.data(), Text.size());
        Sink.Write("\r\n", 2);
    };
    line("%!PS-Adobe");
    line("/psdict 120 dict def psdict begin");
    for (int page = 1; page <= Pages; ++page) {
        Sink.BeginPage();
        line("%%Page: " + std::to_string(page) + " " + std::to_string(page));
        if (page == 1 && Planned > 0)
            Sink.PlanPages(Planned);
        if (Slow)
            line("0 1 40000000 { pop } for");
        if (page == Failing)
            line("keinsolcherbefehl");
        line("/Helvetica findfont 20 scalefont setfont 50 50 moveto (Seite " + std::to_string(page)
            + ") show showpage");
    }
    Sink.BeginTrailer();
    line("end");
    line("%%Trailer");
    line("%%Pages: " + std::to_string(Pages));
    line("%%EOF");
    Sink.ExpectPages(Pages);
}

TGhostscriptTarget FourProcesses(TGhostscriptDevice Device, const std::string& Path)
{
    TGhostscriptTarget target;
    target.PdfMergeModule = MOSAIKOR_PDF_MERGE;
    target.Device = Device;
    target.Path = Path;
    target.Name = Path;
    target.Resolution = 20;
    target.Processes = 4;
    return target;
}

bool Gone(int Pid) { return ::kill(Pid, 0) != 0 && errno == ESRCH; }

TEST_F(ParallelGhostscriptTest, ACancelEndsEveryProcessAndLeavesNothing)
{
    for (const TGhostscriptDevice device : { TGhostscriptDevice::Pdf, TGhostscriptDevice::Png }) {
        TTempDir out;
        TCountedGhostscript gs;
        TOwnTemporaryFolder temporary;
        std::atomic<bool> cancel { false };
        TGhostscriptTarget target = FourProcesses(device, out.File("bogen.pdf"));
        if (device == TGhostscriptDevice::Png)
            target.Path = out.File("bogen.png");
        target.CancelRequested = [&cancel] { return cancel.load(); };
        auto sink = OpenGhostscriptSink(target);
        WriteDocument(*sink, 8, 0, true);
        std::thread canceller([&gs, &cancel] {
            testutil::WaitUntil(
                [&gs] { return gs.Started().size() >= 4; }, std::chrono::seconds(4));
            cancel = true;
        });
        const auto began = std::chrono::steady_clock::now();
        EXPECT_THROW(sink->Finish(), EJobCancelled);
        canceller.join();
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));
        sink->Abort();
        const std::vector<int> started = gs.Started();
        EXPECT_EQ(started.size(), 4u);
        for (const int pid : started)
            EXPECT_TRUE(Gone(pid)) << "Ghostscript " << pid << " still there";
        EXPECT_TRUE(std::filesystem::is_empty(out.Path()));
        EXPECT_EQ(temporary.Left(), "") << "private folders left";
    }
}

TEST_F(ParallelGhostscriptTest, AFailingProcessFailsTheTargetWithItsReasonAndRemovesItsFiles)
{
    struct TCase
    {
        TGhostscriptDevice Device;
        const char* Name;
        int Failing;
    };
    const TCase cases[] = { { TGhostscriptDevice::Pdf, "bogen.pdf", 3 },
        { TGhostscriptDevice::Png, "bogen.png", 3 }, { TGhostscriptDevice::Pdf, "bogen.pdf", 1 },
        { TGhostscriptDevice::Png, "bogen.png", 8 } };
    for (const TCase& test : cases) {
        TTempDir out;
        TCountedGhostscript gs;
        TOwnTemporaryFolder temporary;
        auto sink = OpenGhostscriptSink(FourProcesses(test.Device, out.File(test.Name)));
        std::string message;
        try {
            WriteDocument(*sink, 8, test.Failing, false);
            sink->Finish();
        } catch (const EWriteError& failure) {
            message = failure.what();
            sink->Abort();
        }
        EXPECT_NE(message.find("Ghostscript meldet"), std::string::npos)
            << test.Name << " page " << test.Failing << ": " << message;
        EXPECT_NE(message.find("keinsolcherbefehl"), std::string::npos) << message;
        EXPECT_TRUE(std::filesystem::is_empty(out.Path())) << test.Name << " " << test.Failing;
        EXPECT_EQ(temporary.Left(), "");
        for (const int pid : gs.Started())
            EXPECT_TRUE(Gone(pid));
    }
}

TEST_F(ParallelGhostscriptTest, AMissingMergeModuleFailsTheJobWithItsReasonAndLeavesNothing)
{
    TTempDir files;
    MakeSheetFiles(files, 40);
    TTempDir out;
    TTempDir noModule;
    const std::string module = noModule.File("mosaikor-pdfmerge.so");
    TJobTools tools = testutil::BuiltTools();
    tools.PdfMergeModule = module;
    TCountedGhostscript gs;
    TOwnTemporaryFolder temporary;
    testutil::TRecordingFeedback feedback;
    const TJobResult result =
        RunJob(SheetSettings(files, out.File("bogen.pdf"), 4), feedback, tools);
    EXPECT_TRUE(result.Failed);
    ASSERT_EQ(feedback.WriteErrors.size(), 1u);
    EXPECT_THAT(feedback.WriteErrors[0], HasSubstr("PDF-Teile lassen sich nicht zusammenfügen: "));
    // The loader's own words, which name the file it looked for.
    EXPECT_THAT(feedback.WriteErrors[0], HasSubstr(module));
    EXPECT_EQ(gs.Started().size(), 4u);
    EXPECT_TRUE(std::filesystem::is_empty(out.Path()));
    EXPECT_EQ(temporary.Left(), "");
    for (const int pid : gs.Started())
        EXPECT_TRUE(Gone(pid));
}

// A target that takes no more bytes while the merge writes (a full disk) fails the job with
// the target's reason; the merge lets the rest of its file go instead of ending the program.
TEST_F(ParallelGhostscriptTest, AFullTargetFailsTheMergeWithTheTargetsReason)
{
    TTempDir files;
    MakeSheetFiles(files, 40);
    TTempDir out;
    const std::string full = testutil::MakeCharDevice(out, "voll.pdf", testutil::FullDevice);
    if (full.empty())
        GTEST_SKIP() << "Hier lassen sich keine Geräte anlegen (mknod)";
    TOwnTemporaryFolder temporary;
    testutil::TRecordingFeedback feedback;
    const TJobResult result =
        RunJob(SheetSettings(files, full, 4), feedback, testutil::BuiltTools());
    EXPECT_TRUE(result.Failed);
    ASSERT_EQ(feedback.WriteErrors.size(), 1u);
    EXPECT_THAT(feedback.WriteErrors[0], HasSubstr("Fehler beim Schreiben nach " + full));
    EXPECT_EQ(temporary.Left(), "");
}

TEST_F(ParallelGhostscriptTest, EveryPageOfFourProcessesIsMadeOnce)
{
    TTempDir out;
    auto sink = OpenGhostscriptSink(FourProcesses(TGhostscriptDevice::Pdf, out.File("b.pdf")));
    WriteDocument(*sink, 11, 0, false);
    sink->Finish();
    EXPECT_EQ(PdfInfo(out.File("b.pdf"), "Pages"), "11");
    const auto text = RunProcess("pdftotext", { out.File("b.pdf"), "-" });
    // The pages in the document's order, though four processes made them.
    std::size_t at = 0;
    for (int page = 1; page <= 11; ++page) {
        const std::size_t found = text.Out.find("Seite " + std::to_string(page) + "\n", at);
        ASSERT_NE(found, std::string::npos) << "page " << page << " in order:\n" << text.Out;
        at = found;
    }
}

// The writer reckoned with more pages than came (files it could not read): every process starts
// at once, and those left without a page leave nothing behind.
TEST_F(ParallelGhostscriptTest, ProcessesStartedForPagesThatDidNotComeLeaveNothing)
{
    for (const TGhostscriptDevice device : { TGhostscriptDevice::Pdf, TGhostscriptDevice::Png }) {
        const bool pdf = device == TGhostscriptDevice::Pdf;
        SCOPED_TRACE(pdf ? "PDF" : "PNG");
        TTempDir out;
        TCountedGhostscript gs;
        TOwnTemporaryFolder temporary;
        const std::string target = out.File(pdf ? "bogen.pdf" : "bogen.png");
        auto sink = OpenGhostscriptSink(FourProcesses(device, target));
        WriteDocument(*sink, 2, 0, false, 6);
        // All four run before the end, though only two get a page.
        EXPECT_TRUE(testutil::WaitUntil(
            [&gs] { return gs.Started().size() == 4; }, std::chrono::seconds(10)));
        sink->Finish();
        for (const int pid : gs.Started())
            EXPECT_TRUE(Gone(pid)) << "Ghostscript " << pid << " still there";
        EXPECT_EQ(temporary.Left(), "") << "private folders left";
        std::vector<std::string> made;
        for (const auto& entry : std::filesystem::directory_iterator(out.Path()))
            made.push_back(entry.path().filename().string());
        if (pdf) {
            EXPECT_THAT(made, testing::ElementsAre("bogen.pdf"));
            EXPECT_EQ(PdfInfo(target, "Pages"), "2");
            const auto text = RunProcess("pdftotext", { target, "-" });
            EXPECT_THAT(text.Out, HasSubstr("Seite 1\n"));
            EXPECT_THAT(text.Out, HasSubstr("Seite 2\n"));
        } else {
            EXPECT_THAT(made, testing::UnorderedElementsAre("bogen-1.png", "bogen-2.png"));
        }
    }
}

// Few descriptors to spare: the ranges beyond the budget go through the spool files, and the
// PDF is still that of one process. With large files the spools are cut free behind the
// feeding while their last pages still wait in the pipes.
TEST_F(ParallelGhostscriptTest, RangesCopiedIntoTheSpoolGiveTheSameDocument)
{
    for (const std::size_t padding : { std::size_t { 0 }, std::size_t { 1024 * 1024 } }) {
        SCOPED_TRACE(padding);
        TTempDir files;
        MakeSheetFiles(files, 40, padding);
        TTempDir out;
        RunSheet(SheetSettings(files, out.File("eins.pdf"), 1));
        rlimit before {};
        ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
        rlimit few = before;
        few.rlim_cur = 270; // a budget of 7 files
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &few), 0);
        RunSheet(SheetSettings(files, out.File("vier.pdf"), 4));
        ::setrlimit(RLIMIT_NOFILE, &before);
        EXPECT_EQ(PdfInfo(out.File("vier.pdf"), "Pages"), PdfInfo(out.File("eins.pdf"), "Pages"));
        EXPECT_EQ(RunProcess("pdftotext", { out.File("vier.pdf"), "-" }).Out,
            RunProcess("pdftotext", { out.File("eins.pdf"), "-" }).Out);
    }
}

// A file that ends before its range fails the copy at once; one that loses its bytes while the
// process has still to read them fails the target later with the same read failure, naming it.
TEST_F(ParallelGhostscriptTest, AFileThatEndsEarlyIsAReadFailureNamingIt)
{
    TTempDir dir;
    const std::string eps = dir.File("kurz.eps");
    // More than the pipe into Ghostscript holds: some of it is still to be read when the file
    // shrinks.
    constexpr std::int64_t size = 4 * 1024 * 1024;
    WriteFileBytes(eps, std::string(size, '%'));
    for (const bool later : { false, true }) {
        const int fd = ::open(eps.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        auto sink = OpenGhostscriptSink(FourProcesses(TGhostscriptDevice::Pdf, dir.File("b.pdf")));
        std::string named;
        try {
            sink->Write("%!PS\n", 5);
            sink->BeginPage();
            // A slow first page, so the range waits in the queue while the file shrinks.
            const std::string slow = "0 1 20000000 { pop } for\n";
            sink->Write(slow.data(), slow.size());
            sink->CopyRange(fd, 0, later ? size : size + 1, eps);
            if (later) {
                ASSERT_EQ(::truncate(eps.c_str(), 10), 0);
            }
            sink->BeginTrailer();
            sink->Finish();
        } catch (const EReadError& failure) {
            named = failure.FileName();
            sink->Abort();
        }
        ::close(fd);
        EXPECT_EQ(named, eps) << (later ? "later" : "at once");
        EXPECT_FALSE(std::filesystem::exists(dir.File("b.pdf")));
        WriteFileBytes(eps, std::string(size, '%'));
    }
}

} // namespace
