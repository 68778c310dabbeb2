/*
 * Both ways in, lines and ranges, end in the derived sink's Send.
 */
#include "job/targets/StreamSink.h"

TStreamSink::TStreamSink()
    : FBuffer(TSinkBuffer::DefaultCapacity,
        [this](const char* Data, std::size_t Size) { Send(Data, Size); })
{
}

void TStreamSink::Write(const void* Data, std::size_t Size)
{
    CheckOpen();
    FBuffer.Write(Data, Size);
}

void TStreamSink::CopyRange(
    int Fd, std::int64_t Offset, std::int64_t Length, const std::string& SourceName)
{
    CheckOpen();
    // The held lines precede the range in the stream, and the blocks read into the room would
    // overwrite them.
    FBuffer.Flush();
    CopyRangeInBlocks(Fd, Offset, Length, SourceName, FBuffer.Room(), FBuffer.Capacity(),
        [this](const char* Data, std::size_t Size) { Send(Data, Size); });
}
