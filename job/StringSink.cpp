/*
 * Gathers the document in memory: Write appends its bytes to FText, and CopyRange appends the
 * blocks read from a descriptor. After Finish or Abort, CheckOpen refuses more.
 */
#include "job/StringSink.h"

#include "job/BlockCopy.h"

#include <cerrno>

TStringSink::TStringSink(std::string Name)
    : FName(std::move(Name))
{
}

void TStringSink::CheckOpen() const
{
    if (FFinished || FAborted)
        ThrowTargetWriteError(FName, "Die Ausgabe ist beendet.", EBADF);
}

void TStringSink::Write(const void* Data, std::size_t Size)
{
    CheckOpen();
    FText.append(static_cast<const char*>(Data), Size);
}

void TStringSink::CopyRange(
    int Fd, std::int64_t Offset, std::int64_t Length, const std::string& SourceName)
{
    CheckOpen();
    CopyRangeInBlocks(Fd, Offset, Length, SourceName,
        [this](const char* Data, std::size_t Size) { FText.append(Data, Size); });
}

void TStringSink::Finish()
{
    CheckOpen();
    FFinished = true;
}

// Without CheckOpen, since it may follow Finish or another Abort and must not throw.
void TStringSink::Abort() noexcept { FAborted = true; }
