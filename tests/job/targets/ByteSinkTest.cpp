// The byte sinks on real files, pipes and devices: what reaches the target, in which order, how
// a failed read is told from a failed write, how a target that takes no data is waited for and
// left when the job is cancelled, and what an aborted file target leaves behind.
#include "job/targets/ByteSink.h"
#include "job/targets/FileSink.h"
#include "job/targets/OutputTarget.h"

#include "PortPipe.h"
#include "StringSink.h"
#include "lib/Errors.h"
#include "platform/PlatformFile.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using testutil::PatternBytes;
using testutil::ReadFileBytes;
using testutil::TTempDir;
using testutil::WriteFileBytes;
using namespace std::chrono_literals;

JobSettings FileTarget(const std::string& Path)
{
    JobSettings s;
    s.Printer = 0;
    s.PrintFile = Path;
    return s;
}

JobSettings PortTarget(int Printer)
{
    JobSettings s;
    s.Printer = Printer;
    return s;
}

TTargetOptions Ports(const std::string& Lpt1, std::function<bool()> Cancel = {})
{
    TTargetOptions options;
    options.Ports[0] = Lpt1;
    options.CancelRequested = std::move(Cancel);
    return options;
}

// An open source file for CopyRange.
struct TSource
{
    explicit TSource(const TTempDir& Dir, const std::string& Bytes)
    {
        WriteFileBytes(Dir.File("source.eps"), Bytes);
        EXPECT_TRUE(File.OpenForReading(Dir.File("source.eps"))) << File.ErrorString();
    }
    TPlatformFile File;
};

// What the sink writes: lines of its own around ranges of the source, in order.
void WriteSample(TByteSink& Sink, int Fd, std::int64_t Size)
{
    TSinkLines lines(Sink);
    lines.WriteAnsiStringLine("%!PS-Adobe");
    Sink.CopyRange(Fd, 0, Size, "source.eps");
    lines.WriteAnsiString("between");
    Sink.CopyRange(Fd, 100, 5000, "source.eps");
    Sink.CopyRange(Fd, 0, 0, "source.eps");
    lines.WriteAnsiStringLine("%%EOF");
}

std::string Expected(const std::string& Bytes)
{
    return "%!PS-Adobe\r\n" + Bytes + "between" + Bytes.substr(100, 5000) + "%%EOF\r\n";
}

