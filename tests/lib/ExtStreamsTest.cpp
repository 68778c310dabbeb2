// The buffered streams on real files: line splitting, buffer boundaries, the byte layout of
// the writers, and every way a file can fail to open or a write can fail.
#include "lib/ExtStreams.h"

#include "lib/Errors.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using testutil::ReadFileBytes;
using testutil::TTempDir;
using testutil::WriteFileBytes;

constexpr std::uint32_t JobBuffer = 65536;

std::vector<std::string> ReadAllLines(const std::string& Path, std::uint32_t BufSize)
{
    TReadFileStream stream(Path, fmShareDenyNone, BufSize);
    std::vector<std::string> lines;
    while (!stream.Eof())
        lines.push_back(stream.ReadAnsiString());
    return lines;
}

std::uint64_t FileSize(const std::string& Path) { return std::filesystem::file_size(Path); }

struct TLineCase
{
    const char* Name;
    std::string Bytes;
    std::vector<std::string> Lines; // with the job's buffer, read while not Eof
};

// Lines of 1 to 40 bytes, each with a tab (kept) and a bell (dropped) inside and one of the
// four line ends after it, so that every kind of byte falls at every place of a word and of
// small buffers.
TLineCase MixedLines()
{
    const char* const ends[] = { "\r\n", "\n", "\f", "\r" };
    TLineCase row { "MixedLines", "", {} };
    for (int k = 1; k <= 40; ++k) {
        std::string line(
            static_cast<std::size_t>(k), static_cast<char>(k % 2 ? 'a' + k % 26 : 0xe0 + k % 26));
        line.insert(static_cast<std::size_t>(k / 3), "\t");
        row.Lines.push_back(line);
        line.insert(static_cast<std::size_t>(k / 2), "\a");
        row.Bytes += line + ends[k % 4];
    }
    row.Lines.push_back(""); // the last line ends with CR LF: one more call finds nothing
    return row;
}

void PrintTo(const TLineCase& Case, std::ostream* Out) { *Out << Case.Name; }

class ReadAnsiStringTest : public ::testing::TestWithParam<TLineCase>
{
};

TEST_P(ReadAnsiStringTest, SplitsLinesAsLoopingOnEofSeesThem)
{
    const TLineCase& row = GetParam();
    TTempDir dir;
    WriteFileBytes(dir.File("in.txt"), row.Bytes);
    EXPECT_EQ(ReadAllLines(dir.File("in.txt"), JobBuffer), row.Lines);
}

// The same lines come out whatever the buffer size, so no line end, CR-LF pair or run of
// plain bytes is split wrongly where a buffer ends. The one difference allowed is the text's
// own: when the file size is a whole multiple of the buffer, one more empty line comes.
TEST_P(ReadAnsiStringTest, GivesTheSameLinesWithEveryBufferSize)
{
    const TLineCase& row = GetParam();
    TTempDir dir;
    WriteFileBytes(dir.File("in.txt"), row.Bytes);
    for (std::uint32_t size = 1; size <= row.Bytes.size() + 2; ++size) {
        std::vector<std::string> lines = ReadAllLines(dir.File("in.txt"), size);
        if (!row.Bytes.empty() && row.Bytes.size() % size == 0
            && lines.size() == row.Lines.size() + 1 && lines.back().empty())
            lines.pop_back();
        EXPECT_EQ(lines, row.Lines) << "buffer size " << size;
    }
}

