// Every target's open and write failures as the job shows them: one table, the real targets
// (files, devices made with mknod, named pipes, standard output, a private scheduler,
// Ghostscript). The first line names the target; a reason, where one is shown, stands alone on
// the second line.
#include "job/sheet/RunJob.h"
#include "platform/PlatformFile.h"

#include "PrivateCupsd.h"
#include "testutil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

using testing::StartsWith;
using testutil::TPrivateCupsd;
using testutil::TRecordingFeedback;
using testutil::TTempDir;

// A recording feedback that does something to the target once the job writes into it: when
// the first file is placed, the header has gone to the target's buffer and the file's bytes
// are about to follow.
class TFeedback : public TRecordingFeedback
{
public:
    std::function<void()> AtFirstFile;

    void ShowProgress(const std::string& FullPath) override
    {
        if (Progress.empty() && AtFirstFile)
            AtFirstFile();
        TRecordingFeedback::ShowProgress(FullPath);
    }
};

// More than a target's buffer and a pipe hold, so that the file's bytes are written after
// AtFirstFile.
void WriteEps(const TTempDir& Dir)
{
    testutil::WriteFileBytes(Dir.File("a.eps"),
        "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 100\n10 10 80 80 rectfill\n"
            + std::string(1 << 20, ' ') + "\n");
}

JobSettings Sheet(const TTempDir& Dir)
{
    JobSettings settings;
    settings.Directory = Dir.Path();
    settings.Files = "a.eps";
    return settings;
}

void RunToFile(const TTempDir& Dir, TFeedback& Feedback, const std::string& PrintFile)
{
    JobSettings settings = Sheet(Dir);
    settings.PrintFile = Dir.File(PrintFile);
    RunJob(settings, Feedback, testutil::BuiltTools());
}

void RunToPort(const TTempDir& Dir, TFeedback& Feedback, const std::string& Device)
{
    JobSettings settings = Sheet(Dir);
    settings.Printer = 1;
    RunJob(settings, Feedback, testutil::BuiltTools(), { Device, "", "", "" });
}

// Standard output of this process stands at Fd while the job runs (is closed for -1).
void RunToStandardOutput(const TTempDir& Dir, TFeedback& Feedback, int Fd, TOutputFormat Format)
{
    JobSettings settings = Sheet(Dir);
    settings.Format = Format;
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    ASSERT_GE(saved, 0);
    if (Fd >= 0)
        ::dup2(Fd, STDOUT_FILENO);
    else
        ::close(STDOUT_FILENO);
    RunJobToStandardOutput(settings, Feedback, testutil::BuiltTools());
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
}

// The kernel's full device (it takes no byte: ENOSPC), made in the test's folder.
std::string FullDevice(const TTempDir& Dir, const std::string& Name)
{
    const std::string path = Dir.File(Name);
    EXPECT_EQ(::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 7)), 0) << "mknod " << path;
    return path;
}

// What a row's run has: the test's folder, the feedback, and the row's own scheduler where it
// needs one.
struct TRun
{
    const TTempDir& Dir;
    TFeedback& Feedback;
    TPrivateCupsd* Cupsd;
};

enum class TStage { Open, Write };
enum class TNeeds { Nothing, Ghostscript, Scheduler };

struct TFailureCase
{
    std::string Name;
    TStage Stage;
    TNeeds Needs;
    // Makes the target in the folder and runs the job on it.
    std::function<void(const TRun&)> Run;
    // The message; DIR stands for the test's folder. A print queue's reason ends in the
    // scheduler's own words, which follow Expected there.
    std::string Expected;
};

std::string InFolder(std::string Text, const TTempDir& Dir)
{
    for (std::size_t at = Text.find("DIR"); at != std::string::npos; at = Text.find("DIR", at))
        Text.replace(at, 3, Dir.Path());
    return Text;
}

