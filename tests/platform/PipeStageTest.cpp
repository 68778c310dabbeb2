// The pipe stage on real files: every byte arrives once and in order, whatever the sizes and
// positions of the pieces, when the pipe runs full of small pieces, and into a file that takes
// no splices; a source that ends early or cannot be read is reported as such.
#include "platform/PipeStage.h"

#include "testutil.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

using testutil::PatternBytes;
using testutil::ReadFileBytes;
using testutil::TTempDir;
using testutil::WriteFileBytes;

// An output file and an open source file in a temporary folder.
struct TFiles
{
    explicit TFiles(const std::string& Source, int OutputFlags = 0)
    {
        WriteFileBytes(Dir.File("source.eps"), Source);
        SourceHandle = ::open(Dir.File("source.eps").c_str(), O_RDONLY | O_CLOEXEC);
        OutputHandle = ::open(Dir.File("out.ps").c_str(),
            O_WRONLY | O_CREAT | O_TRUNC | OutputFlags | O_CLOEXEC, 0644);
        EXPECT_GE(SourceHandle, 0);
        EXPECT_GE(OutputHandle, 0);
    }
    ~TFiles()
    {
        ::close(SourceHandle);
        ::close(OutputHandle);
    }
    std::string Output() const { return ReadFileBytes(Dir.File("out.ps")); }

    TTempDir Dir;
    int SourceHandle = -1;
    int OutputHandle = -1;
    std::vector<char> Scratch = std::vector<char>(65536);
};

TCopyOutcome PutRange(TPipeStage& Stage, TFiles& Files, std::int64_t Offset, std::int64_t Length)
{
    return Stage.PutRange(
        Files.SourceHandle, Offset, Length, Files.Scratch.data(), Files.Scratch.size(), {});
}

struct TPieces
{
    std::size_t Prefix; // the writer's own bytes before the range
    std::int64_t Offset; // of the range in the source
    std::int64_t Length;
};

// Ranges of every kind behind prefixes that put them anywhere in a page of the file: empty, one
// byte, a page, more than the pipe holds (3 MiB), starting inside a page of the source.
TEST(PipeStageTest, EveryByteArrivesOnceAndInOrder)
{
    const std::string source = PatternBytes((3 << 20) + 12345);
    const std::vector<TPieces> table = {
        { 0, 0, 0 },
        { 1, 0, 1 },
        { 2048, 0, 4096 },
        { 4095, 1, 200001 },
        { 4096, 0, std::ssize(source) },
        { 2048, 4097, std::ssize(source) - 4097 },
        { 300000, 12345, 1 << 20 },
    };
    struct TRound
    {
        const char* Name;
        bool FlushEveryPiece;
    };
    for (const TRound& round :
        { TRound { "flushed at the end", false }, TRound { "flushed after every piece", true } }) {
        SCOPED_TRACE(round.Name);
        TFiles files(source);
        auto stage = TPipeStage::Open(files.OutputHandle);
        ASSERT_TRUE(stage);
        std::string expected;
        for (const TPieces& pieces : table) {
            const std::string prefix = PatternBytes(pieces.Prefix + 3).substr(3);
            ASSERT_TRUE(stage->Put(prefix.data(), prefix.size()));
            ASSERT_EQ(PutRange(*stage, files, pieces.Offset, pieces.Length), TCopyOutcome::Done);
            expected += prefix;
            expected += source.substr(
                static_cast<std::size_t>(pieces.Offset), static_cast<std::size_t>(pieces.Length));
            if (round.FlushEveryPiece) {
                ASSERT_TRUE(stage->Flush());
            }
        }
        ASSERT_TRUE(stage->Flush());
        EXPECT_TRUE(files.Output() == expected)
            << "output of " << files.Output().size() << " bytes, expected " << expected.size();
    }
}

// Thousands of tiny pieces take one slot of the pipe each: it is full long before it holds its
// size in bytes, for writes as for splices.
TEST(PipeStageTest, APipeFullOfSmallPiecesIsEmptiedAndGoesOn)
{
    const std::string source = PatternBytes(100000);
    TFiles files(source);
    auto stage = TPipeStage::Open(files.OutputHandle);
    ASSERT_TRUE(stage);
    std::string expected;
    for (int i = 0; i < 20000; ++i) {
        const std::string line = std::to_string(i) + "\r\n";
        ASSERT_TRUE(stage->Put(line.data(), line.size()));
        const std::int64_t offset = (i * 4093) % 99000;
        ASSERT_EQ(PutRange(*stage, files, offset, 7), TCopyOutcome::Done);
        expected += line + source.substr(static_cast<std::size_t>(offset), 7);
    }
    ASSERT_TRUE(stage->Flush());
    EXPECT_TRUE(files.Output() == expected);
}

// A file opened for appending (standard output redirected with >>) refuses splices: its bytes
// are read out of the pipe and written.
TEST(PipeStageTest, AFileThatRefusesSplicesIsWrittenThePlainWay)
{
    const std::string source = PatternBytes(2 << 20);
    TFiles files(source, O_APPEND);
    auto stage = TPipeStage::Open(files.OutputHandle);
    ASSERT_TRUE(stage);
    ASSERT_TRUE(stage->Put("head\n", 5));
    ASSERT_EQ(PutRange(*stage, files, 10, std::ssize(source) - 10), TCopyOutcome::Done);
    ASSERT_TRUE(stage->Put("tail\n", 5));
    ASSERT_TRUE(stage->Flush());
    EXPECT_TRUE(files.Output() == "head\n" + source.substr(10) + "tail\n");
}

// What went in before a failed range still arrives; the failure says whose it is.
TEST(PipeStageTest, ASourceThatEndsOrCannotBeReadIsReported)
{
    const std::string source = PatternBytes(300000);
    TFiles files(source);
    auto stage = TPipeStage::Open(files.OutputHandle);
    ASSERT_TRUE(stage);
    ASSERT_TRUE(stage->Put("a", 1));
    EXPECT_EQ(PutRange(*stage, files, 1000, 300000), TCopyOutcome::SourceEnded);
    EXPECT_EQ(stage->ErrorCode(), 0);
    std::vector<char> scratch(4096);
    EXPECT_EQ(
        stage->PutRange(-1, 0, 10, scratch.data(), scratch.size(), {}), TCopyOutcome::ReadFailed);
    EXPECT_EQ(stage->ErrorCode(), EBADF);
    // A cancel check that says so ends a range that fills the pipe.
    const std::string big = PatternBytes(4 << 20);
    WriteFileBytes(files.Dir.File("big.eps"), big);
    const int bigHandle = ::open(files.Dir.File("big.eps").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(bigHandle, 0);
    EXPECT_EQ(stage->PutRange(bigHandle, 0, std::ssize(big), scratch.data(), scratch.size(),
                  []() { return true; }),
        TCopyOutcome::Cancelled);
    ::close(bigHandle);
    ASSERT_TRUE(stage->Flush());
    const std::string output = files.Output();
    ASSERT_GE(output.size(), std::size_t { 1 } + 299000);
    EXPECT_TRUE(output.substr(0, 1 + 299000) == "a" + source.substr(1000));
}

} // namespace