INSTANTIATE_TEST_SUITE_P(LineCases, ReadAnsiStringTest,
    ::testing::Values(TLineCase { "NoLineEnd", "abc", { "abc" } },
        TLineCase { "CrLfThenLf", "abc\r\ndef\n", { "abc", "def" } },
        // One more call after the last CR LF: it finds no data and gives an empty line.
        TLineCase { "CrLfAtEnd", "abc\r\ndef\r\n", { "abc", "def", "" } },
        TLineCase { "CrCr", "a\r\rb", { "a", "", "b" } },
        TLineCase { "CrLfLf", "a\r\n\nb", { "a", "b" } },
        TLineCase { "LfLf", "a\n\nb", { "a", "", "b" } },
        TLineCase { "LfCr", "a\n\rb", { "a", "", "b" } },
        TLineCase { "FormFeed", "x\fy", { "x", "y" } },
        TLineCase { "NulEndsALine", std::string("a\0b", 3), { "a", "b" } },
        TLineCase { "ControlBytesDroppedTabKept", "a\x01\x02\x03\x04\x05\x06\x07\x08\tb\x1b\x1f",
            { "a\tb" } },
        TLineCase { "HighBytesUnchanged", "\x80\xa0\xe4\xff\r\n\xc3\xa4",
            { "\x80\xa0\xe4\xff", "\xc3\xa4" } },
        TLineCase { "EmptyFile", "", { "" } }, TLineCase { "OnlyCrLf", "\r\n", { "", "" } },
        TLineCase { "PostScriptHeader", "%!PS-Adobe-3.0 EPSF-3.0\r\n%%BoundingBox: 0 0 10 20\r\n",
            { "%!PS-Adobe-3.0 EPSF-3.0", "%%BoundingBox: 0 0 10 20", "" } },
        MixedLines()),
    [](const ::testing::TestParamInfo<TLineCase>& Info) { return std::string(Info.param.Name); });

TEST(ReadFileStreamTest, EofAndDelimiterFollowEachLine)
{
    TTempDir dir;
    WriteFileBytes(dir.File("in.txt"), std::string("a\rb\nc\fd\0e", 9));
    TReadFileStream stream(dir.File("in.txt"), fmShareDenyNone, JobBuffer);
    EXPECT_FALSE(stream.Eof());
    const std::vector<std::pair<std::string, char>> expected = { { "a", '\r' }, { "b", '\n' },
        { "c", '\f' }, { "d", '\0' }, { "e", '\0' } };
    for (const auto& [line, delimiter] : expected) {
        EXPECT_FALSE(stream.Eof());
        EXPECT_EQ(stream.ReadAnsiString(), line);
        EXPECT_EQ(stream.Delimiter(), delimiter) << "after " << line;
    }
    EXPECT_TRUE(stream.Eof());
    // Past the end: empty lines, zero bytes, no failure.
    EXPECT_EQ(stream.ReadAnsiString(), "");
    EXPECT_EQ(stream.ReadByte(), 0);
    EXPECT_EQ(stream.ReadInteger(), 0);
}

TEST(ReadFileStreamTest, EmptyFileIsNotEofBeforeTheFirstRead)
{
    TTempDir dir;
    WriteFileBytes(dir.File("empty"), "");
    TReadFileStream stream(dir.File("empty"), fmShareDenyNone, JobBuffer);
    EXPECT_FALSE(stream.Eof());
    EXPECT_EQ(stream.ReadAnsiString(), "");
    EXPECT_TRUE(stream.Eof());
}

// The file fills the buffer exactly: Eof can only be known after one more call that finds no
// data; with a line end as the last byte that call gives an empty line.
TEST(ReadFileStreamTest, FileOfExactlyOneBufferNeedsOneMoreCall)
{
    TTempDir dir;
    const std::string noEnd(JobBuffer, 'x');
    WriteFileBytes(dir.File("full"), noEnd);
    {
        TReadFileStream stream(dir.File("full"), fmShareDenyNone, JobBuffer);
        EXPECT_EQ(stream.ReadAnsiString(), noEnd);
        EXPECT_TRUE(stream.Eof());
    }
    std::string withEnd(JobBuffer - 2, 'y');
    withEnd += "\r\n";
    WriteFileBytes(dir.File("full"), withEnd);
    TReadFileStream stream(dir.File("full"), fmShareDenyNone, JobBuffer);
    EXPECT_EQ(stream.ReadAnsiString(), std::string(JobBuffer - 2, 'y'));
    EXPECT_FALSE(stream.Eof());
    EXPECT_EQ(stream.ReadAnsiString(), "");
    EXPECT_TRUE(stream.Eof());
}

