// mosaikor-cli stopped by a signal while Ghostscript works, and its PDF on a standard output
// that takes nothing: real signals to the real program and its real child.
#include "testutil.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

namespace fs = std::filesystem;
using testutil::TTempDir;
using testutil::WriteFileBytes;

std::string Eps(const std::string& Body)
{
    return "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 100\n" + Body + "\n";
}

struct TSignalCase
{
    int Signal;
    std::string Output;
};

class CliSignalTest : public ::testing::TestWithParam<TSignalCase>
{
protected:
    void SetUp() override { SKIP_WITHOUT_GHOSTSCRIPT(); }
};

// The signal cancels the job as "Abbrechen" does: Ghostscript is ended, the files it began are
// removed, "Abgebrochen", and the exit status says which signal it was.
TEST_P(CliSignalTest, CancelsTheJobAndEndsGhostscript)
{
    const TSignalCase& c = GetParam();
    TTempDir dir;
    WriteFileBytes(dir.File("a.eps"), Eps("10 10 80 80 rectfill"));
    WriteFileBytes(dir.File("b.eps"), Eps("{ } loop")); // Ghostscript never gets past it
    QProcess cli;
    cli.start(MOSAIKOR_CLI,
        { "-d", QString::fromStdString(dir.Path()), "--columns", "1", "-o",
            QString::fromStdString(c.Output), "*.eps" });
    ASSERT_TRUE(cli.waitForStarted(10000));
    std::string gs;
    while (gs.empty() && cli.state() == QProcess::Running) {
        gs = testutil::ChildProcessesOf(cli.processId());
        std::this_thread::yield();
    }
    ASSERT_FALSE(gs.empty()) << cli.readAllStandardError().toStdString();
    // Ghostscript has made its first page; the second never ends.
    if (c.Output == "sheet.png") {
        while (!fs::exists(dir.File("sheet-1.png")))
            std::this_thread::yield();
    }

    // Every Ghostscript begun by now, whichever thread started it.
    gs += " " + testutil::ChildProcessesOf(cli.processId());
    ASSERT_EQ(::kill(static_cast<pid_t>(cli.processId()), c.Signal), 0);
    ASSERT_TRUE(cli.waitForFinished(60000));
    EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(cli.exitCode(), 128 + c.Signal);
    EXPECT_EQ(cli.readAllStandardError().toStdString(), "Abgebrochen\n");
    std::istringstream pids(gs);
    for (std::string pid; pids >> pid;) {
        EXPECT_FALSE(fs::exists("/proc/" + pid)) << "Ghostscript " << pid << " still runs";
        if (fs::exists("/proc/" + pid))
            ::kill(std::stoi(pid), SIGKILL);
    }
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        EXPECT_EQ(entry.path().extension(), ".eps") << entry.path();
}

INSTANTIATE_TEST_SUITE_P(Signals, CliSignalTest,
    ::testing::Values(TSignalCase { SIGINT, "sheet.pdf" }, TSignalCase { SIGTERM, "sheet.png" },
        TSignalCase { SIGHUP, "sheet.pdf" }));

// A PDF on a standard output that takes nothing is a write failure of the standard output.
TEST(CliStandardOutputTest, APdfOnAFullDeviceIsAWriteFailure)
{
    SKIP_WITHOUT_GHOSTSCRIPT();
    TTempDir dir;
    WriteFileBytes(dir.File("a.eps"), Eps("10 10 80 80 rectfill"));
    const std::string full = dir.File("full");
    ASSERT_EQ(::mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)), 0) << "mknod";
    QProcess cli;
    cli.setStandardOutputFile(QString::fromStdString(full));
    cli.start(MOSAIKOR_CLI,
        { "-d", QString::fromStdString(dir.Path()), "-o", "-", "--format", "pdf", "a.eps" });
    ASSERT_TRUE(cli.waitForFinished(60000));
    EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(cli.exitCode(), 1);
    EXPECT_EQ(cli.readAllStandardError().toStdString(),
        "mosaikor-cli: Fehler beim Schreiben nach Standardausgabe\nAuf dem Datenträger ist nicht "
        "genug Speicherplatz.\n");
    EXPECT_TRUE(fs::exists(full));
}

} // namespace
