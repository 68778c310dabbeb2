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

#include <gmock/gmock.h>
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
using testing::AllOf;
using testing::Property;
using testing::StartsWith;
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
    const std::string null = testutil::MakeCharDevice(dir, "null", testutil::NullDevice);
    if (null.empty())
        GTEST_SKIP() << "no device node can be made here (mknod)";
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
        auto sink = OpenTarget(PortTarget(1), Ports(null));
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
    const std::string device = testutil::MakeCharDevice(dir, "full", testutil::FullDevice);
    if (device.empty())
        GTEST_SKIP() << "no device node can be made here (mknod)";
    const std::string bytes = PatternBytes(200000);
    TSource source(dir, bytes);

    // The source ends before the range does.
    auto file = OpenTarget(FileTarget(dir.File("out.ps")), {});
    EXPECT_THROW_THAT(file->CopyRange(source.File.Handle(), 1000, 300000, "source.eps"), EReadError,
        AllOf(Property("FileName", &EReadError::FileName, "source.eps"),
            Property("ErrorCode", &EReadError::ErrorCode, 0),
            Property(
                "what", &EReadError::what, StartsWith("Fehler beim Lesen von \"source.eps\": "))));
    // The source cannot be read at all.
    TStringSink text;
    EXPECT_THROW(text.CopyRange(-1, 0, 10, "gone.eps"), EReadError);
    EXPECT_THROW(file->CopyRange(-1, 0, 10, "gone.eps"), EReadError);
    file->Abort();

    // The target refuses every write, inside the copy and at the end.
    struct TCase
    {
        const char* Name;
        std::int64_t Length;
    };
    for (const TCase& c : { TCase { "a short copy", 10 }, TCase { "a long copy", 200000 } }) {
        SCOPED_TRACE(c.Name);
        auto full = OpenTarget(PortTarget(1), Ports(device));
        EXPECT_THROW_THAT(full->CopyRange(source.File.Handle(), 0, c.Length, "source.eps"),
            EWriteError,
            AllOf(Property("FileName", &EWriteError::FileName, "LPT1"),
                Property("ErrorCode", &EWriteError::ErrorCode, ENOSPC)));
    }
    auto full = OpenTarget(PortTarget(1), Ports(device));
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
    EXPECT_THROW_THAT(OpenTarget(FileTarget(dir.File("fifo")), {}), EFOpenError,
        Property("Detail", &EFOpenError::Detail, reason));
    EXPECT_THROW_THAT(OpenTarget(PortTarget(1), Ports(dir.File("fifo"))), EFOpenError,
        Property("Detail", &EFOpenError::Detail, dir.File("fifo") + ": " + reason));
    // A device that is missing keeps the general reason.
    EXPECT_THROW_THAT(OpenTarget(PortTarget(1), Ports(dir.File("lp0"))), EFOpenError,
        Property("Detail", &EFOpenError::Detail,
            dir.File("lp0") + ": Die Datei oder der Ordner wurde nicht gefunden."));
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

    struct TCase
    {
        const char* Name;
        bool Copy;
    };
    for (const TCase& c : { TCase { "the job's lines", false }, TCase { "a copy", true } }) {
        SCOPED_TRACE(c.Name);
        std::atomic<int> asked = 0;
        std::atomic<bool> cancel = false;
        auto sink = OpenTarget(PortTarget(1), Ports(dir.File("fifo"), [&]() {
            ++asked;
            return cancel.load();
        }));
        auto job = std::async(std::launch::async, [&]() {
            if (c.Copy)
                sink->CopyRange(source.File.Handle(), 0, std::ssize(bytes), "source.eps");
            else
                sink->Write(bytes.data(), bytes.size());
            sink->Finish();
        });
        // The write waits for the reader once it asks the cancel check.
        EXPECT_TRUE(testutil::WaitUntil([&asked]() { return asked > 0; }, 5s));
        EXPECT_EQ(job.wait_for(0s), std::future_status::timeout) << "the pipe took it all";
        const auto cancelledAt = std::chrono::steady_clock::now();
        cancel = true;
        ASSERT_EQ(job.wait_for(5s), std::future_status::ready);
        EXPECT_LT(std::chrono::steady_clock::now() - cancelledAt, 1s);
        EXPECT_THROW(job.get(), EJobCancelled);
        sink->Abort();
        // Empty the pipe for the next round.
        std::string drain(1 << 16, '\0');
        while (reader.Read(drain.data(), drain.size()).value_or(0) > 0) { }
    }
}

} // namespace