TEST(ReadFileStreamTest, ReadsALineOfSeveralMegabytes)
{
    TTempDir dir;
    std::string line;
    line.reserve(6 * 1024 * 1024);
    for (std::size_t i = 0; line.size() < 6 * 1024 * 1024; ++i)
        line.push_back(static_cast<char>(32 + (i * 7919) % 224)); // 32..255, no control byte
    WriteFileBytes(dir.File("long"), line + "\r\nnext");
    TReadFileStream stream(dir.File("long"), fmShareDenyNone, JobBuffer);
    const std::string first = stream.ReadAnsiString();
    EXPECT_EQ(first.size(), line.size());
    EXPECT_TRUE(first == line);
    EXPECT_EQ(stream.ReadAnsiString(), "next");
    EXPECT_TRUE(stream.Eof());
}

TEST(ReadFileStreamTest, ReadsWideLinesOfLittleEndianUnits)
{
    TTempDir dir;
    // "A" CR LF, U+20AC, a control unit (dropped), a tab, LF, "B": 16 bytes. 5 bytes a fill:
    // units are split across fills, and 16 is no multiple of the buffer.
    const char bytes[] = "A\0\r\0\n\0\xac\x20\x01\0\t\0\n\0B\0";
    WriteFileBytes(dir.File("wide"), std::string(bytes, sizeof bytes - 1));
    TReadFileStream stream(dir.File("wide"), fmShareDenyNone, 5);
    EXPECT_EQ(stream.ReadWideString(), u"A");
    EXPECT_EQ(stream.ReadWideString(), u"\u20ac\t");
    EXPECT_EQ(stream.ReadWideString(), u"B");
    EXPECT_TRUE(stream.Eof());
}

TEST(ReadFileStreamTest, ReadsLittleEndianNumbersAndRecords)
{
    TTempDir dir;
    WriteFileBytes(dir.File("bin"),
        std::string("\x34\x12\x02\x01\x00\x00\xff\xff\xff\xff\x08\x07\x06\x05\x04\x03\x02\x01"
                    "xyz",
            21));
    TReadFileStream stream(dir.File("bin"), fmShareDenyNone, 5);
    EXPECT_EQ(stream.ReadWord(), 0x1234);
    EXPECT_EQ(stream.ReadInteger(), 258);
    EXPECT_EQ(stream.ReadInteger(), -1);
    EXPECT_EQ(stream.ReadInt64(), 0x0102030405060708);
    char record[5] = { 'q', 'q', 'q', 'q', 'q' };
    stream.ReadRecord(record, sizeof record);
    EXPECT_EQ(std::string(record, 5), std::string("xyz\0\0", 5)); // past the end: zeros
    EXPECT_TRUE(stream.Eof());

    stream.Reset();
    EXPECT_FALSE(stream.Eof());
    EXPECT_EQ(stream.ReadChar(), '\x34');
    EXPECT_EQ(stream.Size(), 21);
}

// Pieces smaller than the buffer, larger (which bypass it) and equal to it; after a line.
TEST(ReadFileStreamTest, ReadBlockCopiesEverythingInPieces)
{
    TTempDir dir;
    std::string bytes = "%!PS-Adobe-3.0\r\n";
    for (int i = 0; bytes.size() < 65537; ++i)
        bytes.push_back(static_cast<char>(i * 31));
    WriteFileBytes(dir.File("data"), bytes);
    const std::pair<std::uint32_t, std::size_t> sizes[] = { { 4096, 1000 }, { 4096, 10000 },
        { 4096, 4096 }, { 65536, 65537 }, { 65536, 70000 }, { 1, 7 }, { 7, 1 } };
    for (const auto& [bufSize, pieceSize] : sizes) {
        TReadFileStream stream(dir.File("data"), fmShareDenyNone, bufSize);
        std::string copied = stream.ReadAnsiString() + "\r";
        std::vector<char> piece(pieceSize);
        for (std::size_t got; (got = stream.ReadBlock(piece.data(), piece.size())) > 0;)
            copied.append(piece.data(), got);
        EXPECT_TRUE(copied == bytes) << bufSize << " / " << pieceSize;
        EXPECT_TRUE(stream.Eof()) << bufSize << " / " << pieceSize;
        EXPECT_EQ(stream.ReadByte(), 0);
    }
}

