// The Ghostscript targets (PDF, PNG) against hostile EPS files and targets that are no plain
// files: the real job, the real Ghostscript, the real file system.
#include "job/sheet/RunJob.h"
#include "job/targets/ghostscript/GhostscriptSink.h"
#include "platform/PlatformFile.h"

#include "PrintOutputChecks.h"
#include "testutil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;
using testutil::ReadFileBytes;
using testutil::RunProcess;
using testutil::TRecordingFeedback;
using testutil::TTempDir;
using testutil::WriteFileBytes;

std::string Eps(const std::string& Body)
{
    return "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 100\n" + Body + "\n";
}

// More than Ghostscript reads ahead at a time (4 KiB), so that the file it stops in is known.
std::string Padding() { return std::string(60, '%') + "\n" + std::string(8000, ' ') + "\n"; }

JobSettings Sheet(const TTempDir& Dir, const std::string& Output)
{
    JobSettings settings;
    settings.Directory = Dir.Path();
    settings.Files = "*.eps";
    settings.Layout = 1;
    settings.LayoutCount = 2;
    settings.Printer = 0;
    settings.PrintFile = Output;
    return settings;
}

class GhostscriptTargetSafetyTest : public ::testing::Test
{
protected:
    void SetUp() override { SKIP_WITHOUT_GHOSTSCRIPT(); }
};

// -dSAFER lets PostScript at Ghostscript's temporary folder; a sheet's EPS file must reach no
// file of the user's there, nor another file of the sheet (which lies below /tmp here too).
TEST_F(GhostscriptTargetSafetyTest, AnEpsReachesNoFileOutsideGhostscriptsOwnFolder)
{
    TTempDir dir;
    TTempDir elsewhere; // below the system's temporary folder, as a user's files may be
    const std::string secret = elsewhere.File("geheim.txt");
    WriteFileBytes(secret, "GEHEIMNIS");
    ::chmod(secret.c_str(), 0600);
    const std::string victim = dir.File("b.eps");
    const std::string victimBytes = Eps("10 10 80 80 rectfill");
    WriteFileBytes(victim, victimBytes);
    const auto attempt = [](const std::string& Code) { return "{ " + Code + " } stopped pop\n"; };
    const std::string hostile = Eps("/Helvetica findfont 10 scalefont setfont 5 50 moveto\n"
        + attempt("(" + secret + ") (r) file 20 string readstring pop show")
        + attempt("(" + elsewhere.File("neu.txt") + ") (w) file dup (x) writestring closefile")
        + attempt("(" + dir.File("neu.txt") + ") (w) file dup (x) writestring closefile")
        + attempt("(" + victim + ") (w) file closefile")
        // Its own temporary folder is the one it may use.
        + attempt("(TMPDIR) getenv pop (/spur) concatstrings (w) file closefile"));
    WriteFileBytes(dir.File("a.eps"), hostile);

    for (const std::string output : { "sheet.pdf", "sheet.png" }) {
        TRecordingFeedback feedback;
        const TJobResult result =
            RunJob(Sheet(dir, dir.File(output)), feedback, testutil::BuiltTools());
        EXPECT_FALSE(result.Failed) << output;
        EXPECT_FALSE(fs::exists(elsewhere.File("neu.txt"))) << output;
        EXPECT_FALSE(fs::exists(dir.File("neu.txt"))) << output;
        EXPECT_EQ(ReadFileBytes(victim), victimBytes) << output;
    }
    const auto text = RunProcess("pdftotext", { dir.File("sheet.pdf"), "-" });
    EXPECT_THAT(text.Out, Not(HasSubstr("GEHEIMNIS")));
}

// A failed PDF job removes only a regular file that it made, never a device or a named pipe
// that stands at the target's name.
TEST_F(GhostscriptTargetSafetyTest, AFailedJobLeavesADeviceAtTheTargetsName)
{
    TTempDir dir;
    WriteFileBytes(dir.File("a.eps"), Eps("10 10 80 80 rectfill"));
    const std::string full = testutil::MakeCharDevice(dir, "full.pdf", testutil::FullDevice);
    ASSERT_FALSE(full.empty()) << "mknod";
    TRecordingFeedback feedback;
    const TJobResult result = RunJob(Sheet(dir, full), feedback, testutil::BuiltTools());
    EXPECT_TRUE(result.Failed);
    EXPECT_THAT(
        feedback.WriteErrors, ElementsAre(StartsWith("Fehler beim Schreiben nach " + full)));
    struct stat info
    {
    };
    ASSERT_EQ(::stat(full.c_str(), &info), 0) << "the device was removed";
    EXPECT_TRUE(S_ISCHR(info.st_mode));
}