const std::string NotFound = "Die Datei oder der Ordner wurde nicht gefunden.";
const std::string Full = "Auf dem Datenträger ist nicht genug Speicherplatz.";

const TFailureCase Cases[] = {
    // Opening.
    { "OpenFile", TStage::Open, TNeeds::Nothing,
        [](const TRun& Row) { RunToFile(Row.Dir, Row.Feedback, "fehlt/out.ps"); },
        "Fehler beim Öffnen von DIR/fehlt/out.ps\n" + NotFound },
    { "OpenPortDevice", TStage::Open, TNeeds::Nothing,
        [](const TRun& Row) { RunToPort(Row.Dir, Row.Feedback, Row.Dir.File("lp0")); },
        "Fehler beim Öffnen von LPT1\nDIR/lp0: " + NotFound },
    { "OpenFifo", TStage::Open, TNeeds::Nothing,
        [](const TRun& Row) {
            ASSERT_EQ(::mkfifo(Row.Dir.File("out.ps").c_str(), 0600), 0);
            RunToFile(Row.Dir, Row.Feedback, "out.ps");
        },
        "Fehler beim Öffnen von DIR/out.ps\nEs liest kein Programm aus dieser benannten Pipe "
        "(FIFO)." },
    { "OpenStandardOutput", TStage::Open, TNeeds::Nothing,
        [](const TRun& Row) {
            RunToStandardOutput(Row.Dir, Row.Feedback, -1, TOutputFormat::ByName);
        },
        "Fehler beim Öffnen von Standardausgabe\n" + ReasonText(EBADF) },
    { "OpenPrintQueue", TStage::Open, TNeeds::Scheduler,
        [](const TRun& Row) { RunToPort(Row.Dir, Row.Feedback, "cups:gibtsnicht"); },
        "Fehler beim Öffnen von gibtsnicht\nDie Warteschlange „gibtsnicht“ gibt es nicht: " },
    { "OpenPdf", TStage::Open, TNeeds::Ghostscript,
        [](const TRun& Row) { RunToFile(Row.Dir, Row.Feedback, "fehlt/out.pdf"); },
        "Fehler beim Öffnen von DIR/fehlt/out.pdf\n" + NotFound },
    { "OpenPng", TStage::Open, TNeeds::Ghostscript,
        [](const TRun& Row) { RunToFile(Row.Dir, Row.Feedback, "fehlt/out.png"); },
        "Fehler beim Öffnen von DIR/fehlt/out.png\nDIR/fehlt/out-1.png: " + NotFound },
    // Writing: a file, a port or standard output names the target alone.
    { "WriteFile", TStage::Write, TNeeds::Nothing,
        [](const TRun& Row) {
            FullDevice(Row.Dir, "out.ps");
            RunToFile(Row.Dir, Row.Feedback, "out.ps");
        },
        "Fehler beim Schreiben nach DIR/out.ps" },
    { "WritePortDevice", TStage::Write, TNeeds::Nothing,
        [](const TRun& Row) { RunToPort(Row.Dir, Row.Feedback, FullDevice(Row.Dir, "lp0")); },
        "Fehler beim Schreiben nach LPT1" },
    { "WriteFifo", TStage::Write, TNeeds::Nothing,
        [](const TRun& Row) {
            const std::string fifo = Row.Dir.File("lp0");
            ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
            TPlatformFile reader;
            ASSERT_TRUE(reader.OpenForReading(fifo)) << reader.ErrorString();
            // The reader goes away: the pipe takes nothing more (EPIPE).
            Row.Feedback.AtFirstFile = [&reader]() { reader.Close(); };
            RunToPort(Row.Dir, Row.Feedback, fifo);
        },
        "Fehler beim Schreiben nach LPT1" },
    { "WriteStandardOutput", TStage::Write, TNeeds::Nothing,
        [](const TRun& Row) {
            TPlatformFile full;
            ASSERT_TRUE(full.OpenDevice(FullDevice(Row.Dir, "full"))) << full.ErrorString();
            RunToStandardOutput(Row.Dir, Row.Feedback, full.Handle(), TOutputFormat::ByName);
        },
        "Fehler beim Schreiben nach Standardausgabe" },
    // A print queue and Ghostscript say why on the second line.
    { "WritePrintQueue", TStage::Write, TNeeds::Scheduler,
        [](const TRun& Row) {
            Row.Feedback.AtFirstFile = [&Row]() { Row.Cupsd->Stop(); };
            RunToPort(Row.Dir, Row.Feedback, "cups:zweite");
        },
        "Fehler beim Schreiben nach zweite\nDer Druckdienst nimmt keine Daten mehr an: " },
    { "WritePdf", TStage::Write, TNeeds::Ghostscript,
        [](const TRun& Row) {
            FullDevice(Row.Dir, "out.pdf");
            RunToFile(Row.Dir, Row.Feedback, "out.pdf");
        },
        "Fehler beim Schreiben nach DIR/out.pdf\n" + Full },
    { "WritePdfOnStandardOutput", TStage::Write, TNeeds::Ghostscript,
        [](const TRun& Row) {
            TPlatformFile full;
            ASSERT_TRUE(full.OpenDevice(FullDevice(Row.Dir, "full"))) << full.ErrorString();
            RunToStandardOutput(Row.Dir, Row.Feedback, full.Handle(), TOutputFormat::Pdf);
        },
        "Fehler beim Schreiben nach Standardausgabe\n" + Full },
    // A page has a name of its own, which the reason names.
    { "WritePng", TStage::Write, TNeeds::Ghostscript,
        [](const TRun& Row) {
            FullDevice(Row.Dir, "out-1.png");
            RunToFile(Row.Dir, Row.Feedback, "out.png");
        },
        "Fehler beim Schreiben nach DIR/out.png\nDIR/out-1.png: " + Full },
};

