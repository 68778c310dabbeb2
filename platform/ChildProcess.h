#pragma once

#include "platform/ChildLimits.h"
#include "platform/ChildStart.h"
#include "platform/FileHandle.h"
#include "platform/FileRange.h"
#include "platform/PrivateFolder.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

/**
 * A helper program run as a child process that we feed through its standard input and whose
 * standard output and standard error we read, as a filter in a pipeline (Ghostscript). The
 * start itself (lookup, environment, limits, clone) is StartChild's; this class feeds, reads
 * and reaps.
 *
 * Every wait of ours polls in slices of at most 100 ms and asks the cancel check between them,
 * reading the child's output meanwhile, so a child that writes much to standard error while we
 * write to it never blocks either side. A child that stops reading makes Write fail (no
 * SIGPIPE reaches our process). Reports failure as the platform layer does: by its results,
 * with the reason in ErrorString() (not every one is the system's); WriteFrom alone hands the
 * source's error number out through its last parameter, as CopyRangeByReading does. Throws
 * nothing. A child still running when the object goes is killed and reaped.
 *
 * The child dies with us: it gets SIGKILL when the thread that started it ends, also when our
 * process is killed outright (Linux's parent-death signal), so a child can never be left
 * running on its own. The thread that starts a child therefore lives until it has ended and
 * been reaped; any one thread at a time may feed, read and reap it meanwhile. A debug build checks
 * this each time the object is used while the child runs, and ends the program with a message when
 * the starting thread has ended (TStartingThread). With a private temporary folder
 * (SetPrivateTemporaryFolder) the child's TMPDIR, TEMP and TMP name a new empty folder that only
 * our user may enter (mode 0700), made before Start (MakeTemporaryFolder) so that the child's
 * arguments can name it; Kill and the destructor remove it with everything in it, whatever
 * happened, once the child has ended.
 *
 *     TChildProcess gs;
 *     if (!gs.Start("gs", { "-q", "-" }, OnOutput))
 *         Report(gs.ErrorString());
 */
class TChildProcess
{
public:
    // Bytes the child wrote to its standard output, in order.
    using TOutputHandler = std::function<bool(const char* Data, std::size_t Size)>;

    enum class TWaitResult {
        Done,
        Cancelled, // the cancel check said so
        Failed, // see ErrorString()
    };

    TChildProcess() = default;
    ~TChildProcess();
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    // Starts Program, looked up in PATH like a shell does, with Args (without the program's
    // name). OnOutput receives what the child writes to standard output; a false result from it
    // is a failure of ours (the file it writes to), which ends the current wait with Failed.
    // False when the program cannot be started: ProgramMissing() tells a program that is not
    // installed from other failures.
    bool Start(const std::string& Program, const std::vector<std::string>& Args,
        TOutputHandler OnOutput, TCancelCheck CancelCheck);

    // Makes the temporary folder of the child that Start starts next (see above); false when it
    // cannot be made.
    bool MakeTemporaryFolder();
    // The child's private temporary folder until Kill; empty without one.
    const std::string& TemporaryFolder() const { return FTemporaryFolder.Path(); }

    // The limits the child that Start starts next runs under (see TChildLimits); none unless
    // set.
    void SetLimits(const TChildLimits& Limits) { FLimits = Limits; }

    // Writes all Size bytes to the child's standard input. Failed when the child stopped
    // reading (it ended or closed its input) or the output handler failed.
    TWaitResult Write(const void* Data, std::size_t Size);

    // Writes Length bytes of the open file Source from Offset (its own position stays) to the
    // child's standard input, as Write writes bytes. A regular file's pages go into the pipe
    // inside the kernel (splice), not through our memory, and so the child reads what the file
    // holds when it reads, not when they were written; anything else, and a file system that
    // cannot, is read in blocks through Scratch. Done, Cancelled, or WriteFailed for what fails
    // Write (ErrorString says why); ReadFailed and SourceEnded for the source, with the
    // system's error number (0 for its end) in ErrorNumber.
    TCopyOutcome WriteFrom(int Source, std::int64_t Offset, std::int64_t Length, char* Scratch,
        std::size_t ScratchSize, int& ErrorNumber);