TEST(ByteSinkTest, EveryTargetKindGetsTheLinesAndRangesInOrder)
{
    TTempDir dir;
    const std::string bytes = PatternBytes(300000);
    TSource source(dir, bytes);
    const auto size = static_cast<std::int64_t>(bytes.size());

    // A regular file (copy_file_range).
    {
        auto sink = OpenTarget(FileTarget(dir.File("out.ps")), {});
        WriteSample(*sink, source.File.Handle(), size);
        sink->Finish();
        EXPECT_EQ(ReadFileBytes(dir.File("out.ps")), Expected(bytes));
    }
    // A named pipe as a port, read on the other side (sendfile, with waits for the reader).
    {
        ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
        TPlatformFile holder; // a reader from the start, so the open need not wait for one
        ASSERT_TRUE(holder.OpenForReading(dir.File("fifo")));
        auto reader = std::async(std::launch::async, [&]() {
            std::ifstream in(dir.File("fifo"), std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        });
        auto sink = OpenTarget(PortTarget(1), Ports(dir.File("fifo")));
        EXPECT_EQ(sink->Name(), "LPT1");
        WriteSample(*sink, source.File.Handle(), size);
        sink->Finish();
        holder.Close();
        EXPECT_EQ(reader.get(), Expected(bytes));
    }
    // A device (sendfile), and the string sink (reads).
    {
        auto sink = OpenTarget(PortTarget(1), Ports("/dev/null"));
        WriteSample(*sink, source.File.Handle(), size);
        sink->Finish();
        TStringSink text;
        WriteSample(text, source.File.Handle(), size);
        text.Finish();
        EXPECT_EQ(text.Text(), Expected(bytes));
        EXPECT_THROW(text.Write("x", 1), EWriteError);
    }
}

// A failed read and a failed write inside one copy are told apart by their type, and each
// names its file.
TEST(ByteSinkTest, ReadAndWriteFailuresHaveTheirOwnTypes)
{
    TTempDir dir;
    const std::string bytes = PatternBytes(200000);
    TSource source(dir, bytes);

    // The source ends before the range does.
    auto file = OpenTarget(FileTarget(dir.File("out.ps")), {});
    try {
        file->CopyRange(source.File.Handle(), 1000, 300000, "source.eps");
        FAIL() << "a range beyond the end was copied";
    } catch (const EReadError& error) {
        EXPECT_EQ(error.FileName(), "source.eps");
        EXPECT_EQ(error.ErrorCode(), 0);
        EXPECT_EQ(std::string(error.what()).rfind("Fehler beim Lesen von \"source.eps\": ", 0), 0u)
            << error.what();
    }
    // The source cannot be read at all.
    TStringSink text;
    EXPECT_THROW(text.CopyRange(-1, 0, 10, "gone.eps"), EReadError);
    EXPECT_THROW(file->CopyRange(-1, 0, 10, "gone.eps"), EReadError);
    file->Abort();

    // The target refuses every write, inside the copy and at the end.
    for (const std::int64_t length : { std::int64_t { 10 }, std::int64_t { 200000 } }) {
        auto full = OpenTarget(PortTarget(1), Ports("/dev/full"));
        try {
            full->CopyRange(source.File.Handle(), 0, length, "source.eps");
            FAIL() << "/dev/full took the copy";
        } catch (const EWriteError& error) {
            EXPECT_EQ(error.FileName(), "LPT1");
            EXPECT_EQ(error.ErrorCode(), ENOSPC);
        }
    }
    auto full = OpenTarget(PortTarget(1), Ports("/dev/full"));
    TSinkLines(*full).WriteAnsiStringLine("%!PS-Adobe");
    EXPECT_THROW(full->Finish(), EWriteError);
}

TEST(ByteSinkTest, AbortRemovesAFileItMadeAndNothingElse)
{
    TTempDir dir;
    // A new file and an older document that the job emptied: both are cut short, both go.
    WriteFileBytes(dir.File("old.ps"), "an older document");
    for (const char* name : { "new.ps", "old.ps" }) {
        auto sink = OpenTarget(FileTarget(dir.File(name)), {});
        const std::string text(100000, 'x');
        sink->Write(text.data(), text.size());
        sink->Abort();
        sink->Abort();
        EXPECT_FALSE(fs::exists(dir.File(name))) << name;
        EXPECT_THROW(sink->Write("x", 1), EWriteError);
    }
    // A port's device stays; so does a file that has been put in the output's place meanwhile.
    testutil::TPortPipe printer(dir.File("lp0"));
    auto port = OpenTarget(PortTarget(1), Ports(dir.File("lp0")));
    port->Abort();
    EXPECT_TRUE(fs::exists(dir.File("lp0")));
    auto replaced = OpenTarget(FileTarget(dir.File("out.ps")), {});
    fs::rename(dir.File("out.ps"), dir.File("moved.ps"));
    WriteFileBytes(dir.File("out.ps"), "someone else's");
    replaced->Abort();
    EXPECT_EQ(ReadFileBytes(dir.File("out.ps")), "someone else's");
}

// An output file that may not grow further (a full disk, a quota, a size limit): the failure
// of the pipe stage's write reaches the job as a write failure of the target, with the
// system's error. The exit code of a child tells, since the limit is the whole process's.
[[noreturn]] void CopyBeyondTheFileSizeLimit(const std::string& Path, int Fd, std::int64_t Size)
{
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit {};
    limit.rlim_cur = limit.rlim_max = 1 << 20;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    auto sink = OpenTarget(FileTarget(Path), {});
    try {
        sink->CopyRange(Fd, 0, Size, "source.eps");
        sink->Finish();
    } catch (const EWriteError& error) {
        std::_Exit(error.FileName() == Path && error.ErrorCode() == EFBIG ? 0 : 2);
    }
    std::_Exit(1);
}

TEST(ByteSinkTest, AnOutputFileThatTakesNoMoreIsAWriteFailure)
{
    TTempDir dir;
    const std::string bytes = PatternBytes(4 << 20);
    TSource source(dir, bytes);
    EXPECT_EXIT(
        CopyBeyondTheFileSizeLimit(dir.File("out.ps"), source.File.Handle(), std::ssize(bytes)),
        testing::ExitedWithCode(0), "");
}

// A copy into a regular file never waits, but a long one still ends soon after the job is
// cancelled, and the cut-short file goes.
TEST(ByteSinkTest, ALongCopyIntoAFileEndsWhenTheJobIsCancelled)
{
    TTempDir dir;
    const std::string bytes = PatternBytes(8 << 20);
    TSource source(dir, bytes);
    int asked = 0;
    auto sink =
        OpenTarget(FileTarget(dir.File("out.ps")), Ports("", [&]() { return ++asked > 1; }));
    EXPECT_THROW(
        sink->CopyRange(source.File.Handle(), 0, std::ssize(bytes), "source.eps"), EJobCancelled);
    EXPECT_EQ(asked, 2);
    sink->Abort();
    EXPECT_FALSE(fs::exists(dir.File("out.ps")));
}

// A named pipe that nobody reads: as the output file or as a port, the open fails at once and
// says why, instead of the document going nowhere (or hanging once the pipe is full).
TEST(ByteSinkTest, ANamedPipeWithoutReaderIsNotOpened)
{
    TTempDir dir;
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    const std::string reason = "Es liest kein Programm aus dieser benannten Pipe (FIFO).";
    try {
        OpenTarget(FileTarget(dir.File("fifo")), {});
        FAIL() << "opened a pipe without reader";
    } catch (const EFOpenError& error) {
        EXPECT_EQ(error.Detail(), reason);
    }
    try {
        OpenTarget(PortTarget(1), Ports(dir.File("fifo")));
        FAIL() << "opened a pipe without reader";
    } catch (const EFOpenError& error) {
        EXPECT_EQ(error.Detail(), dir.File("fifo") + ": " + reason);
    }
    // A device that is missing keeps the general reason.
    try {
        OpenTarget(PortTarget(1), Ports(dir.File("lp0")));
        FAIL() << "opened a missing device";
    } catch (const EFOpenError& error) {
        EXPECT_EQ(
            error.Detail(), dir.File("lp0") + ": Die Datei oder der Ordner wurde nicht gefunden.");
    }
    EXPECT_FALSE(fs::exists(dir.File("lp0")));
}

// A reader that never reads: the writes wait, asking the cancel check, and end with
// EJobCancelled soon after it says so, both for the job's lines and for a copy.
TEST(ByteSinkTest, AWaitingWriteEndsWhenTheJobIsCancelled)
{
    TTempDir dir;
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    TPlatformFile reader;
    ASSERT_TRUE(reader.OpenForReading(dir.File("fifo")));
    const std::string bytes = PatternBytes(1 << 20);
    TSource source(dir, bytes);

    for (const bool copy : { false, true }) {
        SCOPED_TRACE(copy ? "copy" : "lines");
        std::atomic<bool> cancel = false;
        auto sink =
            OpenTarget(PortTarget(1), Ports(dir.File("fifo"), [&]() { return cancel.load(); }));
        auto job = std::async(std::launch::async, [&]() {
            try {
                if (copy)
                    sink->CopyRange(source.File.Handle(), 0, std::ssize(bytes), "source.eps");
                else
                    sink->Write(bytes.data(), bytes.size());
                sink->Finish();
            } catch (const EJobCancelled&) {
                return std::string("cancelled");
            } catch (const std::exception& error) {
                return std::string(error.what());
            }
            return std::string("finished");
        });
        EXPECT_EQ(job.wait_for(300ms), std::future_status::timeout) << "the pipe took it all";
        const auto asked = std::chrono::steady_clock::now();
        cancel = true;
        ASSERT_EQ(job.wait_for(5s), std::future_status::ready);
        EXPECT_LT(std::chrono::steady_clock::now() - asked, 1s);
        EXPECT_EQ(job.get(), "cancelled");
        sink->Abort();
        // Empty the pipe for the next round.
        std::string drain(1 << 16, '\0');
        while (reader.Read(drain.data(), drain.size()).value_or(0) > 0) { }
    }
}

} // namespace
