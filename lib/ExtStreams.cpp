#include "lib/ExtStreams.h"

#include "lib/Errors.h"
#include "platform/PlatformFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace {

constexpr std::uint32_t AccessMask = 0x000F;
constexpr std::uint32_t ShareMask = 0x00F0;
constexpr std::uint32_t CreateMask = 0xFF00;

// The buffer position is a 32-bit signed index, so the buffer can hold at most that much.
constexpr std::uint32_t MaxBufSize =
    static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());

std::uint32_t BufferSize(std::uint32_t Requested)
{
    return std::clamp<std::uint32_t>(Requested, 1, MaxBufSize);
}

TFileShare ShareOf(std::uint32_t Mode)
{
    switch (Mode & ShareMask) {
    case fmShareDenyWrite:
        return TFileShare::DenyWrite;
    case fmShareDenyRead:
        return TFileShare::DenyRead;
    case fmShareDenyNone:
        return TFileShare::DenyNone;
    default:
        // 0, fmShareExclusive and words the mode does not know: nobody else.
        return TFileShare::Exclusive;
    }
}

TFileAccess AccessOf(std::uint32_t Mode)
{
    switch (Mode & AccessMask) {
    case fmOpenWrite:
        return TFileAccess::Write;
    case fmOpenReadWrite:
        return TFileAccess::ReadWrite;
    default:
        return TFileAccess::Read;
    }
}

std::string OpenMessage(const std::string& FileName, const std::string& Reason)
{
    return "Datei \"" + FileName + "\" kann nicht geöffnet werden. " + Reason;
}

std::string CreateMessage(const std::string& FileName, const std::string& Reason)
{
    return "Datei \"" + FileName + "\" kann nicht erstellt werden. " + Reason;
}

[[noreturn]] void ThrowReadError(const std::string& FileName, const TPlatformFile& File)
{
    throw EReadError("Fehler beim Lesen von \"" + FileName + "\": " + File.ErrorString(), FileName,
        "lesen", File.ErrorCode());
}

[[noreturn]] void ThrowWriteError(const std::string& FileName, const TPlatformFile& File)
{
    throw EWriteError("Fehler beim Schreiben nach \"" + FileName + "\": " + File.ErrorString(),
        FileName, "schreiben", File.ErrorCode());
}

[[noreturn]] void ThrowClosedError(const std::string& FileName)
{
    throw EWriteError("Fehler beim Schreiben nach \"" + FileName + "\": Die Datei ist geschlossen.",
        FileName, "schreiben", EBADF);
}

// Bytes that a line keeps as they are: everything from 32 up, and the tab.
inline bool IsPlainByte(std::uint8_t Byte) { return Byte >= 32 || Byte == 9; }

// Whether any of the eight bytes of Word is below 32 (exact for "any"; bytes from 128 up have
// their top bit set, which the mask with ~Word takes out).
inline bool HasControlByte(std::uint64_t Word)
{
    return ((Word - 0x2020202020202020ULL) & ~Word & 0x8080808080808080ULL) != 0;
}

// The end of the run of plain bytes from Start, at most Limit. Eight bytes at a time while none
// of them is below 32; a word that holds one (maybe only a tab) is looked at byte by byte.
std::uint32_t PlainRunEnd(const std::uint8_t* Data, std::uint32_t Start, std::uint32_t Limit)
{
    std::uint32_t end = Start;
    for (;;) {
        while (Limit - end >= 8) {
            std::uint64_t word;
            std::memcpy(&word, Data + end, sizeof word);
            if (HasControlByte(word))
                break;
            end += 8;
        }
        const std::uint32_t stop = std::min(Limit, end + 8);
        while (end < stop && IsPlainByte(Data[end]))
            ++end;
        if (end < stop || end == Limit)
            return end;
    }
}

inline bool IsLineEnd(unsigned Code) { return Code == 13 || Code == 10 || Code == 12 || Code == 0; }

} // namespace

// ---------------------------------------------------------------------------------------------
// TExtFileStream

TExtFileStream::TExtFileStream(
    const std::string& FileName, std::uint32_t Mode, std::uint32_t ABufSize)
    : FFile(std::make_unique<TPlatformFile>())
    , FFileName(FileName)
    , FBufSize(BufferSize(ABufSize))
{
    if ((Mode & CreateMask) == CreateMask) {
        if (!FFile->Create(FileName, ShareOf(Mode)))
            throw EFCreateError(
                CreateMessage(FileName, FFile->ErrorString()), FFile->ErrorString());
    } else if (!FFile->Open(FileName, AccessOf(Mode), ShareOf(Mode))) {
        throw EFOpenError(OpenMessage(FileName, FFile->ErrorString()), FFile->ErrorString());
    }
    FBuffer.resize(FBufSize);
}

