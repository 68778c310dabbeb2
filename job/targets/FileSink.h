#pragma once

#include "job/targets/ByteSink.h"
#include "job/targets/OwnOutput.h"
#include "job/targets/SinkBuffer.h"
#include "platform/PipeStage.h"
#include "platform/PlatformFile.h"

#include <memory>
#include <string>

/**
 * The document into an open file: the output file, a port's device, a named pipe, standard
 * output. The job's lines are gathered in a TSinkBuffer of BufferSize bytes (the size of the
 * writes to a port's device), which goes out before every CopyRange and at Finish; the EPS
 * files' bytes go inside the kernel, and through the buffer's room only where the kernel
 * refuses. A regular file on a local file system is written through a pipe stage
 * (platform/PipeStage.h: the EPS files' pages are spliced in, the file gets large aligned
 * pieces); elsewhere copy_file_range writes a regular file (on NFS or SMB the server copies)
 * and sendfile a pipe or device. Writes into a pipe or a device that takes no data wait with
 * the cancel check of the file (TPlatformFile::SetCancelCheck). Name is the name messages give
 * the target. Path is the file that Abort removes when the file was made or emptied by this job
 * (CreatedHere); empty for none. Own is what the job must not place of its names (a port's
 * device has nothing of it).
 */
class TFileSink : public TByteSink
{
public:
    TFileSink(std::unique_ptr<TPlatformFile> File, std::string Name, std::string Path,
        std::size_t BufferSize = TSinkBuffer::DefaultCapacity, TOwnOutput Own = {});
    ~TFileSink() override;

    void Write(const void* Data, std::size_t Size) override;
    void CopyRange(
        int Fd, std::int64_t Offset, std::int64_t Length, const std::string& SourceName) override;
    void Finish() override;
    void Abort() noexcept override;
    const std::string& Name() const override { return FName; }
    bool IsOwnName(const std::string& Path) const override { return FOwn.IsOwnName(Path); }
    bool IsOwnFile(const TFileStatus& Status) const override { return FOwn.IsOwnFile(Status); }

    // The status of the target, taken when it was opened.
    const TFileStatus& Status() const { return FFile->Status(); }

private:
    void Send(const char* Data, std::size_t Size);
    [[noreturn]] void ThrowWriteFailure();
    [[noreturn]] void ThrowStageWriteFailure();
    void CheckOpen();

    std::unique_ptr<TPlatformFile> FFile;
    std::unique_ptr<TPipeStage> FStage; // for a regular file on a local file system
    std::string FName;
    std::string FPath;
    TSinkBuffer FBuffer;
    TOwnOutput FOwn;
    bool FEnded = false;
};
