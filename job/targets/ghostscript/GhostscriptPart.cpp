#include "job/targets/ghostscript/GhostscriptPart.h"

#include "job/targets/TargetFailure.h"
#include "job/targets/ghostscript/Ghostscript.h"
#include "job/targets/ghostscript/GhostscriptFiles.h"
#include "lib/Errors.h"
#include "lib/PSNumbers.h"
#include "platform/ChildProcess.h"
#include "platform/PlatformFile.h"

#include <cstdint>
#include <fstream>
#include <optional>
#include <random>
#include <vector>

namespace {

std::string Points(double Cm) { return FormatFixed(Cm * CmToPt, 10, 2, '.'); }

// The report of the closing program, in Ghostscript's temporary folder.
constexpr const char* ReportName = "mosaikor-ende";

// A mark that no file of the document can know: the closing program writes it into its report.
std::string EndMark()
{
    std::random_device random;
    std::string mark = "ENDE";
    for (int i = 0; i < 4; ++i)
        mark += std::to_string(random());
    return mark;
}

// Text as a PostScript hexadecimal string, which needs no escapes whatever it holds.
std::string HexString(const std::string& Text)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex = "<";
    for (const char c : Text) {
        const auto byte = static_cast<unsigned char>(c);
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex + ">";
}

std::vector<std::string> SinkArguments(
    const TGhostscriptTarget& Target, const std::string& ReportPath, const std::string& EndMark)
{
    // The page is the paper of the settings, whatever the document asks for.
    std::vector<std::string> args = GhostscriptArguments(TGhostscriptInput::Document,
        { "-sstdout=%stderr", "-dDEVICEWIDTHPOINTS=" + Points(Target.PapSize.X),
            "-dDEVICEHEIGHTPOINTS=" + Points(Target.PapSize.Y), "-dFIXEDMEDIA" });
    if (Target.Device == TGhostscriptDevice::Pdf) {
        args.push_back("-sDEVICE=pdfwrite");
    } else {
        args.push_back("-sDEVICE=png16m");
        args.push_back("-r" + std::to_string(Target.Resolution));
        args.push_back("-dTextAlphaBits=4");
        if (Target.SmoothGraphics)
            args.push_back("-dGraphicsAlphaBits=4");
    }
    args.push_back("-sOutputFile=-");
    // Standard input opened by name is read as a file, in blocks of 4 KiB: "-" reads it as a
    // terminal, a line at a time (a page of twenty pictures of many strokes took 45 s instead of
    // 0.6 s), and "-_" a kilobyte at a time (PDF of a 200 MB sheet 1.3 times as long as from a
    // file, against 1.07 times this way).
    args.push_back("/dev/stdin");
    // Runs only when the document has been read to its end and Ghostscript is still there:
    // it writes the mark and the number of pages made into the report.
    args.push_back("-c");
    args.push_back("systemdict begin " + HexString(ReportPath) + " (w) file dup (" + EndMark
        + " ) writestring dup currentpagedevice /PageCount get 16 string cvs "
        + "writestring closefile end");
    return args;
}

class TGhostscriptSink : public TGhostscriptPart
{
public:
    explicit TGhostscriptSink(const TGhostscriptTarget& Target)
        : FTarget(Target)
        , FFiles(FTarget)
    {
    }

    ~TGhostscriptSink() override { Abort(); }

    void Open()
    {
        if (FTarget.Device == TGhostscriptDevice::Png && FTarget.Path.empty())
            ThrowOpenFailure("PNG-Seiten brauchen einen Dateinamen.");
        FFiles.OpenFirst();
        // Ghostscript's temporary folder is the one folder that -dSAFER lets the document's
        // PostScript read and write: a private, empty one keeps it from everybody's /tmp.
        if (!FProcess.MakeTemporaryFolder()) {
            FFiles.RemoveAll();
            ThrowOpenFailure(std::string(GhostscriptCannotStart) + FProcess.ErrorString());
        }
        FEndMark = EndMark();
        const bool started = FProcess.Start(
            FTarget.Program, SinkArguments(FTarget, ReportPath(), FEndMark),
            [this](const char* Data, std::size_t Size) { return FFiles.Put(Data, Size); },
            FTarget.CancelRequested);
        if (!started) {
            FFiles.RemoveAll();
            FProcess.Kill();
            if (FProcess.ProgramMissing())
                ThrowOpenFailure(GhostscriptMissing);
            ThrowOpenFailure(std::string(GhostscriptCannotStart) + FProcess.ErrorString());
        }
        FOwn.emplace(FTarget);
        FOpen = true;
    }