TExtFileStream::TExtFileStream(
    std::unique_ptr<TPlatformFile> File, const std::string& FileName, std::uint32_t ABufSize)
    : FFile(std::move(File))
    , FFileName(FileName)
    , FBufSize(BufferSize(ABufSize))
{
    FBuffer.resize(FBufSize);
}

TExtFileStream::~TExtFileStream() = default;

void TExtFileStream::NewPosition(std::int64_t Position)
{
    FBufPos = -1;
    if (!FFile->Seek(Position))
        throw EReadError(
            "Fehler beim Positionieren in \"" + FFileName + "\": " + FFile->ErrorString(),
            FFileName, "positionieren", FFile->ErrorCode());
}

std::int64_t TExtFileStream::Size() const
{
    const std::optional<std::int64_t> size = FFile->Size();
    if (!size)
        ThrowReadError(FFileName, *FFile);
    return *size;
}

// ---------------------------------------------------------------------------------------------
// TReadFileStream

TReadFileStream::TReadFileStream(
    const std::string& FileName, std::uint32_t Share, std::uint32_t ABufSize)
    : TExtFileStream(FileName, fmOpenRead | Share, ABufSize)
    , FBufRead(FBufSize)
{
}

void TReadFileStream::Reset()
{
    NewPosition(0);
    FBufRead = FBufSize;
    FDelim = 0;
}

bool TReadFileStream::Eof() const
{
    return FBufRead < FBufSize && FBufPos >= 0 && static_cast<std::uint32_t>(FBufPos) == FBufRead;
}

void TReadFileStream::FillBuffer()
{
    const std::optional<std::size_t> got = FFile->Read(FBuffer.data(), FBufSize);
    if (!got)
        ThrowReadError(FFileName, *FFile);
    FBufRead = static_cast<std::uint32_t>(*got);
    FBufPos = 0;
}

std::uint8_t TReadFileStream::ReadByte()
{
    if (FBufPos < 0)
        FillBuffer();
    if (static_cast<std::uint32_t>(FBufPos) >= FBufRead)
        return 0;
    const std::uint8_t byte = FBuffer[static_cast<std::size_t>(FBufPos)];
    ++FBufPos;
    // A complete fill that is used up is refilled by the next call; a short one means the end.
    if (static_cast<std::uint32_t>(FBufPos) >= FBufRead && FBufRead == FBufSize)
        FBufPos = -1;
    return byte;
}

char TReadFileStream::ReadChar() { return static_cast<char>(ReadByte()); }

std::uint16_t TReadFileStream::ReadWord()
{
    const std::uint16_t low = ReadByte();
    const std::uint16_t high = ReadByte();
    return static_cast<std::uint16_t>(low | (high << 8));
}

std::int32_t TReadFileStream::ReadInteger()
{
    std::uint32_t value = 0;
    for (int shift = 0; shift < 32; shift += 8)
        value |= static_cast<std::uint32_t>(ReadByte()) << shift;
    return static_cast<std::int32_t>(value);
}

std::int64_t TReadFileStream::ReadInt64()
{
    std::uint64_t value = 0;
    for (int shift = 0; shift < 64; shift += 8)
        value |= static_cast<std::uint64_t>(ReadByte()) << shift;
    return static_cast<std::int64_t>(value);
}

void TReadFileStream::ReadRecord(void* Buffer, std::size_t Count)
{
    // Past the end the rest reads as 0, as byte by byte would give it.
    const std::size_t got = ReadBlock(Buffer, Count);
    if (got < Count)
        std::memset(static_cast<char*>(Buffer) + got, 0, Count - got);
}

std::size_t TReadFileStream::ReadBlock(void* Buffer, std::size_t Count)
{
    auto* target = static_cast<std::uint8_t*>(Buffer);
    std::size_t done = 0;
    while (done < Count) {
        if (FBufPos < 0 && Count - done >= FBufSize) {
            // A whole buffer's worth goes straight to the caller, saving a copy. The state
            // afterwards is the one a fill and its use would leave.
            const std::optional<std::size_t> got = FFile->Read(target + done, FBufSize);
            if (!got)
                ThrowReadError(FFileName, *FFile);
            FBufRead = static_cast<std::uint32_t>(*got);
            FBufPos = FBufRead == FBufSize ? -1 : static_cast<std::int32_t>(FBufRead);
            done += *got;
            if (FBufPos >= 0)
                break;
            continue;
        }
        if (FBufPos < 0)
            FillBuffer();
        const auto pos = static_cast<std::uint32_t>(FBufPos);
        if (pos >= FBufRead)
            break;
        const std::size_t take = std::min<std::size_t>(Count - done, FBufRead - pos);
        std::memcpy(target + done, FBuffer.data() + pos, take);
        done += take;
        FBufPos = static_cast<std::int32_t>(pos + take);
        if (static_cast<std::uint32_t>(FBufPos) >= FBufRead && FBufRead == FBufSize)
            FBufPos = -1;
    }
    return done;
}

