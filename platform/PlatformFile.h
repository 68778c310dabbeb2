#pragma once

#include "platform/FileHandle.h"
#include "platform/FileRange.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// What an open file may be used for.
enum class TFileAccess {
    Read,
    Write,
    ReadWrite,
};

// Who else may use the file while it is open. Everything but DenyNone takes an exclusive
// advisory lock (flock), so two of our own opens of one file exclude each other; a file that
// someone else holds locked cannot be opened. Programs that take no lock are not kept out.
enum class TFileShare {
    Exclusive,
    DenyWrite,
    DenyRead,
    DenyNone,
};

// What kind of thing an open handle leads to.
enum class TFileKind {
    Regular,
    Directory,
    Pipe, // a pipe or a named pipe (FIFO)
    CharDevice, // a printer, a terminal, /dev/null
    BlockDevice,
    Socket,
    Other,
};

// The status of an open file, taken once when it is opened.
struct TFileStatus
{
    TFileKind Kind = TFileKind::Other;
    std::int64_t Size = 0;
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::uint64_t DeviceNumber = 0; // of a device: which one (major and minor)

    bool SameFile(const TFileStatus& Other) const
    {
        return Device == Other.Device && Inode == Other.Inode;
    }
};

/**
 * A file handle: open with access and sharing, create, read, write, seek, size, sync, close.
 * Reports failure as the platform layer does: by its results, with the system's error number
 * in ErrorCode() and its reason in ErrorString() (German for the common ones). Throws nothing.
 * The handle is closed when the object goes (a failure of that close is not reported: call
 * Close() where it matters).
 *
 * Handles that can keep a writer waiting (pipes, devices) are opened without blocking; a write
 * that finds them full waits with poll() in slices of at most 100 ms and asks the cancel check
 * between them (SetCancelCheck), so a reader that never reads holds nobody for ever.
 *
 *     TPlatformFile file;
 *     if (!file.Open("a.eps", TFileAccess::Read, TFileShare::DenyNone))
 *         Report(file.ErrorString());
 */
class TPlatformFile
{
public:
    TPlatformFile() = default;
    ~TPlatformFile();
    TPlatformFile(const TPlatformFile&) = delete;
    TPlatformFile& operator=(const TPlatformFile&) = delete;

    // Opens an existing file. A directory cannot be opened.
    bool Open(const std::string& Path, TFileAccess Access, TFileShare Share);
    // Opens an existing file for reading, shared with everybody, without waiting at the open
    // (a named pipe with no writer does not hold it). Status() tells what it is.
    bool OpenForReading(const std::string& Path);
    // Makes the file, or empties an existing one, for reading and writing. The lock is taken
    // before anything is emptied, so a file that another job holds keeps its contents.
    // Only a regular file is emptied; a device or pipe is opened as it is.
    bool Create(const std::string& Path, TFileShare Share);
    // The job's output file: created, or emptied under an exclusive lock, for writing only. A
    // device is opened as it is; a named pipe is opened without waiting for a reader, and one
    // that nobody reads fails at once with that reason. CreatedHere() tells whether the
    // regular file was made or emptied by this call (a cut-short one may then be removed).
    bool CreateOutput(const std::string& Path);
    // Opens an existing device (or named pipe) for writing only, locked, without waiting at
    // the open; never creates or empties anything.
    bool OpenDevice(const std::string& Path);
    // The process's standard output. Close() leaves the descriptor itself open.
    bool AttachStandardOutput();

    bool IsOpen() const { return FHandle.IsOpen(); }
    // The system's handle, for copies inside the kernel; -1 when closed.
    int Handle() const { return FHandle.Get(); }
    // The status taken when the file was opened.
    const TFileStatus& Status() const { return FStatus; }
    bool CreatedHere() const { return FCreatedHere; }

    // Asked while a write waits; without one a write waits as long as it takes.
    void SetCancelCheck(TCancelCheck Check) { FCancelCheck = std::move(Check); }
    const TCancelCheck& CancelCheck() const { return FCancelCheck; }

    // Reads until Count bytes have come or the data ends; returns how many came.
    std::optional<std::size_t> Read(void* Buffer, std::size_t Count);
    // Reads at Offset until Count bytes have come or the data ends, without moving the file's
    // position; returns how many came.
    std::optional<std::size_t> ReadAt(void* Buffer, std::size_t Count, std::int64_t Offset);
    // Writes all Count bytes; false if the system refuses them or takes fewer, or when the
    // cancel check ended a wait (WasCancelled()).
    bool Write(const void* Buffer, std::size_t Count);
    // Appends Length bytes of the open file SourceHandle from SourceOffset (whose own position
    // stays) to this file: copy_file_range into a regular file, sendfile into a pipe or device,
    // and reads into Scratch and writes where the kernel refuses either.
    TCopyOutcome CopyFrom(int SourceHandle, std::int64_t SourceOffset, std::int64_t Length,
        void* Scratch, std::size_t ScratchSize);
    bool WasCancelled() const { return FCancelled; }
    bool Seek(std::int64_t Position);
    bool SeekToEnd();
    std::optional<std::int64_t> Size();
    // Asks the system to put its buffers for the file on the device; the answer is not kept.
    // For a regular file it starts the write-back and does not wait for it.
    void Sync();
    // Closes the handle; false if the system reports a failure (data may be lost then).
    bool Close();
    // Removes the file this handle was created as (Path), if Path still leads to it, then
    // closes the handle. For a job's output that was cut short.
    void RemoveAndClose(const std::string& Path);

    const std::string& ErrorString() const { return FErrorString; }
    int ErrorCode() const { return FErrorCode; }

private:
    bool OpenHandle(const std::string& Path, int Flags, TFileShare Share, bool Truncate);
    bool Fail(int ErrorNumber);
    bool Fail(int ErrorNumber, const std::string& Reason);
    bool FailOpen(int ErrorNumber, const std::string& Path);
    // Waits until the handle takes data again; false when cancelled or the wait failed.
    // Attempt counts the waits since data last went out.
    bool WaitWritable(int Attempt);
    // A failed write that only means "not now": the target is full or its device not ready.
    bool MustWait(int ErrorNumber) const;

    TFileHandle FHandle;
    // False for standard output, which is only borrowed: it stays open when this closes.
    bool FOwnsHandle = true;
    bool FCreatedHere = false;
    bool FCancelled = false;
    bool FKernelCopyRefused = false;
    TFileStatus FStatus;
    TCancelCheck FCancelCheck;
    std::string FErrorString;
    int FErrorCode = 0;
};

// The system's reason for the error number, in German for the reasons a user meets most
// ("Zugriff verweigert."), the rest as the system words them.
std::string ReasonText(int ErrorNumber);

// Removes Path if it is still the very file of Status (same device and inode; a link is not
// followed): a file this program made may have been replaced by another meanwhile, which stays.
// False when nothing was removed.
bool RemoveIfSameFile(const std::string& Path, const TFileStatus& Status);

// True when both names lead to the same file (same device and inode); false when either
// does not exist or cannot be examined.
bool IsSameFile(const std::string& A, const std::string& B);

// The status of the file Path leads to (links followed), or nothing when it cannot be examined.
std::optional<TFileStatus> FileStatus(const std::string& Path);
// The status of what the process's standard output leads to.
std::optional<TFileStatus> StandardOutputStatus();