// A named pipe as the PDF target is opened as the PostScript target opens one: without a
// reader the job is refused at once instead of writing into nowhere or waiting for ever.
TEST_F(GhostscriptTargetSafetyTest, ANamedPipeWithoutAReaderIsRefusedAtOnce)
{
    TTempDir dir;
    WriteFileBytes(dir.File("a.eps"), Eps("10 10 80 80 rectfill"));
    const std::string fifo = dir.File("sheet.pdf");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    JobSettings settings = Sheet(dir, fifo);
    settings.Copies = 60;
    TRecordingFeedback feedback;
    const TJobResult result = RunJob(settings, feedback, testutil::BuiltTools());
    EXPECT_TRUE(result.Failed);
    ASSERT_EQ(feedback.Errors.size(), 1u);
    EXPECT_EQ(feedback.Errors[0].Text,
        "Fehler beim Öffnen von " + fifo
            + "\nEs liest kein Programm aus dieser benannten Pipe (FIFO).");
    EXPECT_TRUE(fs::is_fifo(fifo));
}

// A file that ends the interpreter ends Ghostscript with status 0 and a document without the
// later files: that is a failure that names the file, and no target is left.
TEST_F(GhostscriptTargetSafetyTest, AFileThatEndsGhostscriptFailsTheJobNamingIt)
{
    TTempDir dir;
    WriteFileBytes(dir.File("a.eps"), Eps("10 10 80 80 rectfill\n" + Padding()));
    WriteFileBytes(dir.File("b.eps"), Eps("systemdict /quit get exec\n" + Padding()));
    WriteFileBytes(dir.File("c.eps"), Eps("10 10 80 80 rectfill\n" + Padding()));
    for (const std::string output : { "sheet.pdf", "sheet.png" }) {
        TRecordingFeedback feedback;
        const TJobResult result =
            RunJob(Sheet(dir, dir.File(output)), feedback, testutil::BuiltTools());
        EXPECT_TRUE(result.Failed) << output;
        ASSERT_EQ(feedback.WriteErrors.size(), 1u) << output;
        EXPECT_EQ(feedback.WriteErrors[0],
            "Fehler beim Schreiben nach " + dir.File(output)
                + "\nGhostscript hat vor dem Ende des Dokuments aufgehört, beim Lesen von "
                + dir.File("b.eps"));
        EXPECT_TRUE(feedback.Results.empty()) << feedback.Results.front();
        for (const auto& entry : fs::directory_iterator(dir.Path()))
            EXPECT_EQ(entry.path().extension(), ".eps") << entry.path();
    }
}

// A Ghostscript that ends well without making the document's pages has made no sheet.
TEST_F(GhostscriptTargetSafetyTest, AGhostscriptThatMakesNothingIsNoSuccess)
{
    TTempDir dir;
    TTempDir bin;
    // It reads the whole document and ends well, without a page.
    WriteFileBytes(bin.File("gs"), "#!/bin/sh\ncat >/dev/null\nexit 0\n");
    ::chmod(bin.File("gs").c_str(), 0755);
    WriteFileBytes(dir.File("a.eps"), Eps("10 10 80 80 rectfill"));
    const char* oldPath = std::getenv("PATH");
    const std::string saved = oldPath ? oldPath : "";
    ::setenv("PATH", (bin.Path() + ":" + saved).c_str(), 1);
    TRecordingFeedback feedback;
    const TJobResult result =
        RunJob(Sheet(dir, dir.File("sheet.pdf")), feedback, testutil::BuiltTools());
    ::setenv("PATH", saved.c_str(), 1);
    EXPECT_TRUE(result.Failed);
    ASSERT_EQ(feedback.WriteErrors.size(), 1u);
    EXPECT_EQ(feedback.WriteErrors[0],
        "Fehler beim Schreiben nach " + dir.File("sheet.pdf")
            + "\nGhostscript hat vor dem Ende des Dokuments aufgehört");
    EXPECT_FALSE(fs::exists(dir.File("sheet.pdf")));
}

