#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct TFileStatus;

/**
 * Where the job's document goes: a file or a port's device, standard output, a print queue, a
 * Ghostscript process making PDF or PNG, a string in a test. The job writes its own lines with
 * Write and puts every EPS file's bytes in with CopyRange; nothing else reaches the target.
 *
 * Contract:
 * - Write appends Size bytes, in order. A sink may buffer them; what it holds goes out before
 *   the bytes of a later CopyRange, so the document keeps its order.
 * - CopyRange appends Length bytes of the open file Fd from Offset (the file's own position is
 *   neither used nor changed). A sink copies inside the kernel where it can and falls back to
 *   reading and writing where it cannot (CopyRangeInBlocks below does the reading for any
 *   sink). A failed read of Fd, or a file that ends before Length bytes, throws EReadError
 *   naming SourceName ("Fehler beim Lesen von \"NAME\": reason"); a failed write throws
 *   EWriteError.
 * - Finish writes out what is held, ends the target (closes the file, ends the print job, waits
 *   for Ghostscript) and throws EWriteError with the last failure. After Finish or Abort the
 *   sink takes nothing more.
 * - Abort ends the target without finishing it: a file target made by this job that is cut
 *   short is removed, a print job is cancelled. It throws nothing.
 * - Every failure of a write, of the target's end and of a wait is an EWriteError; a sink whose
 *   writes can wait (a device, a pipe, a print queue) waits in slices of at most 100 ms and
 *   throws EJobCancelled as soon as the cancel check it was made with says so, so a target that
 *   takes no data never holds a cancelled job.
 * - Name is the name messages give the target ("LPT3", a path, "Standardausgabe", a queue).
 */
class TByteSink
{
public:
    TByteSink() = default;
    virtual ~TByteSink() = default;
    // A sink stands for one open target; it is held by pointer, never copied.
    TByteSink(const TByteSink&) = delete;
    TByteSink& operator=(const TByteSink&) = delete;

    virtual void Write(const void* Data, std::size_t Size) = 0;
    virtual void CopyRange(
        int Fd, std::int64_t Offset, std::int64_t Length, const std::string& SourceName) = 0;
    virtual void Finish() = 0;
    virtual void Abort() noexcept = 0;
    // The number of pages the document holds, told before Finish by the writer that knows it.
    // A sink that sees what its target made of the document (Ghostscript) checks it at Finish;
    // the others have no use for it.
    virtual void ExpectPages(int /*Pages*/) { }
    // Where the document's parts begin, told by the writer before their first byte: each page
    // (its "%%Page:" line) and the trailer; what comes before the first page is the header.
    // The document cannot be split by reading it, since the EPS files it embeds carry "%%Page:"
    // lines of their own. A sink that hands the pages to several processes needs them (each
    // gets the header, its pages and the trailer); the others have no use for them.
    virtual void BeginPage() { }
    virtual void BeginTrailer() { }
    // How many pages the document will hold, as the writer reckons once it knows its names
    // (a file it cannot read later makes fewer). A sink that hands the pages to several
    // processes starts them all then, rather than each with its first page; the others have no
    // use for it.
    virtual void PlanPages(int /*Pages*/) { }
    virtual const std::string& Name() const = 0;

    // The job's own output, which a pattern may find among the names it places: a file target's
    // file, what standard output leads to, a PNG target's pages. IsOwnName answers by the path
    // as the job joined it, before anything is opened; IsOwnFile by the status of what was
    // opened, which catches another spelling and a link. LookUpOwnFiles is called once the
    // names of a copy have been searched, before they are asked about: a target whose files
    // come and go (PNG pages) looks up which are there now. A target of none (a port, a print
    // queue) answers false.
    virtual bool IsOwnName(const std::string& /*Path*/) const { return false; }
    virtual bool IsOwnFile(const TFileStatus& /*Status*/) const { return false; }
    virtual void LookUpOwnFiles() { }
};

// The job's text into a sink, with the names of the write stream's text operations: bytes as
// they stand, and lines ended by CR LF.
class TSinkLines
{
public:
    explicit TSinkLines(TByteSink& Sink)
        : FSink(Sink)
    {
    }
    void WriteAnsiString(std::string_view Text) { FSink.Write(Text.data(), Text.size()); }
    void WriteAnsiStringLine(std::string_view Text)
    {
        WriteAnsiString(Text);
        WriteNewline();
    }
    void WriteNewline() { FSink.Write("\r\n", 2); }

private:
    TByteSink& FSink;
};

// The EWriteError of a sink for TargetName, with the system's Reason and error number.
[[noreturn]] void ThrowTargetWriteError(
    const std::string& TargetName, const std::string& Reason, int ErrorCode);

/**
 * The plain form of TByteSink::CopyRange for sinks that cannot copy inside the kernel (a print
 * queue, a Ghostscript pipe, a string): Length bytes of the open file Fd from Offset are read
 * into Scratch, ScratchSize bytes at a time, and each block goes to Put. A failed read, or a
 * file that ends before Length bytes, throws EReadError naming SourceName; what Put throws
 * passes through.
 */
void CopyRangeInBlocks(int Fd, std::int64_t Offset, std::int64_t Length,
    const std::string& SourceName, char* Scratch, std::size_t ScratchSize,
    const std::function<void(const char* Data, std::size_t Size)>& Put);