TEST(ReadFileStreamTest, FailsToOpenNamingTheFileAndTheReason)
{
    TTempDir dir;
    const std::string missing = dir.File("missing.eps");
    try {
        TReadFileStream stream(missing, fmShareDenyNone, JobBuffer);
        FAIL() << "opened a missing file";
    } catch (const EFOpenError& error) {
        const std::string text = error.what();
        EXPECT_NE(text.find(missing), std::string::npos) << text;
        EXPECT_GT(text.size(), missing.size() + 30) << "no reason given: " << text;
    }
    EXPECT_THROW(TReadFileStream(dir.Path(), fmShareDenyNone, JobBuffer), EFOpenError);
}

// ---------------------------------------------------------------------------------------------
// Writing

struct TWriteCase
{
    const char* Name;
    std::function<void(TWriteFileStream&)> Write;
    std::string Bytes;
};

void PrintTo(const TWriteCase& Case, std::ostream* Out) { *Out << Case.Name; }

class WriteFileStreamLayoutTest : public ::testing::TestWithParam<TWriteCase>
{
};

TEST_P(WriteFileStreamLayoutTest, WritesTheseBytes)
{
    const TWriteCase& row = GetParam();
    TTempDir dir;
    for (std::uint32_t size : { 1u, 3u, JobBuffer }) {
        {
            TWriteFileStream stream(dir.File("out"), 0, size);
            row.Write(stream);
            stream.Close();
        }
        EXPECT_EQ(ReadFileBytes(dir.File("out")), row.Bytes) << "buffer size " << size;
    }
}

INSTANTIATE_TEST_SUITE_P(Writers, WriteFileStreamLayoutTest,
    ::testing::Values(TWriteCase { "WideStringLine", [](auto& S) { S.WriteWideStringLine(u"A"); },
                          std::string("A\0\r\0\n\0", 6) },
        TWriteCase {
            "Integer258", [](auto& S) { S.WriteInteger(258); }, std::string("\x02\x01\0\0", 4) },
        TWriteCase { "IntegerMinusOne", [](auto& S) { S.WriteInteger(-1); }, "\xff\xff\xff\xff" },
        TWriteCase { "Int64", [](auto& S) { S.WriteInt64(0x0102030405060708); },
            "\x08\x07\x06\x05\x04\x03\x02\x01" },
        TWriteCase { "Word", [](auto& S) { S.WriteWord(0x1234); }, "\x34\x12" },
        TWriteCase { "CharTakesTheLowByte",
            [](auto& S) {
                S.WriteChar(u'\u00c4');
                S.WriteChar(u'\u20ac');
            },
            "\xc4\xac" },
        TWriteCase {
            "AnsiStringLine", [](auto& S) { S.WriteAnsiStringLine("a\xe4"); }, "a\xe4\r\n" },
        TWriteCase { "AnsiStringWithNul",
            [](auto& S) { S.WriteAnsiString(std::string_view("a\0b", 3)); },
            std::string("a\0b", 3) },
        TWriteCase { "Utf8StringLine",
            [](auto& S) { S.WriteUtf8StringLine(u"\u00c4\u20ac\U0001F600"); },
            "\xc3\x84\xe2\x82\xac\xf0\x9f\x98\x80\r\n" },
        TWriteCase {
            "Utf8LoneSurrogate", [](auto& S) { S.WriteUtf8String(u"\xd800x"); }, "\xef\xbf\xbdx" },
        TWriteCase { "WideString", [](auto& S) { S.WriteWideString(u"\u20ac"); }, "\xac\x20" },
        TWriteCase { "Newline", [](auto& S) { S.WriteNewline(); }, "\r\n" },
        TWriteCase { "Record",
            [](auto& S) {
                const char bytes[] = { 'p', 'q', 'r', 's', 't' };
                S.WriteRecord(bytes, sizeof bytes);
                S.WriteByte('!');
            },
            "pqrst!" }),
    [](const ::testing::TestParamInfo<TWriteCase>& Info) { return std::string(Info.param.Name); });

