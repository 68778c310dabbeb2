#pragma once

// The document into a string, for the tests: the sink that shows what the job wrote without a
// file in between.

#include "job/targets/ByteSink.h"

#include <cerrno>
#include <string>
#include <utility>

// The EPS files' bytes are read into it (CopyRangeInBlocks). Finish and Abort only end it;
// Abort keeps what has come so far.
class TStringSink : public TByteSink
{
public:
    explicit TStringSink(std::string Name = "Zeichenkette")
        : FName(std::move(Name))
    {
    }

    void Write(const void* Data, std::size_t Size) override
    {
        CheckOpen();
        FText.append(static_cast<const char*>(Data), Size);
    }
    void CopyRange(
        int Fd, std::int64_t Offset, std::int64_t Length, const std::string& SourceName) override
    {
        CheckOpen();
        char block[16384];
        CopyRangeInBlocks(Fd, Offset, Length, SourceName, block, sizeof block,
            [this](const char* Data, std::size_t Size) { FText.append(Data, Size); });
    }
    void Finish() override
    {
        CheckOpen();
        FFinished = true;
    }
    void Abort() noexcept override { FAborted = true; }
    const std::string& Name() const override { return FName; }

    const std::string& Text() const { return FText; }
    bool Finished() const { return FFinished; }
    bool Aborted() const { return FAborted; }

private:
    void CheckOpen() const
    {
        if (FFinished || FAborted)
            ThrowTargetWriteError(FName, "Die Ausgabe ist beendet.", EBADF);
    }

    std::string FName;
    std::string FText;
    bool FFinished = false;
    bool FAborted = false;
};
