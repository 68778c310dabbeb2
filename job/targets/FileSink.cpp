#include "job/targets/FileSink.h"

#include "lib/Errors.h"

#include <cerrno>

TFileSink::TFileSink(std::unique_ptr<TPlatformFile> File, std::string Name, std::string Path,
    std::size_t BufferSize, TOwnOutput Own)
    : FFile(std::move(File))
    , FName(std::move(Name))
    , FPath(std::move(Path))
    , FBuffer(BufferSize, [this](const char* Data, std::size_t Size) { Send(Data, Size); })
    , FOwn(std::move(Own))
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

void TFileSink::Send(const char* Data, std::size_t Size)
{
    if (FStage) {
        if (!FStage->Put(Data, Size))
            ThrowStageWriteFailure();
    } else if (!FFile->Write(Data, Size)) {
        ThrowWriteFailure();
    }
}

void TFileSink::Write(const void* Data, std::size_t Size)
{
    CheckOpen();
    FBuffer.Write(Data, Size);
}

void TFileSink::CopyRange(
    int Fd, std::int64_t Offset, std::int64_t Length, const std::string& SourceName)
{
    CheckOpen();
    FBuffer.Flush();
    if (Length <= 0)
        return;
    // The buffer is empty now; where the kernel refuses to copy, its room carries the blocks.
    const TCopyOutcome outcome = FStage
        ? FStage->PutRange(
            Fd, Offset, Length, FBuffer.Room(), FBuffer.Capacity(), FFile->CancelCheck())
        : FFile->CopyFrom(Fd, Offset, Length, FBuffer.Room(), FBuffer.Capacity());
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
        FBuffer.Flush();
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
    FBuffer.Discard();
    FStage.reset();
    if (!FPath.empty() && FFile->CreatedHere())
        FFile->RemoveAndClose(FPath);
    else
        FFile->Close();
}
