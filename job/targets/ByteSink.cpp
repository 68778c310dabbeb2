/*
 * Turns failures of copying and writing into the exceptions sinks promise, so that a sink without
 * a kernel copy only has to supply Put.
 */
#include "job/targets/ByteSink.h"

#include "lib/Errors.h"
#include "platform/FileRange.h"
#include "platform/PlatformFile.h"

void ThrowTargetWriteError(const std::string& TargetName, const std::string& Reason, int ErrorCode)
{
    throw EWriteError(TargetName, "schreiben", ErrorCode, Reason);
}

void CopyRangeInBlocks(int Fd, std::int64_t Offset, std::int64_t Length,
    const std::string& SourceName, char* Scratch, std::size_t ScratchSize,
    const std::function<void(const char* Data, std::size_t Size)>& Put)
{
    int error = 0;
    const TCopyOutcome outcome = CopyRangeByReading(
        Fd, Offset, Length, Scratch, ScratchSize, {},
        [&Put](const char* Data, std::size_t Size) {
            // Put reports failure by throwing, which ends the copy, so a block that returns from
            // it counts as written.
            Put(Data, Size);
            return true;
        },
        error);
    if (outcome == TCopyOutcome::ReadFailed || outcome == TCopyOutcome::SourceEnded)
        ThrowSourceReadError(SourceName, error);
}