    void CopyRange(
        int Fd, std::int64_t Offset, std::int64_t Length, const std::string& SourceName) override
    {
        // Where each file lies in the document, so that an early end can name the file.
        CheckOpen();
        WriteBuffer();
        FRanges.push_back({ FSent, SourceName });
        const std::uint64_t before = FProcess.InputSent();
        int error = 0;
        const TCopyOutcome outcome =
            FProcess.WriteFrom(Fd, Offset, Length, BufferRoom(), BufferCapacity(), error);
        FSent += FProcess.InputSent() - before;
        switch (outcome) {
        case TCopyOutcome::Done:
            return;
        case TCopyOutcome::ReadFailed:
        case TCopyOutcome::SourceEnded:
            ThrowSourceReadError(SourceName, error);
        case TCopyOutcome::Cancelled:
            SendFailed(TChildProcess::TWaitResult::Cancelled);
        case TCopyOutcome::WriteFailed:
            break;
        }
        SendFailed(TChildProcess::TWaitResult::Failed);
    }

    void ExpectPages(int Pages) override { FExpectedPages = Pages; }

    void Finish() override
    {
        CheckOpen();
        WriteBuffer();
        FOpen = false;
        const TChildProcess::TWaitResult result = FProcess.Finish();
        if (result == TChildProcess::TWaitResult::Cancelled || FFiles.Cancelled()
            || CancelRequested()) {
            Discard();
            throw EJobCancelled();
        }
        if (result == TChildProcess::TWaitResult::Failed)
            Fail(OwnFailure(), "beenden");
        if (FProcess.TermSignal() != 0 || FProcess.ExitStatus() != 0)
            Fail(GhostscriptFailure(false), "beenden");
        if (!FFiles.Close())
            Fail(FFiles.FailureReason(), "beenden");
        CheckEnd();
        FProcess.Kill(); // reaped already; removes its temporary folder
    }

    void Abort() noexcept override
    {
        if (!FOpen && !FProcess.Running())
            return;
        FOpen = false;
        Discard();
    }

    const std::string& Name() const override { return FTarget.Name; }
    bool IsOwnName(const std::string& Path) const override { return FOwn->IsOwnName(Path); }
    bool IsOwnFile(const TFileStatus& Status) const override { return FOwn->IsOwnFile(Status); }
    void LookUpOwnFiles() override { FOwn->LookUp(); }

    void RemoveOutput() noexcept override
    {
        FOpen = false;
        Discard();
    }

    void KeepPagesOfSet(int Pages) override { FFiles.KeepPagesOfSet(Pages); }

    void HoldFirstPage() override { FFiles.HoldFirst(); }

    void ReleaseFirstPage() override
    {
        if (!FFiles.ReleaseFirst())
            Fail(FFiles.FailureReason(), "beenden");
    }

private:
    struct TRange
    {
        std::uint64_t Begin = 0; // the offset of its first byte in the document
        std::string SourceName;
    };

    void CheckOpen() const override
    {
        if (!FOpen)
            throw EWriteError(FTarget.Name, "schreiben", 0, GhostscriptTargetClosed);
    }

    void Send(const char* Data, std::size_t Size) override
    {
        const TChildProcess::TWaitResult result = FProcess.Write(Data, Size);
        if (result == TChildProcess::TWaitResult::Done) {
            FSent += Size;
            return;
        }
        SendFailed(result);
    }

    // The child took no more, or a cancel ended the wait for it.
    [[noreturn]] void SendFailed(TChildProcess::TWaitResult Result)
    {
        FOpen = false;
        if (Result == TChildProcess::TWaitResult::Cancelled || FFiles.Cancelled()
            || CancelRequested()) {
            Discard();
            throw EJobCancelled();
        }
        // Ghostscript stopped reading: what it said and how it ended tell why. It is given
        // the usual time to end; a cancel meanwhile ends the wait.
        if (!FFiles.FailureReason().empty())
            Fail(FFiles.FailureReason(), "schreiben");
        if (FProcess.Finish() == TChildProcess::TWaitResult::Cancelled || CancelRequested()) {
            Discard();
            throw EJobCancelled();
        }
        Fail(GhostscriptFailure(true), "schreiben");
    }

