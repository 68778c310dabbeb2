#include "job/FileSink.h"

#include "lib/Errors.h"

#include <cerrno>
#include <cstring>

TFileSink::TFileSink(
    std::unique_ptr<TPlatformFile> File, std::string Name, std::string Path, std::size_t BufferSize)
    : FFile(std::move(File))
    , FName(std::move(Name))
    , FPath(std::move(Path))
    , FBuffer(BufferSize == 0 ? 1 : BufferSize)
{
    if (FFile->IsOpen() && FFile->Status().Kind == TFileKind::Regular)
        FStage = TPipeStage::Open(FFile->Handle());
}

TFileSink::~TFileSink()
{
    // A sink that was neither finished nor aborted (a failure on the way) keeps what it got:
    // the handle is closed, the buffer and what the pipe stage holds are given up.
    if (!FEnded)
        FFile->Close();
}

void TFileSink::CheckOpen()
{
    if (FEnded || !FFile->IsOpen())
        ThrowTargetWriteError(FName, "Die Datei ist geschlossen.", EBADF);
}

void TFileSink::ThrowWriteFailure()
{
    if (FFile->WasCancelled())
        throw EJobCancelled();
    ThrowTargetWriteError(FName, FFile->ErrorString(), FFile->ErrorCode());
}

void TFileSink::ThrowStageWriteFailure()
{
    ThrowTargetWriteError(FName, ReasonText(FStage->ErrorCode()), FStage->ErrorCode());
}

void TFileSink::WriteBuffer()
{
    const std::size_t count = FUsed;
    // The bytes are given up whether they went out or not, so that nothing is written twice
    // behind a partial first attempt.
    FUsed = 0;
    if (count == 0)
        return;
    if (FStage) {
        if (!FStage->Put(FBuffer.data(), count))
            ThrowStageWriteFailure();
    } else if (!FFile->Write(FBuffer.data(), count)) {
        ThrowWriteFailure();
    }
}

void TFileSink::Write(const void* Data, std::size_t Size)
{
    CheckOpen();
    const auto* bytes = static_cast<const char*>(Data);
    while (Size > 0) {
        // A full buffer goes out when the next byte arrives, not when it fills.
        if (FUsed == FBuffer.size())
            WriteBuffer();
        const std::size_t take = std::min(Size, FBuffer.size() - FUsed);
        std::memcpy(FBuffer.data() + FUsed, bytes, take);
        FUsed += take;
        bytes += take;
        Size -= take;
    }
}

void TFileSink::CopyRange(
    int Fd, std::int64_t Offset, std::int64_t Length, const std::string& SourceName)
{
    CheckOpen();
    WriteBuffer();
    if (Length <= 0)
        return;
    // The buffer is empty now; where the kernel refuses to copy, it carries the blocks.
    const TCopyOutcome outcome = FStage
        ? FStage->PutRange(Fd, Offset, Length, FBuffer.data(), FBuffer.size(), FFile->CancelCheck())
        : FFile->CopyFrom(Fd, Offset, Length, FBuffer.data(), FBuffer.size());
    switch (outcome) {
    case TCopyOutcome::Done:
        return;
    case TCopyOutcome::ReadFailed:
        ThrowSourceReadError(SourceName, FStage ? FStage->ErrorCode() : FFile->ErrorCode());
    case TCopyOutcome::SourceEnded:
        ThrowSourceReadError(SourceName, 0);
    case TCopyOutcome::Cancelled:
        throw EJobCancelled();
    case TCopyOutcome::WriteFailed:
        break;
    }
    if (FStage)
        ThrowStageWriteFailure();
    ThrowWriteFailure();
}

void TFileSink::Finish()
{
    CheckOpen();
    try {
        WriteBuffer();
        if (FStage && !FStage->Flush())
            ThrowStageWriteFailure();
        // A device gets its data pushed out to it. A regular file stays in the page cache, as
        // any copy leaves it; asking for its write-back here would make the job wait for the
        // disk to take the whole document (as long again as the copy on large sheets).
        if (FFile->Status().Kind != TFileKind::Regular)
            FFile->Sync();
    } catch (...) {
        // The output is closed whatever happened; the first failure is the one reported.
        FEnded = true;
        FFile->Close();
        throw;
    }
    FEnded = true;
    if (!FFile->Close())
        ThrowWriteFailure();
}

void TFileSink::Abort() noexcept
{
    if (FEnded)
        return;
    FEnded = true;
    FUsed = 0;
    FStage.reset();
    if (!FPath.empty() && FFile->CreatedHere())
        FFile->RemoveAndClose(FPath);
    else
        FFile->Close();
}
