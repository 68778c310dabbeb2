#pragma once

/**
 * The one owner of a file descriptor in the platform layer: it closes what it holds when it
 * goes, can be moved but not copied, and forgets a descriptor the moment it closes it, so no
 * descriptor is ever closed twice (the number may belong to another file by then). Throws
 * nothing.
 *
 * The destructor, Reset and a move assignment close without reporting a failure; call Close()
 * where a failed close means lost data (a written file on a network file system).
 *
 *     TFileHandle file(::open(path, O_RDONLY | O_CLOEXEC));
 *     if (!file.IsOpen())
 *         return Fail(errno);
 *     ...
 *     if (const int error = file.Close())
 *         return Fail(error);
 */
class TFileHandle
{
public:
    TFileHandle() noexcept = default;
    // Takes Descriptor over; a negative one (a failed open) leaves the owner empty.
    explicit TFileHandle(int Descriptor) noexcept;
    ~TFileHandle();
    TFileHandle(TFileHandle&& Other) noexcept;
    // Closes what this owner held, then takes Other's descriptor.
    TFileHandle& operator=(TFileHandle&& Other) noexcept;
    TFileHandle(const TFileHandle&) = delete;
    TFileHandle& operator=(const TFileHandle&) = delete;

    // The descriptor, still owned; -1 when empty.
    int Get() const noexcept { return FDescriptor; }
    bool IsOpen() const noexcept { return FDescriptor >= 0; }
    // Gives the descriptor up without closing it; the caller owns it then.
    int Release() noexcept;
    // Closes what this owner held (a failure is not reported) and takes Descriptor over.
    void Reset(int Descriptor = -1) noexcept;
    // Closes the descriptor: 0, or the system's error number of the close. The owner is empty
    // afterwards either way; an empty owner closes nothing and returns 0. On Linux the
    // descriptor is gone even when close() fails (EINTR included), so it is never tried again.
    int Close() noexcept;

    // Makes a pipe whose ends ReadEnd and WriteEnd then own (pipe2 with Flags, for instance
    // O_CLOEXEC); what they held before is closed. 0, or the system's error number, with both
    // owners empty.
    static int OpenPipe(TFileHandle& ReadEnd, TFileHandle& WriteEnd, int Flags) noexcept;

private:
    int FDescriptor = -1;
};