std::string TReadFileStream::ReadAnsiString()
{
    std::string line;
    unsigned terminator = 0;
    while (!Eof()) {
        std::uint8_t byte = ReadByte();
        if (FDelim == 13) {
            while (byte == 10)
                byte = ReadByte();
        }
        FDelim = 0;
        if (IsLineEnd(byte)) {
            terminator = byte;
            break;
        }
        if (IsPlainByte(byte))
            line.push_back(static_cast<char>(byte));

        // The run of plain bytes that follows in the buffer goes over in one piece; the first
        // byte that is not plain is left for the step above. This keeps the work per byte small
        // and the whole line linear in its length.
        if (FBufPos >= 0) {
            const auto start = static_cast<std::uint32_t>(FBufPos);
            const std::uint32_t end = PlainRunEnd(FBuffer.data(), start, FBufRead);
            if (end > start) {
                line.append(reinterpret_cast<const char*>(FBuffer.data()) + start, end - start);
                FBufPos = static_cast<std::int32_t>(end);
                if (end >= FBufRead && FBufRead == FBufSize)
                    FBufPos = -1;
            }
        }
    }
    FDelim = static_cast<std::uint16_t>(terminator);
    return line;
}

std::u16string TReadFileStream::ReadWideString()
{
    std::u16string line;
    unsigned terminator = 0;
    while (!Eof()) {
        std::uint16_t unit = ReadWord();
        if (FDelim == 13) {
            while (unit == 10)
                unit = ReadWord();
        }
        FDelim = 0;
        if (IsLineEnd(unit)) {
            terminator = unit;
            break;
        }
        if (unit >= 32 || unit == 9)
            line.push_back(static_cast<char16_t>(unit));
    }
    FDelim = static_cast<std::uint16_t>(terminator);
    return line;
}

// ---------------------------------------------------------------------------------------------
// TWriteFileStream

TWriteFileStream::TWriteFileStream(
    const std::string& FileName, std::uint32_t Share, std::uint32_t ABufSize)
    : TExtFileStream(FileName, fmCreate | (Share & 0x00FF), ABufSize)
{
}

TWriteFileStream::~TWriteFileStream()
{
    // The owner that needs the last write reported calls Close(); here a failure can only be
    // swallowed, since a destructor must not throw.
    if (!FFile->IsOpen())
        return;
    try {
        Flush();
    } catch (...) {
    }
}

std::unique_ptr<TWriteFileStream> TWriteFileStream::Append(
    const std::string& FileName, std::uint32_t Share, std::uint32_t ABufSize)
{
    auto file = std::make_unique<TPlatformFile>();
    if (!file->Open(FileName, TFileAccess::ReadWrite, ShareOf(Share)) || !file->SeekToEnd())
        throw EFOpenError(OpenMessage(FileName, file->ErrorString()), file->ErrorString());
    return std::unique_ptr<TWriteFileStream>(
        new TWriteFileStream(std::move(file), FileName, ABufSize));
}

std::unique_ptr<TWriteFileStream> TWriteFileStream::OpenDevice(
    const std::string& DevicePath, const std::string& DisplayName, std::uint32_t ABufSize)
{
    auto file = std::make_unique<TPlatformFile>();
    if (!file->OpenDevice(DevicePath))
        throw EFOpenError(
            OpenMessage(DisplayName, DevicePath + ": " + file->ErrorString()), file->ErrorString());
    return std::unique_ptr<TWriteFileStream>(
        new TWriteFileStream(std::move(file), DisplayName, ABufSize));
}

std::unique_ptr<TWriteFileStream> TWriteFileStream::StandardOutput(std::uint32_t ABufSize)
{
    auto file = std::make_unique<TPlatformFile>();
    if (!file->AttachStandardOutput())
        throw EFOpenError(OpenMessage("-", file->ErrorString()), file->ErrorString());
    return std::unique_ptr<TWriteFileStream>(new TWriteFileStream(std::move(file), "-", ABufSize));
}

void TWriteFileStream::Reset() { NewPosition(0); }

