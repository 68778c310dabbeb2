#pragma once

#include "job/ByteSink.h"

#include <string>

// The document into a string, for tests and for callers that want the bytes in memory. The EPS
// files' bytes are read into it (CopyRangeInBlocks). Finish and Abort only end it; Abort
// keeps what has come so far.
class TStringSink : public TByteSink
{
public:
    explicit TStringSink(std::string Name = "Zeichenkette");

    void Write(const void* Data, std::size_t Size) override;
    void CopyRange(
        int Fd, std::int64_t Offset, std::int64_t Length, const std::string& SourceName) override;
    void Finish() override;
    void Abort() noexcept override;
    const std::string& Name() const override { return FName; }

    const std::string& Text() const { return FText; }
    bool Finished() const { return FFinished; }
    bool Aborted() const { return FAborted; }

private:
    void CheckOpen() const;

    std::string FName;
    std::string FText;
    bool FFinished = false;
    bool FAborted = false;
};
