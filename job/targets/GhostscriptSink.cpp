#include "job/targets/GhostscriptSink.h"

#include "job/PSNumbers.h"
#include "job/targets/StreamSink.h"
#include "job/targets/TargetFailure.h"
#include "lib/Errors.h"
#include "platform/ChildProcess.h"
#include "platform/PlatformFile.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

namespace {

// The reason is the message too: the job puts it on the second line of its own.
[[noreturn]] void ThrowOpenFailure(const std::string& Reason) { throw EFOpenError(Reason, Reason); }

constexpr const char* GhostscriptProgram = "gs";

std::string Points(double Cm) { return FormatFixed(Cm * CmToPt, 10, 2, '.'); }

std::vector<std::string> GhostscriptArguments(const TGhostscriptTarget& Target)
{
    // -dSAFER: the document holds the EPS files' own PostScript, which must not reach files or
    // programs. The page is the paper of the settings, whatever the document asks for.
    std::vector<std::string> args { "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dNOPROMPT",
        "-sstdout=%stderr", "-dDEVICEWIDTHPOINTS=" + Points(Target.PapSize.X),
        "-dDEVICEHEIGHTPOINTS=" + Points(Target.PapSize.Y), "-dFIXEDMEDIA" };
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
    return args;
}

// The line of Ghostscript's standard error that says what went wrong: its first error line,
// else its last line.
std::string ErrorLine(const std::string& ErrorOutput)
{
    std::string last;
    std::size_t start = 0;
    while (start < ErrorOutput.size()) {
        std::size_t end = ErrorOutput.find('\n', start);
        if (end == std::string::npos)
            end = ErrorOutput.size();
        std::string line = ErrorOutput.substr(start, end - start);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (line.find("rror") != std::string::npos)
            return line;
        if (!line.empty())
            last = line;
        start = end + 1;
    }
    return last;
}

// The files of the target: one for PDF, one per page for PNG, each made when its first byte
// arrives (the first at the open, so that a target that cannot be made fails there).
class TOutputFiles
{
public:
    explicit TOutputFiles(const TGhostscriptTarget& Target)
        : FTarget(Target)
    {
    }

    ~TOutputFiles() { CloseCurrent(); }

    void OpenFirst()
    {
        if (FTarget.Path.empty()) {
            FFile = std::make_unique<TPlatformFile>();
            if (!FFile->AttachStandardOutput())
                ThrowOpenFailure(FFile->ErrorString());
            return;
        }
        std::string reason;
        if (!OpenPage(reason))
            throw EFCreateError(reason, reason);
    }

    // Takes what Ghostscript wrote; false on a failure, with the reason in FailureReason().
    bool Put(const char* Data, std::size_t Size)
    {
        if (FTarget.Device == TGhostscriptDevice::Pdf)
            return WriteCurrent(Data, Size);
        // The PNG pages come one after another; each ends with its IEND chunk.
        while (Size > 0) {
            if (!FFile) {
                std::string reason;
                if (!OpenPage(reason))
                    return Failed(reason);
            }
            const std::size_t taken = PngBytesOfPage(Data, Size);
            if (!WriteCurrent(Data, taken))
                return false;
            Data += taken;
            Size -= taken;
            if (FPageComplete && !ClosePage())
                return false;
        }
        return true;
    }

    // Closes the last file. A first page that got nothing (no page at all) is removed.
    bool Close()
    {
        if (FTarget.Device == TGhostscriptDevice::Png && FFile && FPageBytes == 0) {
            CloseCurrent();
            RemoveLast();
            return true;
        }
        if (FTarget.Device == TGhostscriptDevice::Png && FFile)
            return Failed("Ghostscript hat eine Seite nicht zu Ende geschrieben.");
        return !FFile || ClosePage();
    }