// A full buffer goes to the file when the next byte arrives, the rest on Flush.
TEST(WriteFileStreamTest, WritesAFullBufferWhenTheNextByteArrives)
{
    TTempDir dir;
    const std::string path = dir.File("out");
    TWriteFileStream stream(path, 0, JobBuffer);
    for (std::uint32_t i = 0; i < JobBuffer; ++i)
        stream.WriteByte(static_cast<std::uint8_t>(i));
    EXPECT_EQ(FileSize(path), 0u);
    stream.WriteByte(0xAB);
    EXPECT_EQ(FileSize(path), JobBuffer);
    stream.Flush();
    EXPECT_EQ(FileSize(path), JobBuffer + 1);
    const std::string bytes = ReadFileBytes(path);
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[255]), 255);
    EXPECT_EQ(static_cast<std::uint8_t>(bytes.back()), 0xAB);
}

TEST(WriteFileStreamTest, ResetDropsWhatIsStillBuffered)
{
    TTempDir dir;
    TWriteFileStream stream(dir.File("out"), 0, JobBuffer);
    stream.WriteAnsiString("abc");
    stream.Flush();
    stream.WriteAnsiString("xyz");
    stream.Reset();
    stream.WriteAnsiString("Q");
    stream.Close();
    EXPECT_EQ(ReadFileBytes(dir.File("out")), "Qbc");
}

TEST(WriteFileStreamTest, DestructorWritesTheRest)
{
    TTempDir dir;
    const std::string path = dir.File("out");
    {
        TWriteFileStream stream(path, 0, JobBuffer);
        stream.WriteRecord(std::string(JobBuffer + 1, 'z').data(), JobBuffer + 1);
        EXPECT_EQ(FileSize(path), JobBuffer);
    }
    EXPECT_EQ(FileSize(path), JobBuffer + 1);
}

TEST(WriteFileStreamTest, CreateEmptiesAnExistingFileAndAppendKeepsIt)
{
    TTempDir dir;
    const std::string path = dir.File("out");
    WriteFileBytes(path, "old contents");
    {
        TWriteFileStream stream(path, 0, 16);
        stream.WriteAnsiString("new");
        stream.Close();
    }
    EXPECT_EQ(ReadFileBytes(path), "new");
    {
        auto stream = TWriteFileStream::Append(path, 0, 16);
        stream->WriteAnsiString("er");
        stream->Close();
    }
    EXPECT_EQ(ReadFileBytes(path), "newer");
    EXPECT_THROW(TWriteFileStream::Append(dir.File("missing"), 0, 16), EFOpenError);
}

TEST(WriteFileStreamTest, FailsToCreateNamingTheFile)
{
    TTempDir dir;
    const std::string path = dir.File("no-such-dir/out.ps");
    try {
        TWriteFileStream stream(path, 0, JobBuffer);
        FAIL() << "created a file in a missing directory";
    } catch (const EFCreateError& error) {
        EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File("no-such-dir")));
}