    // Ends the child's input, reads the rest of its output and waits for its end.
    // Done once it has ended; then ExitStatus() holds its status.
    TWaitResult Finish();

    // For a child that answers each request written to it (a long-running interpreter): reads
    // what it has written, waiting at most TimeoutMs (one slice, at most 100 ms) for more.
    // Failed when the output handler failed or reading did; Done otherwise, also once its
    // standard output has ended (OutputEnded).
    TWaitResult ReadOutput(int TimeoutMs);
    bool OutputEnded() const { return !FOutput.IsOpen(); }

    // Kills the child if it still runs, reaps it and removes its temporary folder. Throws
    // nothing.
    void Kill() noexcept;

    // The exit status once the child has ended normally; -1 if a signal ended it.
    int ExitStatus() const { return FExitStatus; }
    int TermSignal() const { return FTermSignal; }
    bool ProgramMissing() const { return FProgramMissing; }
    // What the child wrote to standard error (its first 64 KiB).
    const std::string& ErrorOutput() const { return FErrorOutput; }
    const std::string& ErrorString() const { return FErrorString; }
    bool Running() const { return FPid > 0; }
    // How many of the bytes written to the child it had taken from its input when it ended
    // (it reads ahead in blocks of its own, so it may not have used all of them).
    std::uint64_t InputTaken() const { return FInputTaken; }
    // How many bytes have been written to the child's input so far.
    std::uint64_t InputSent() const { return FInputSent; }

private:
    bool Fail(const std::string& Reason);
    // One wait of at most TimeoutMs: reads what the child wrote and, when WantWrite, waits for
    // room in its input. False on a failure (ErrorString set).
    bool PollOnce(bool WantWrite, bool& CanWrite, int TimeoutMs);
    bool PollMicroseconds(bool WantWrite, bool& CanWrite, long Timeout);
    bool AwaitRefill();
    TWaitResult AwaitRoom(bool& CanWrite);
    // Counts what the child's input took and reads its output; false on a failure.
    bool Took(std::size_t Count);
    // The bytes in the child's input pipe that it has not read yet; nothing when not known.
    std::optional<std::size_t> UnreadInput() const;
    bool ReadAvailable(TFileHandle& Fd, bool IsStdout);
    void CloseInput();
    void CloseAll();
    bool Reap(bool Block);
    // After the child's outputs have ended: whether it has ended too (it is reaped then).
    bool ChildEnded();
    // Waits at most TimeoutMs for the child to end (until it can be reaped).
    void AwaitChildEnd(int TimeoutMs);
    void RemoveTemporaryFolder() noexcept;
    // Ends the program when the child still runs but the thread that started it has ended,
    // which killed it (see above); a debug build's check only.
#ifndef NDEBUG
    void CheckStarter() const noexcept;
#else
    void CheckStarter() const noexcept { }
#endif

    pid_t FPid = -1;
    TFileHandle FPidHandle; // a descriptor of the child (pidfd), readable once it has ended
    TStartingThread FStarter; // its life is the child's
    TFileHandle FInput; // our end of the child's standard input, a pipe
    // A read end of that pipe kept open, so that what the child left unread can be counted
    // after its end.
    TFileHandle FInputReader;
    int FInputCapacity = 0; // the size of that pipe, 0 when unknown
    std::uint64_t FInputSent = 0;
    std::uint64_t FInputTaken = 0;
    TFileHandle FOutput; // read end of its standard output
    TFileHandle FError; // read end of its standard error
    TOutputHandler FOnOutput;
    TCancelCheck FCancelCheck;
    std::string FErrorOutput;
    std::string FErrorString;
    int FExitStatus = -1;
    int FTermSignal = 0;
    bool FProgramMissing = false;
    TPrivateFolder FTemporaryFolder;
    TChildLimits FLimits;
};