    void RemoveAll() noexcept
    {
        CloseCurrent();
        for (const std::string& path : FMade) {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
        FMade.clear();
    }

    const std::string& FailureReason() const { return FFailure; }

private:
    bool Failed(const std::string& Reason)
    {
        FFailure = Reason;
        return false;
    }

    bool OpenPage(std::string& Reason)
    {
        const std::string path = FTarget.Device == TGhostscriptDevice::Pdf
            ? FTarget.Path
            : PngPageName(FTarget.Path, FPage + 1);
        auto file = std::make_unique<TPlatformFile>();
        if (!file->Create(path, TFileShare::Exclusive)) {
            // A page has a name of its own, which the reason names.
            Reason = path == FTarget.Path ? file->ErrorString() : path + ": " + file->ErrorString();
            return false;
        }
        FFile = std::move(file);
        FMade.push_back(path);
        ++FPage;
        FPageBytes = 0;
        FPageComplete = false;
        FState = TPngState::Signature;
        FHeaderFill = 0;
        FChunkLeft = 0;
        return true;
    }

    bool WriteCurrent(const char* Data, std::size_t Size)
    {
        if (Size == 0)
            return true;
        if (!FFile->Write(Data, Size))
            return Failed(
                "Fehler beim Schreiben nach \"" + FMade.back() + "\": " + FFile->ErrorString());
        FPageBytes += Size;
        return true;
    }

    bool ClosePage()
    {
        const bool closed = FFile->Close();
        const std::string reason = FFile->ErrorString();
        FFile.reset();
        if (!closed)
            return Failed("Fehler beim Schreiben nach \"" + FMade.back() + "\": " + reason);
        return true;
    }

    void CloseCurrent() noexcept
    {
        if (FFile)
            FFile->Close();
        FFile.reset();
    }

    void RemoveLast() noexcept
    {
        std::error_code ignored;
        std::filesystem::remove(FMade.back(), ignored);
        FMade.pop_back();
    }

    // How many of Size bytes still belong to the current page; sets FPageComplete at its end.
    // A PNG file is its 8-byte signature and chunks of a 4-byte length, a 4-byte type, the data
    // and a 4-byte check sum; the chunk of type IEND is the last.
    std::size_t PngBytesOfPage(const char* Data, std::size_t Size)
    {
        std::size_t used = 0;
        while (used < Size && !FPageComplete) {
            switch (FState) {
            case TPngState::Signature:
            case TPngState::ChunkHeader: {
                constexpr std::size_t want = 8; // the signature, or a length and a type
                const std::size_t take = std::min(want - FHeaderFill, Size - used);
                std::memcpy(FHeader + FHeaderFill, Data + used, take);
                FHeaderFill += take;
                used += take;
                if (FHeaderFill < want)
                    break;
                FHeaderFill = 0;
                if (FState == TPngState::Signature) {
                    FState = TPngState::ChunkHeader;
                    break;
                }
                const auto* h = reinterpret_cast<const unsigned char*>(FHeader);
                const std::uint64_t length =
                    (std::uint64_t { h[0] } << 24) | (h[1] << 16) | (h[2] << 8) | h[3];
                FLastChunk = std::memcmp(FHeader + 4, "IEND", 4) == 0;
                FChunkLeft = length + 4; // the data and the check sum
                FState = TPngState::ChunkBody;
                break;
            }
            case TPngState::ChunkBody: {
                const std::size_t take =
                    static_cast<std::size_t>(std::min<std::uint64_t>(FChunkLeft, Size - used));
                used += take;
                FChunkLeft -= take;
                if (FChunkLeft == 0) {
                    FState = TPngState::ChunkHeader;
                    FPageComplete = FLastChunk;
                }
                break;
            }
            }
        }
        return used;
    }

    enum class TPngState { Signature, ChunkHeader, ChunkBody };

    const TGhostscriptTarget& FTarget;
    std::unique_ptr<TPlatformFile> FFile;
    std::vector<std::string> FMade; // every file made, in order
    std::string FFailure;
    int FPage = 0; // pages begun
    std::uint64_t FPageBytes = 0;
    bool FPageComplete = false;
    TPngState FState = TPngState::Signature;
    char FHeader[8] {};
    std::size_t FHeaderFill = 0;
    std::uint64_t FChunkLeft = 0;
    bool FLastChunk = false;
};

class TGhostscriptSink : public TStreamSink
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
        const bool started = FProcess.Start(
            GhostscriptProgram, GhostscriptArguments(FTarget),
            [this](const char* Data, std::size_t Size) { return FFiles.Put(Data, Size); },
            FTarget.CancelRequested);
        if (!started) {
            FFiles.RemoveAll();
            if (FProcess.ProgramMissing())
                ThrowOpenFailure("Ghostscript ist nicht installiert (Paket „ghostscript“).");
            ThrowOpenFailure("Ghostscript kann nicht gestartet werden: " + FProcess.ErrorString());
        }
        FOpen = true;
    }