// /dev/full refuses every write with ENOSPC: the failure must surface on the write that hits
// the file, and on Close for what is still buffered.
TEST(WriteFileStreamTest, ReportsAFailedWriteAsInOutError)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    {
        TWriteFileStream stream("/dev/full", 0, 16);
        for (int i = 0; i < 16; ++i)
            stream.WriteByte('x');
        try {
            stream.WriteByte('x');
            FAIL() << "a write to /dev/full succeeded";
        } catch (const EInOutError& error) {
            // The job tells a write failure from a read failure by this beginning.
            EXPECT_EQ(
                std::string(error.what()).rfind("Fehler beim Schreiben nach \"/dev/full\"", 0), 0u)
                << error.what();
        }
    }
    {
        TWriteFileStream stream("/dev/full", 0, JobBuffer);
        stream.WriteAnsiStringLine("%!PS-Adobe");
        EXPECT_THROW(stream.Close(), EInOutError);
        // Closed even so: further writes fail as well, and so does a second Close.
        EXPECT_THROW({ stream.WriteAnsiString(std::string(JobBuffer + 1, 'x')); }, EInOutError);
        EXPECT_THROW(stream.Close(), EInOutError);
    }
    // The destructor writes too, but swallows the failure.
    EXPECT_NO_THROW({
        TWriteFileStream stream("/dev/full", 0, JobBuffer);
        stream.WriteAnsiString("lost");
    });
}

// Share 0 means nobody else: a second job on the same file must fail and, above all, must
// not empty the file the first one is writing.
TEST(WriteFileStreamTest, ALockedFileCannotBeCreatedAgainAndKeepsItsContents)
{
    TTempDir dir;
    const std::string path = dir.File("out.ps");
    TWriteFileStream first(path, 0, 16);
    first.WriteAnsiString("first job's output");
    first.Flush();
    EXPECT_THROW(TWriteFileStream(path, 0, 16), EFCreateError);
    EXPECT_THROW(TReadFileStream(path, fmShareExclusive, 16), EFOpenError);
    EXPECT_EQ(ReadFileBytes(path), "first job's output");
    // Readers that share freely still get in.
    TReadFileStream reader(path, fmShareDenyNone, 16);
    EXPECT_EQ(reader.ReadAnsiString(), "first job's output");
    first.Close();
    EXPECT_NO_THROW(TWriteFileStream(path, 0, 16));
}

TEST(WriteFileStreamTest, OpenDeviceNeverCreatesOrEmpties)
{
    TTempDir dir;
    const std::string missing = dir.File("lp2");
    try {
        TWriteFileStream::OpenDevice(missing, "LPT3", 16);
        FAIL() << "opened a missing device";
    } catch (const EFOpenError& error) {
        EXPECT_NE(std::string(error.what()).find("LPT3"), std::string::npos) << error.what();
    }
    EXPECT_FALSE(std::filesystem::exists(missing));

    const std::string existing = dir.File("lp0");
    WriteFileBytes(existing, "abcdef");
    {
        auto device = TWriteFileStream::OpenDevice(existing, "LPT1", 16);
        EXPECT_EQ(device->FileName(), "LPT1");
        device->WriteAnsiString("XY");
        device->Close();
    }
    EXPECT_EQ(ReadFileBytes(existing), "XYcdef");
}

TEST(WriteFileStreamTest, StandardOutputWritesToDescriptorOneAndLeavesItOpen)
{
    TTempDir dir;
    const std::string path = dir.File("stdout");
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    ASSERT_GE(saved, 0);
    const int target = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(target, 0);
    ::dup2(target, STDOUT_FILENO);
    ::close(target);
    bool closed = false;
    std::string name;
    try {
        auto stream = TWriteFileStream::StandardOutput(JobBuffer);
        name = stream->FileName();
        stream->WriteAnsiStringLine("to standard output");
        stream->Close();
        closed = true;
    } catch (...) {
    }
    const bool stillOpen = ::write(STDOUT_FILENO, "!", 1) == 1;
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    EXPECT_TRUE(closed);
    EXPECT_EQ(name, "-");
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(ReadFileBytes(path), "to standard output\r\n!");
}

} // namespace
