#pragma once

#include <cstddef>
#include <cstdint>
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

/**
 * A file handle: open with access and sharing, create, read, write, seek, size, sync, close.
 * Reports failure by its results; ErrorString() then holds the system's reason. Throws nothing.
 * The handle is closed when the object goes (a failure of that close is not reported: call
 * Close() where it matters).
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
    // Makes the file, or empties an existing one, for reading and writing. The lock is taken
    // before anything is emptied, so a file that another job holds keeps its contents.
    // Only a regular file is emptied; a device or pipe is opened as it is.
    bool Create(const std::string& Path, TFileShare Share);
    // Opens an existing device for writing only, locked; never creates or empties anything.
    bool OpenDevice(const std::string& Path);
    // The process's standard output. Close() leaves the descriptor itself open.
    bool AttachStandardOutput();

    bool IsOpen() const { return FHandle >= 0; }

    // Reads until Count bytes have come or the data ends; returns how many came.
    std::optional<std::size_t> Read(void* Buffer, std::size_t Count);
    // Writes all Count bytes; false if the system refuses them or takes fewer.
    bool Write(const void* Buffer, std::size_t Count);
    bool Seek(std::int64_t Position);
    bool SeekToEnd();
    std::optional<std::int64_t> Size();
    // Asks the system to put its buffers for the file on the device; the answer is not kept.
    // For a regular file it starts the write-back and does not wait for it.
    void Sync();
    // Closes the handle; false if the system reports a failure (data may be lost then).
    bool Close();

    const std::string& ErrorString() const { return FErrorString; }

private:
    bool OpenHandle(const std::string& Path, int Flags, TFileShare Share, bool Truncate);
    bool Fail(int ErrorNumber);
    bool Fail(const std::string& Reason);

    int FHandle = -1;
    bool FOwnsHandle = true;
    std::string FErrorString;
};

// The system's reason for the error number, in German for the reasons a user meets most
// ("Zugriff verweigert."), the rest as the system words them.
std::string ReasonText(int ErrorNumber);

// True when both names lead to the same file (same device and inode); false when either
// does not exist or cannot be examined.
bool IsSameFile(const std::string& A, const std::string& B);
