#pragma once

#include "job/ByteSink.h"

#include <cstddef>
#include <string>
#include <vector>

/**
 * The common part of the sinks that hand the document on as a stream (a print job, a pipe into
 * Ghostscript): the job's many short lines are gathered into blocks of 64 KiB, a write of a block
 * or more goes on at once, and a range of an EPS file is read in blocks. A derived sink says how
 * a block goes on (Send, which throws as Write does) and whether it still takes data
 * (CheckOpen); it calls WriteBuffer before it ends its target.
 */
class TStreamSink : public TByteSink
{
public:
    TStreamSink() { FBuffer.reserve(BufferSize); }

    void Write(const void* Data, std::size_t Size) override;
    void CopyRange(
        int Fd, std::int64_t Offset, std::int64_t Length, const std::string& SourceName) override;

protected:
    static constexpr std::size_t BufferSize = 65536;

    virtual void Send(const char* Data, std::size_t Size) = 0;
    virtual void CheckOpen() const = 0;
    // Sends what is gathered.
    void WriteBuffer();

private:
    std::vector<char> FBuffer;
};
