#include "job/StreamSink.h"

#include "job/BlockCopy.h"

void TStreamSink::Write(const void* Data, std::size_t Size)
{
    CheckOpen();
    const auto* bytes = static_cast<const char*>(Data);
    if (FBuffer.size() + Size > BufferSize) {
        WriteBuffer();
        if (Size >= BufferSize) {
            Send(bytes, Size);
            return;
        }
    }
    FBuffer.insert(FBuffer.end(), bytes, bytes + Size);
}

void TStreamSink::CopyRange(
    int Fd, std::int64_t Offset, std::int64_t Length, const std::string& SourceName)
{
    CheckOpen();
    WriteBuffer();
    CopyRangeInBlocks(Fd, Offset, Length, SourceName,
        [this](const char* Data, std::size_t Size) { Send(Data, Size); });
}

void TStreamSink::WriteBuffer()
{
    if (FBuffer.empty())
        return;
    // Emptied whatever Send does: a Send that throws leaves nothing to be sent twice. The
    // buffer keeps its room, so no block costs an allocation.
    struct TEmptied
    {
        std::vector<char>& Buffer;
        ~TEmptied() { Buffer.clear(); }
    } emptied { FBuffer };
    Send(FBuffer.data(), FBuffer.size());
}