class FailureMessageTest : public ::testing::TestWithParam<TFailureCase>
{
};

TEST_P(FailureMessageTest, NamesTheTargetWithTheReasonAloneBelow)
{
    const TFailureCase& c = GetParam();
    if (c.Needs == TNeeds::Ghostscript)
        SKIP_WITHOUT_GHOSTSCRIPT();
    std::optional<TPrivateCupsd> cupsd;
    if (c.Needs == TNeeds::Scheduler) {
        cupsd.emplace();
        if (!cupsd->Running())
            GTEST_SKIP() << cupsd->SkipReason();
    }
    TTempDir dir;
    WriteEps(dir);
    TFeedback feedback;
    c.Run({ dir, feedback, cupsd ? &*cupsd : nullptr });
    const std::string expected = InFolder(c.Expected, dir);
    std::vector<std::string> shown;
    if (c.Stage == TStage::Open) {
        EXPECT_TRUE(feedback.WriteErrors.empty());
        for (const auto& error : feedback.Errors) {
            EXPECT_EQ(error.Title, "Mosaikor");
            shown.push_back(error.Text);
        }
    } else {
        EXPECT_TRUE(feedback.Errors.empty());
        shown = feedback.WriteErrors;
    }
    ASSERT_EQ(shown.size(), 1u) << ::testing::PrintToString(shown);
    if (c.Needs == TNeeds::Scheduler) {
        EXPECT_THAT(shown[0], StartsWith(expected));
        EXPECT_GT(shown[0].size(), expected.size()) << "the scheduler's own words follow";
    } else {
        EXPECT_EQ(shown[0], expected);
    }
    EXPECT_TRUE(feedback.Results.empty()) << feedback.Results.front();
}

INSTANTIATE_TEST_SUITE_P(EveryTarget, FailureMessageTest, ::testing::ValuesIn(Cases),
    [](const ::testing::TestParamInfo<TFailureCase>& Info) { return Info.param.Name; });

} // namespace
