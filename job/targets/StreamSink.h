#pragma once

#include "job/targets/ByteSink.h"
#include "job/targets/SinkBuffer.h"

#include <cstddef>
#include <string>

/**
 * The common part of the sinks that hand the document on as a stream (a print job, a pipe into
 * Ghostscript): the job's many short lines are gathered in a TSinkBuffer of 64 KiB, and a range
 * of an EPS file is read in blocks through the buffer's room. A derived sink says how a block
 * goes on (Send, which throws as Write does) and whether it still takes data (CheckOpen); it
 * calls WriteBuffer before it ends its target.
 */
class TStreamSink : public TByteSink
{
public:
    TStreamSink();

    void Write(const void* Data, std::size_t Size) override;
    void CopyRange(
        int Fd, std::int64_t Offset, std::int64_t Length, const std::string& SourceName) override;

protected:
    virtual void Send(const char* Data, std::size_t Size) = 0;
    virtual void CheckOpen() const = 0;
    // Sends what is gathered.
    void WriteBuffer() { FBuffer.Flush(); }
    // After WriteBuffer, the gathering buffer's room: scratch for a copy that reads in blocks.
    char* BufferRoom() { return FBuffer.Room(); }
    std::size_t BufferCapacity() const { return FBuffer.Capacity(); }

private:
    TSinkBuffer FBuffer;
};
