#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TPlatformFile;

// Open mode words: access in the low four bits, sharing in the next four, create in the high byte.
inline constexpr std::uint32_t fmOpenRead = 0x0000;
inline constexpr std::uint32_t fmOpenWrite = 0x0001;
inline constexpr std::uint32_t fmOpenReadWrite = 0x0002;
inline constexpr std::uint32_t fmShareExclusive = 0x0010;
inline constexpr std::uint32_t fmShareDenyWrite = 0x0020;
inline constexpr std::uint32_t fmShareDenyRead = 0x0030;
inline constexpr std::uint32_t fmShareDenyNone = 0x0040;
inline constexpr std::uint32_t fmCreate = 0xFF00;

// A file stream with a memory buffer of the caller's size, so that text can be assembled and
// taken apart a byte at a time without a system call per byte.
// The constructor throws EFOpenError or EFCreateError (naming the file and the system's reason).
class TExtFileStream
{
public:
    TExtFileStream(const std::string& FileName, std::uint32_t Mode, std::uint32_t ABufSize);
    virtual ~TExtFileStream();
    TExtFileStream(const TExtFileStream&) = delete;
    TExtFileStream& operator=(const TExtFileStream&) = delete;

    // Moves the file position and empties the buffer (a writer's unwritten bytes are dropped).
    void NewPosition(std::int64_t Position);
    std::int64_t Size() const;
    const std::string& FileName() const { return FFileName; }

protected:
    // An already open file, for standard output; FileName names it in messages.
    TExtFileStream(
        std::unique_ptr<TPlatformFile> File, const std::string& FileName, std::uint32_t ABufSize);

    std::unique_ptr<TPlatformFile> FFile;
    std::string FFileName;
    std::int32_t FBufPos = -1;
    std::uint32_t FBufSize = 0;
    std::vector<std::uint8_t> FBuffer;
};

// Reads bytes, little-endian integers and text lines. Reading past the end is no failure:
// bytes read as 0, lines as empty. A failed read throws EReadError.
class TReadFileStream : public TExtFileStream
{
public:
    TReadFileStream(const std::string& FileName, std::uint32_t Share, std::uint32_t ABufSize);

    virtual void Reset();
    bool Eof() const;
    char Delimiter() const { return static_cast<char>(FDelim); }

    std::uint8_t ReadByte();
    char ReadChar();
    std::uint16_t ReadWord();
    std::int32_t ReadInteger();
    std::int64_t ReadInt64();
    void ReadRecord(void* Buffer, std::size_t Count);
    // Up to Count bytes straight into Buffer, through the stream's buffer; returns how many
    // came (fewer only at the end of the data). For bulk copies that keep memory bounded.
    // The bytes are raw: an LF after a line's CR is not skipped, and Delimiter is unchanged.
    std::size_t ReadBlock(void* Buffer, std::size_t Count);
    // One line of 8-bit text; bytes 128 to 255 come through unchanged. Linear in its length.
    std::string ReadAnsiString();
    std::u16string ReadWideString();

private:
    void FillBuffer();

    std::uint32_t FBufRead = 0;
    std::uint16_t FDelim = 0;
};

// Writes bytes, little-endian integers and strings. A failed or short write throws EWriteError,
// whose message begins with "Fehler beim Schreiben nach " and the file's name (a failed read
// throws EReadError, "Fehler beim Lesen von ").
// Call Close() before destroying a stream whose last write must be reported: the destructor
// writes the buffer out too, but can only swallow a failure.
class TWriteFileStream : public TExtFileStream
{
public:
    // Creates the file or empties it (mode create plus the low byte of Share).
    TWriteFileStream(const std::string& FileName, std::uint32_t Share, std::uint32_t ABufSize);
    ~TWriteFileStream() override;

    // Opens FileName for read and write plus Share and moves to its end.
    static std::unique_ptr<TWriteFileStream> Append(
        const std::string& FileName, std::uint32_t Share, std::uint32_t ABufSize);
    // Opens an existing device for writing only; never creates or empties anything.
    // DisplayName is the name the messages use ("LPT3"). Throws EFOpenError.
    static std::unique_ptr<TWriteFileStream> OpenDevice(
        const std::string& DevicePath, const std::string& DisplayName, std::uint32_t ABufSize);
    // The process's standard output, named "-" in messages.
    static std::unique_ptr<TWriteFileStream> StandardOutput(std::uint32_t ABufSize);

    void Reset();
    // Writes the buffer out and asks the system to put the data on the device.
    void Flush();
    // Flush, then close the file; throws on failure. Later writes throw too.
    void Close();

    void WriteByte(std::uint8_t Byte);
    void WriteChar(char16_t Char);
    void WriteWord(std::uint16_t Word);
    void WriteInteger(std::int32_t Value);
    void WriteInt64(std::int64_t Value);
    void WriteRecord(const void* Buffer, std::size_t Count);
    void WriteAnsiString(std::string_view Text);
    void WriteAnsiStringLine(std::string_view Text);
    void WriteUtf8String(std::u16string_view Text);
    void WriteUtf8StringLine(std::u16string_view Text);
    void WriteWideString(std::u16string_view Text);
    void WriteWideStringLine(std::u16string_view Text);
    void WriteNewline();

private:
    using TExtFileStream::TExtFileStream;
    void WriteBuffer();
};