    // A Ghostscript ended by the same signal that cancels the job (Ctrl+C reaches the whole
    // process group) was cancelled with it, and has not failed.
    bool CancelRequested() const { return FTarget.CancelRequested && FTarget.CancelRequested(); }

    std::string ReportPath() const { return FProcess.TemporaryFolder() + "/" + ReportName; }

    // Ghostscript ended well, but that alone does not say it read the whole document: a file
    // of it may have ended the interpreter (quit), or a broken Ghostscript made nothing. Only
    // the closing program after the document writes the report, and only it knows the mark;
    // the pages it counted, and the PNG pages that came, are those of the document.
    void CheckEnd()
    {
        std::ifstream in(ReportPath());
        std::string mark;
        int made = -1;
        in >> mark >> made;
        if (!in || mark != FEndMark)
            Fail(EarlyEndReason(), "beenden");
        if (FTarget.Device == TGhostscriptDevice::Png && FFiles.CompletePages() != made)
            made = FFiles.CompletePages();
        if (FExpectedPages >= 0 && made != FExpectedPages)
            Fail("Ghostscript hat " + std::to_string(made) + " statt "
                    + std::to_string(FExpectedPages) + " Seiten erzeugt",
                "beenden");
    }

    std::string OwnFailure() const
    {
        return FFiles.FailureReason().empty() ? FProcess.ErrorString() : FFiles.FailureReason();
    }

    // "Ghostscript hat vor dem Ende des Dokuments aufgehört", with the file whose bytes it was
    // reading then: the last one of which it took anything. Ghostscript reads ahead in blocks
    // of 4 KiB, so where files are smaller than that, the one named may come after the one
    // that ended it; one that took the whole document names none.
    std::string EarlyEndReason() const
    {
        std::string reason = "Ghostscript hat vor dem Ende des Dokuments aufgehört";
        const std::uint64_t taken = FProcess.InputTaken();
        if (taken >= FSent)
            return reason;
        const TRange* reading = nullptr;
        for (const TRange& range : FRanges) {
            if (range.Begin < taken)
                reading = &range;
        }
        if (reading != nullptr)
            reason += ", beim Lesen von " + reading->SourceName;
        return reason;
    }

    // EndedEarly: Ghostscript stopped reading before the document's end.
    std::string GhostscriptFailure(bool EndedEarly) const
    {
        const std::string line = GhostscriptErrorLine(FProcess.ErrorOutput());
        std::string reason;
        if (!line.empty())
            reason = "Ghostscript meldet: " + line;
        else if (EndedEarly)
            reason = EarlyEndReason();
        else
            reason = "Ghostscript ist mit einem Fehler beendet worden";
        if (FProcess.TermSignal() != 0)
            reason += " (beendet durch Signal " + std::to_string(FProcess.TermSignal()) + ")";
        else if (FProcess.ExitStatus() > 0)
            reason += " (Exit-Status " + std::to_string(FProcess.ExitStatus()) + ")";
        return reason;
    }

    [[noreturn]] void ThrowOpenFailure(const std::string& Reason) const
    {
        throw EFOpenError(FTarget.Name, Reason);
    }

    [[noreturn]] void Fail(const std::string& Reason, const char* Operation)
    {
        Discard();
        throw ETargetFailure(Reason, FTarget.Name, Operation);
    }

    void Discard() noexcept
    {
        FProcess.Kill();
        FFiles.RemoveAll();
    }

    TGhostscriptTarget FTarget;
    TGhostscriptFiles FFiles;
    std::optional<TGhostscriptOwnOutput> FOwn; // made at the open
    TChildProcess FProcess;
    bool FOpen = false;
    std::string FEndMark;
    std::uint64_t FSent = 0;
    std::vector<TRange> FRanges;
    int FExpectedPages = -1; // unknown
};

} // namespace

std::unique_ptr<TGhostscriptPart> OpenGhostscriptPart(const TGhostscriptTarget& Target)
{
    auto sink = std::make_unique<TGhostscriptSink>(Target);
    sink->Open();
    return sink;
}