// After a job the PNG pages of its name are exactly its own: the higher pages of an earlier,
// longer job go; what the job would never have made (another name, a link) stays.
TEST_F(GhostscriptTargetSafetyTest, APngJobLeavesExactlyItsOwnPages)
{
    TTempDir dir;
    TTempDir pages;
    WriteFileBytes(dir.File("a.eps"), Eps("10 10 80 80 rectfill"));
    JobSettings settings = Sheet(dir, pages.File("bogen.png"));
    settings.Copies = 4; // a page a copy
    TRecordingFeedback first;
    ASSERT_FALSE(RunJob(settings, first, testutil::BuiltTools()).Failed);
    ASSERT_TRUE(fs::exists(pages.File("bogen-4.png")));
    WriteFileBytes(pages.File("bogen-x.png"), "anderes");
    WriteFileBytes(pages.File("bogen-07.png"), "anderes");
    fs::create_symlink(dir.File("a.eps"), pages.File("bogen-9.png"));

    settings.Copies = 1;
    TRecordingFeedback second;
    ASSERT_FALSE(RunJob(settings, second, testutil::BuiltTools()).Failed);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(pages.Path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
        (std::vector<std::string> { "bogen-07.png", "bogen-1.png", "bogen-9.png", "bogen-x.png" }));
}

// A job that can be stopped from another thread.
class TStoppableFeedback : public TRecordingFeedback
{
public:
    bool CancelRequested() const override { return Stop; }
    std::atomic<bool> Stop = false;
};

bool IsCompletePage(const std::string& Path)
{
    const std::string bytes = ReadFileBytes(Path);
    return bytes.size() > 12 && bytes.compare(bytes.size() - 8, 4, "IEND") == 0;
}

// Two jobs cannot write one set of pages at once: while one runs, a second for the same name
// is refused as for a locked file and leaves the running job's finished pages as they are.
TEST_F(GhostscriptTargetSafetyTest, ASecondJobForTheSamePagesIsRefused)
{
    TTempDir dir;
    TTempDir pages;
    // One file a page; Ghostscript never ends the second page.
    WriteFileBytes(dir.File("a.eps"), Eps("10 10 80 80 rectfill"));
    WriteFileBytes(dir.File("b.eps"), Eps("{ } loop"));
    JobSettings settings = Sheet(dir, pages.File("bogen.png"));
    settings.LayoutCount = 1;
    TStoppableFeedback running;
    std::thread first([&] { RunJob(settings, running, testutil::BuiltTools()); });
    while (!IsCompletePage(pages.File("bogen-1.png")))
        std::this_thread::yield();
    const std::string finished = ReadFileBytes(pages.File("bogen-1.png"));
    // With a process for each page, the one that made page 1 ends while the other still runs:
    // the set stays locked all the same.
    const auto processes = [] {
        std::istringstream pids(testutil::ChildProcessesOf(::getpid()));
        return std::distance(std::istream_iterator<long>(pids), std::istream_iterator<long>());
    };
    EXPECT_TRUE(testutil::WaitUntil([&] { return processes() == 1; }, std::chrono::seconds(10)));

    JobSettings other = settings;
    other.Files = "a.eps";
    TRecordingFeedback second;
    const bool refused = RunJob(other, second, testutil::BuiltTools()).Failed;
    const bool untouched = ReadFileBytes(pages.File("bogen-1.png")) == finished;
    running.Stop = true;
    first.join();
    EXPECT_TRUE(refused);
    ASSERT_EQ(second.Errors.size(), 1u);
    EXPECT_EQ(second.Errors[0].Text,
        "Fehler beim Öffnen von " + pages.File("bogen.png") + "\n" + pages.File("bogen-1.png")
            + ": Der Prozess kann nicht auf die Datei zugreifen, da sie von einem anderen "
              "Prozess verwendet wird.");
    EXPECT_TRUE(untouched);
    EXPECT_EQ(running.Results, std::vector<std::string> { "Abgebrochen" });
}

} // namespace