    void Finish() override
    {
        CheckOpen();
        WriteBuffer();
        FOpen = false;
        const TChildProcess::TWaitResult result = FProcess.Finish();
        if (result == TChildProcess::TWaitResult::Cancelled) {
            Discard();
            throw EJobCancelled();
        }
        if (result == TChildProcess::TWaitResult::Failed)
            Fail(OwnFailure(), "beenden");
        if (FProcess.TermSignal() != 0 || FProcess.ExitStatus() != 0)
            Fail(GhostscriptFailure(false), "beenden");
        if (!FFiles.Close())
            Fail(FFiles.FailureReason(), "beenden");
    }

    void Abort() noexcept override
    {
        if (!FOpen && !FProcess.Running())
            return;
        FOpen = false;
        Discard();
    }

    const std::string& Name() const override { return FTarget.Name; }

private:
    void CheckOpen() const override
    {
        if (!FOpen)
            throw EWriteError("Die Ausgabe ist schon geschlossen.", FTarget.Name, "schreiben", 0);
    }

    void Send(const char* Data, std::size_t Size) override
    {
        const TChildProcess::TWaitResult result = FProcess.Write(Data, Size);
        if (result == TChildProcess::TWaitResult::Done)
            return;
        FOpen = false;
        if (result == TChildProcess::TWaitResult::Cancelled) {
            Discard();
            throw EJobCancelled();
        }
        // Ghostscript stopped reading: what it said and how it ended tell why. It is given
        // the usual time to end; a cancel meanwhile ends the wait.
        if (!FFiles.FailureReason().empty())
            Fail(FFiles.FailureReason(), "schreiben");
        if (FProcess.Finish() == TChildProcess::TWaitResult::Cancelled) {
            Discard();
            throw EJobCancelled();
        }
        Fail(GhostscriptFailure(true), "schreiben");
    }

    std::string OwnFailure() const
    {
        return FFiles.FailureReason().empty() ? FProcess.ErrorString() : FFiles.FailureReason();
    }

    // EndedEarly: Ghostscript stopped reading before the document's end.
    std::string GhostscriptFailure(bool EndedEarly) const
    {
        const std::string line = ErrorLine(FProcess.ErrorOutput());
        std::string reason;
        if (!line.empty())
            reason = "Ghostscript meldet: " + line;
        else if (EndedEarly)
            reason = "Ghostscript hat vor dem Ende des Dokuments aufgehört";
        else
            reason = "Ghostscript ist mit einem Fehler beendet worden";
        if (FProcess.TermSignal() != 0)
            reason += " (beendet durch Signal " + std::to_string(FProcess.TermSignal()) + ")";
        else if (FProcess.ExitStatus() > 0)
            reason += " (Exit-Status " + std::to_string(FProcess.ExitStatus()) + ")";
        return reason;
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
    TOutputFiles FFiles;
    TChildProcess FProcess;
    bool FOpen = false;
};

} // namespace

std::string PngPageName(const std::string& Path, int Page)
{
    const std::size_t slash = Path.rfind('/');
    const std::size_t dot = Path.rfind('.');
    const bool hasExtension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string stem = hasExtension ? Path.substr(0, dot) : Path;
    const std::string extension = hasExtension ? Path.substr(dot) : std::string(".png");
    return stem + "-" + std::to_string(Page) + extension;
}

std::unique_ptr<TByteSink> OpenGhostscriptSink(const TGhostscriptTarget& Target)
{
    auto sink = std::make_unique<TGhostscriptSink>(Target);
    sink->Open();
    return sink;
}