void TWriteFileStream::WriteBuffer()
{
    const auto count = static_cast<std::size_t>(FBufPos + 1);
    // The bytes are given up whether they went out or not: after a failure a later attempt
    // (the destructor's) must not write them a second time behind a partial first one.
    FBufPos = -1;
    if (!FFile->IsOpen())
        ThrowClosedError(FFileName);
    if (count > 0 && !FFile->Write(FBuffer.data(), count))
        ThrowWriteError(FFileName, *FFile);
}

void TWriteFileStream::Flush()
{
    WriteBuffer();
    FFile->Sync();
}

void TWriteFileStream::Close()
{
    if (!FFile->IsOpen())
        ThrowClosedError(FFileName);
    try {
        Flush();
    } catch (...) {
        // The output is closed whatever happened; the first failure is the one reported.
        FFile->Close();
        throw;
    }
    if (!FFile->Close())
        ThrowWriteError(FFileName, *FFile);
}

void TWriteFileStream::WriteByte(std::uint8_t Byte)
{
    // A full buffer goes out when the next byte arrives, not when it fills.
    if (static_cast<std::uint32_t>(FBufPos + 1) == FBufSize)
        WriteBuffer();
    ++FBufPos;
    FBuffer[static_cast<std::size_t>(FBufPos)] = Byte;
}

void TWriteFileStream::WriteChar(char16_t Char)
{
    WriteByte(static_cast<std::uint8_t>(Char & 0xFF));
}

void TWriteFileStream::WriteWord(std::uint16_t Word)
{
    WriteByte(static_cast<std::uint8_t>(Word & 0xFF));
    WriteByte(static_cast<std::uint8_t>(Word >> 8));
}

void TWriteFileStream::WriteInteger(std::int32_t Value)
{
    const auto bits = static_cast<std::uint32_t>(Value);
    for (int shift = 0; shift < 32; shift += 8)
        WriteByte(static_cast<std::uint8_t>((bits >> shift) & 0xFF));
}

void TWriteFileStream::WriteInt64(std::int64_t Value)
{
    const auto bits = static_cast<std::uint64_t>(Value);
    for (int shift = 0; shift < 64; shift += 8)
        WriteByte(static_cast<std::uint8_t>((bits >> shift) & 0xFF));
}

void TWriteFileStream::WriteRecord(const void* Buffer, std::size_t Count)
{
    // Byte by byte in effect, a buffer's worth at a time: the full buffer still goes out only
    // when a further byte arrives.
    const auto* source = static_cast<const std::uint8_t*>(Buffer);
    while (Count > 0) {
        if (static_cast<std::uint32_t>(FBufPos + 1) == FBufSize)
            WriteBuffer();
        const std::size_t room = FBufSize - static_cast<std::uint32_t>(FBufPos + 1);
        const std::size_t take = std::min(room, Count);
        std::memcpy(FBuffer.data() + (FBufPos + 1), source, take);
        FBufPos += static_cast<std::int32_t>(take);
        source += take;
        Count -= take;
    }
}

void TWriteFileStream::WriteAnsiString(std::string_view Text)
{
    WriteRecord(Text.data(), Text.size());
}

void TWriteFileStream::WriteAnsiStringLine(std::string_view Text)
{
    WriteAnsiString(Text);
    WriteNewline();
}

void TWriteFileStream::WriteUtf8String(std::u16string_view Text)
{
    std::string bytes;
    bytes.reserve(Text.size());
    for (std::size_t i = 0; i < Text.size(); ++i) {
        char32_t code = Text[i];
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < Text.size() && Text[i + 1] >= 0xDC00
            && Text[i + 1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (Text[i + 1] - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = 0xFFFD; // a lone surrogate has no UTF-8 form
        }
        if (code < 0x80) {
            bytes.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            bytes.push_back(static_cast<char>(0xC0 | (code >> 6)));
            bytes.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            bytes.push_back(static_cast<char>(0xE0 | (code >> 12)));
            bytes.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            bytes.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            bytes.push_back(static_cast<char>(0xF0 | (code >> 18)));
            bytes.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            bytes.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            bytes.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    WriteAnsiString(bytes);
}

void TWriteFileStream::WriteUtf8StringLine(std::u16string_view Text)
{
    WriteUtf8String(Text);
    WriteNewline();
}

void TWriteFileStream::WriteWideString(std::u16string_view Text)
{
    for (const char16_t unit : Text)
        WriteWord(static_cast<std::uint16_t>(unit));
}

void TWriteFileStream::WriteWideStringLine(std::u16string_view Text)
{
    WriteWideString(Text);
    WriteWord(13);
    WriteWord(10);
}

void TWriteFileStream::WriteNewline()
{
    WriteByte(13);
    WriteByte(10);
}
