#pragma once

/**
 * The one owner of a file descriptor in the platform layer: it closes what it holds when it
 * goes, can be moved but not copied, and forgets a descriptor the moment it closes it, so no
 * descriptor is ever closed twice (the number may belong to another file by then). Throws
 * nothing. Reports failure as the platform layer does: by its result, with the system's error
 * number in the last parameter (the owner holds nothing but its descriptor).
 *
 * The destructor, Reset and a move assignment close without reporting a failure; call Close()
 * where a failed close means lost data (a written file on a network file system).
 *
 *     TFileHandle file(::open(path, O_RDONLY | O_CLOEXEC));
 *     if (!file.IsOpen())
 *         return Fail(errno);
 *     ...
 *     int error = 0;
 *     if (!file.Close(error))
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
    // Closes the descriptor: false, with the system's error number of the close in
    // ErrorNumber, when it failed. The owner is empty afterwards either way; an empty owner
    // closes nothing and succeeds. On Linux the descriptor is gone even when close() fails
    // (EINTR included), so it is never tried again.
    bool Close(int& ErrorNumber) noexcept;

    // Makes a pipe whose ends ReadEnd and WriteEnd then own (pipe2 with Flags, for instance
    // O_CLOEXEC); what they held before is closed. False, with the system's error number in
    // ErrorNumber and both owners empty, when the system gives none.
    static bool OpenPipe(
        TFileHandle& ReadEnd, TFileHandle& WriteEnd, int Flags, int& ErrorNumber) noexcept;

private:
    int FDescriptor = -1;
};
