#pragma once

// Helpers shared by the tests: temporary folders, whole-file reads and writes, running
// programs (mosaikor-cli, Ghostscript), rendered pages, a feedback that records, the one wait
// for a condition, and the assertions on thrown exceptions.

#include "StringSink.h"
#include "job/settings/JobTools.h"
#include "job/sheet/JobFeedback.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

// Statement throws an ExceptionType whose message (what()) is Expected: a text, which must be
// the whole message, or a matcher of strings. Fails when it throws nothing or something else.
//
//     EXPECT_THROW_MESSAGE(ParseCliOptions(args), ECliUsageError, "ungültiger Wert ...");
//     EXPECT_THROW_MESSAGE(Open(), EFOpenError, testing::HasSubstr("LPT3"));
#define EXPECT_THROW_MESSAGE(Statement, ExceptionType, Expected)                                   \
    do {                                                                                           \
        const ::testutil::TStatement throwingStatement { [&]() { Statement; }, #Statement };       \
        EXPECT_THAT(throwingStatement, ::testing::ThrowsMessage<ExceptionType>(Expected));         \
    } while (false)

// Statement throws an ExceptionType that Matcher accepts: for what an exception carries beside
// its message (the reason alone, the file, the error number).
//
//     EXPECT_THROW_THAT(Open(), EFOpenError,
//         testing::Property("Detail", &EFOpenError::Detail, reason));
#define EXPECT_THROW_THAT(Statement, ExceptionType, Matcher)                                       \
    do {                                                                                           \
        const ::testutil::TStatement throwingStatement { [&]() { Statement; }, #Statement };       \
        EXPECT_THAT(throwingStatement, ::testing::Throws<ExceptionType>(Matcher));                 \
    } while (false)

namespace testutil {

// The tools of the build, for a job run in a test's own process: its program lies in the
// build's tests/ folder, not beside the renderer and the merge module.
inline TJobTools BuiltTools()
{
    TJobTools tools;
    tools.Renderer = MOSAIKOR_RENDER;
    tools.PdfMergeModule = MOSAIKOR_PDF_MERGE;
    return tools;
}

// The statement of the two assertions above, which their failure messages show as its text.
struct TStatement
{
    std::function<void()> Run;
    const char* Text;

    void operator()() const { Run(); }
    friend void PrintTo(const TStatement& Statement, std::ostream* Out) { *Out << Statement.Text; }
};

// Asks Condition until it holds, for at most Timeout; whether it came to hold. The one way a
// test waits for what another process or thread does: it goes on as soon as the condition
// holds, and the timeout only bounds the case that it never does.
template <class TCondition>
bool WaitUntil(TCondition&& Condition, std::chrono::milliseconds Timeout)
{
    const auto until = std::chrono::steady_clock::now() + Timeout;
    for (;;) {
        if (Condition())
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// The processes that the threads of process Pid started and that still run, separated by
// spaces (each Ghostscript process of a target with several is started by a thread of its own),
// from /proc.
inline std::string ChildProcessesOf(long long Pid)
{
    std::string children;
    std::error_code error;
    for (const auto& task :
        std::filesystem::directory_iterator("/proc/" + std::to_string(Pid) + "/task", error)) {
        std::ifstream in(task.path() / "children");
        std::string line;
        std::getline(in, line);
        children += line;
    }
    return children;
}

// A temporary folder, removed with everything in it when the object goes. The removal goes by
// bytes: QDir cannot name an entry whose name is no UTF-8 and would leave it, and the folder,
// behind.
class TTempDir
{
public:
    TTempDir() { EXPECT_TRUE(FDir.isValid()) << FDir.errorString().toStdString(); }
    ~TTempDir()
    {
        std::error_code error;
        std::filesystem::remove_all(Path(), error);
    }
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;
    std::string Path() const { return FDir.path().toStdString(); }
    // The full path of Name inside the folder.
    std::string File(const std::string& Name) const { return Path() + "/" + Name; }

private:
    QTemporaryDir FDir;
};

// A character device of the test's own: a node (mknod) named Name in Dir, so that no test
// writes into or reads from the system's /dev. The kernel's memory devices are the ones tests
// want: NullDevice takes everything, FullDevice refuses every write (ENOSPC), ZeroDevice never
// ends. The node's path, or empty when no node can be made or opened here (not root, a folder
// on a file system mounted "nodev"); the test skips then.
struct TDeviceNumber
{
    unsigned Major;
    unsigned Minor;
};
inline constexpr TDeviceNumber NullDevice { 1, 3 };
inline constexpr TDeviceNumber ZeroDevice { 1, 5 };
inline constexpr TDeviceNumber FullDevice { 1, 7 };

inline std::string MakeCharDevice(
    const TTempDir& Dir, const std::string& Name, TDeviceNumber Number)
{
    const std::string path = Dir.File(Name);
    if (::mknod(path.c_str(), S_IFCHR | 0600, ::makedev(Number.Major, Number.Minor)) != 0)
        return {};
    const int probe = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (probe < 0)
        return {};
    ::close(probe);
    return path;
}

inline std::string ReadFileBytes(const std::string& Path)
{
    std::ifstream in(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::string& Path, const std::string& Bytes)
{
    std::ofstream out(Path, std::ios::binary | std::ios::trunc);
    out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
    ASSERT_TRUE(out.good()) << "cannot write " << Path;
}

// The lines of a document whose lines end with CR LF; a last line without one counts too.
inline std::vector<std::string> SplitCrLf(const std::string& Bytes)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < Bytes.size()) {
        const std::size_t end = Bytes.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(Bytes.substr(start));
            break;
        }
        lines.push_back(Bytes.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// Size bytes of every value in a sequence that does not repeat within a page or a pipe's
// buffer, so that a piece copied to the wrong place or twice shows.
inline std::string PatternBytes(std::size_t Size)
{
    std::string bytes(Size, '\0');
    for (std::size_t i = 0; i < Size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

struct TProcessResult
{
    int ExitCode = -1; // -1: did not start, crashed or timed out
    std::string Out;
    std::string Err;
};

inline TProcessResult RunProcess(const std::string& Program, const std::vector<std::string>& Args,
    const std::string& Input = {}, int TimeoutMs = 120000, const std::string& WorkingDir = {})
{
    QProcess process;
    QStringList args;
    for (const auto& a : Args)
        args << QString::fromStdString(a);
    if (!WorkingDir.empty())
        process.setWorkingDirectory(QString::fromStdString(WorkingDir));
    process.start(QString::fromStdString(Program), args);
    TProcessResult result;
    if (!process.waitForStarted(10000))
        return result;
    if (!Input.empty())
        process.write(Input.data(), static_cast<qint64>(Input.size()));
    process.closeWriteChannel();
    const bool finished = process.waitForFinished(TimeoutMs);
    result.Out = process.readAllStandardOutput().toStdString();
    result.Err = process.readAllStandardError().toStdString();
    if (finished && process.exitStatus() == QProcess::NormalExit)
        result.ExitCode = process.exitCode();
    return result;
}

inline bool HaveGhostscript() { return !QStandardPaths::findExecutable("gs").isEmpty(); }

// Skips the test when Ghostscript is not installed: the first statement of a test, or of the
// SetUp of a fixture whose tests all run it.
//
//     void SetUp() override { SKIP_WITHOUT_GHOSTSCRIPT(); }
#define SKIP_WITHOUT_GHOSTSCRIPT()                                                                 \
    do {                                                                                           \
        if (!::testutil::HaveGhostscript())                                                        \
            GTEST_SKIP() << "Ghostscript (gs) is not installed";                                   \
    } while (false)

struct TGhostscriptResult
{
    bool Ok = false; // exit code 0 and no "Error:" in the output
    int Pages = 0; // the pages Ghostscript reported
    std::string Output;
};

// Runs the document through Ghostscript's null device: no PostScript error, and the pages.
// Ghostscript reports no pages of a PostScript document by itself, so the page device's
// EndPage procedure prints "Page " for every page that a showpage or copypage puts out.
inline TGhostscriptResult CheckWithGhostscript(const std::string& PsPath)
{
    const TProcessResult run = RunProcess("gs",
        { "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=nullpage", "-c",
            "<< /EndPage { exch pop 2 ne dup { (Page \\n) print flush } if } bind >> "
            "setpagedevice",
            "-f", PsPath });
    TGhostscriptResult result;
    result.Output = run.Out + run.Err;
    result.Ok = run.ExitCode == 0 && result.Output.find("Error:") == std::string::npos;
    std::istringstream lines(run.Out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Page ", 0) == 0)
            ++result.Pages;
    }
    return result;
}

// One page rendered in grey: 0 black, 255 white; row 0 is the top of the page.
struct TGrayPage
{
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Pixels;

    // Dark pixels (below 128) in the rectangle of the page given in PostScript points from
    // the lower-left corner; Resolution is the rendering's dots per inch.
    int InkIn(double X0, double Y0, double X1, double Y1, double Resolution) const
    {
        const double f = Resolution / 72.0;
        const int px0 = std::max(0, static_cast<int>(X0 * f));
        const int px1 = std::min(Width, static_cast<int>(X1 * f + 0.5));
        const int py0 = std::max(0, Height - static_cast<int>(Y1 * f + 0.5));
        const int py1 = std::min(Height, Height - static_cast<int>(Y0 * f));
        int ink = 0;
        for (int y = py0; y < py1; ++y) {
            for (int x = px0; x < px1; ++x) {
                if (Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(Width)
                        + static_cast<std::size_t>(x)]
                    < 128)
                    ++ink;
            }
        }
        return ink;
    }
};

inline bool ReadPgm(const std::string& Path, TGrayPage& Page)
{
    const std::string bytes = ReadFileBytes(Path);
    // The header: "P5", width, height, maximum, separated by white space; "#" starts a comment.
    std::size_t pos = 0;
    auto nextToken = [&]() {
        for (;;) {
            while (pos < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[pos])))
                ++pos;
            if (pos < bytes.size() && bytes[pos] == '#') {
                while (pos < bytes.size() && bytes[pos] != '\n')
                    ++pos;
                continue;
            }
            break;
        }
        const std::size_t start = pos;
        while (pos < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[pos])))
            ++pos;
        return bytes.substr(start, pos - start);
    };
    const std::string magic = nextToken();
    Page.Width = std::atoi(nextToken().c_str());
    Page.Height = std::atoi(nextToken().c_str());
    const int maxValue = std::atoi(nextToken().c_str());
    if (magic != "P5" || Page.Width <= 0 || Page.Height <= 0 || maxValue != 255)
        return false;
    const std::size_t offset = pos + 1; // one white-space byte ends the header
    const auto count = static_cast<std::size_t>(Page.Width) * static_cast<std::size_t>(Page.Height);
    if (bytes.size() < offset + count)
        return false;
    Page.Pixels.assign(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
        bytes.begin() + static_cast<std::ptrdiff_t>(offset + count));
    return true;
}

// Renders every page of the document to grey pixels (pgmraw) at Resolution dpi.
// Output receives what Ghostscript printed; an empty result means it failed.
inline std::vector<TGrayPage> RenderPages(
    const std::string& PsPath, int Resolution, std::string* Output = nullptr)
{
    TTempDir dir;
    const TProcessResult run = RunProcess("gs",
        { "-dSAFER", "-dBATCH", "-dNOPAUSE", "-q", "-sDEVICE=pgmraw",
            "-r" + std::to_string(Resolution), "-sOutputFile=" + dir.File("page-%04d.pgm"),
            PsPath });
    if (Output)
        *Output = run.Out + run.Err;
    std::vector<TGrayPage> pages;
    if (run.ExitCode != 0)
        return pages;
    for (int n = 1;; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "page-%04d.pgm", n);
        TGrayPage page;
        if (!QFile::exists(QString::fromStdString(dir.File(name)))
            || !ReadPgm(dir.File(name), page))
            break;
        pages.push_back(std::move(page));
    }
    return pages;
}

// A feedback that records what the job showed.
class TRecordingFeedback : public TJobFeedback
{
public:
    struct TMessage
    {
        std::string Title;
        std::string Text;
    };

    void ShowError(const std::string& Title, const std::string& Text) override
    {
        Errors.push_back({ Title, Text });
    }
    void ShowWriteError(const std::string& Text) override { WriteErrors.push_back(Text); }
    void ShowProgress(const std::string& FullPath) override { Progress.push_back(FullPath); }
    void ShowRendering(const std::string& FullPath) override { Rendering.push_back(FullPath); }
    void ShowResult(const std::string& Text) override { Results.push_back(Text); }
    void SetBusy(bool Busy) override { BusyChanges.push_back(Busy); }
    void ProcessEvents() override { ++EventRounds; }
    void ShowNothingFound(const std::string& Item) override { NothingFound.push_back(Item); }

    std::vector<TMessage> Errors;
    std::vector<std::string> NothingFound;
    std::vector<std::string> WriteErrors;
    std::vector<std::string> Progress;
    std::vector<std::string> Rendering;
    std::vector<std::string> Results;
    std::vector<bool> BusyChanges;
    int EventRounds = 0;
};

// ---------------------------------------------------------------------------------------------
// The job's writers (captions, thumbnail blocks): what they put into an output stream.

// The bytes that Write(sink) writes into a fresh string sink, finished.
template <class TWrite> std::string CaptureWrites(TWrite&& Write)
{
    TStringSink out;
    Write(static_cast<TByteSink&>(out));
    out.Finish();
    return out.Text();
}

} // namespace testutil
