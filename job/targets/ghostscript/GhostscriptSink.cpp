#include "job/targets/ghostscript/GhostscriptSink.h"

#include "job/targets/TargetFailure.h"
#include "job/targets/ghostscript/GhostscriptPart.h"
#include "job/targets/ghostscript/ParallelGhostscriptSink.h"
#include "job/targets/ghostscript/PngPageSplitter.h"
#include "lib/Errors.h"
#include "lib/PSNumbers.h"
#include "platform/ChildProcess.h"
#include "platform/PlatformFile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string_view>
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

std::vector<std::string> GhostscriptArguments(
    const TGhostscriptTarget& Target, const std::string& ReportPath, const std::string& EndMark)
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
    // Runs only when the document has been read to its end and Ghostscript is still there:
    // it writes the mark and the number of pages made into the report.
    args.push_back("-c");
    args.push_back("systemdict begin " + HexString(ReportPath) + " (w) file dup (" + EndMark
        + " ) writestring dup currentpagedevice /PageCount get 16 string cvs "
        + "writestring closefile end");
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
// arrives (the first at the open, so that a target that cannot be made fails there). They are
// opened as the PostScript target opens its file (TPlatformFile::CreateOutput): a named pipe
// without a reader is refused at once, and only a regular file that this job made or emptied
// is ever removed again, and only while its name still leads to it.
//
// The PNG pages are one target: the first page stays open, and so locked, until the end, so a
// second job for the same pages is refused at its first page as for a locked file, and the
// pages a running job has finished stay its own. A lock on the first page rather than a lock
// file beside the pages: no file of ours appears that the pages' user never asked for, and none
// is left behind by a job that was killed. At the end the set holds exactly this job's pages:
// higher-numbered pages of the same name left by an earlier, longer job are removed.
class TOutputFiles
{
public:
    explicit TOutputFiles(const TGhostscriptTarget& Target)
        : FTarget(Target)
    {
    }

    ~TOutputFiles() { CloseAll(); }

    void OpenFirst()
    {
        if (FTarget.Path.empty()) {
            FFile = std::make_unique<TPlatformFile>();
            if (!FFile->AttachStandardOutput())
                throw EFOpenError(FTarget.Name, FFile->ErrorString());
            SetCancelCheck(*FFile);
            return;
        }
        std::string reason;
        if (!OpenPage(reason))
            throw EFCreateError(FTarget.Name, reason);
    }

    // Takes what Ghostscript wrote; false on a failure, with the reason in FailureReason(), or
    // when a wait for the target was cancelled (Cancelled()).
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
            const std::size_t taken = FSplitter.Take(Data, Size);
            if (!WriteCurrent(Data, taken))
                return false;
            Data += taken;
            Size -= taken;
            if (FSplitter.PageComplete() && !ClosePage())
                return false;
        }
        return true;
    }

    // Closes the last file. A first page that got nothing (no page at all) is removed.
    bool Close()
    {
        if (FTarget.Device == TGhostscriptDevice::Png && FFile && FPageBytes == 0) {
            RemoveLast();
            RemoveOlderPages(0);
            CloseAll();
            return true;
        }
        if (FTarget.Device == TGhostscriptDevice::Png && FFile)
            return Failed("Ghostscript hat eine Seite nicht zu Ende geschrieben.");
        if (FFile && !ClosePage())
            return false;
        RemoveOlderPages(FSetPages >= 0 ? FSetPages : FPage);
        return FHoldFirst || CloseFirst();
    }

    // PNG, for the part that holds the set: its first page stays open after Close, and with it
    // the lock of the set, until ReleaseFirst (the other parts of the target may still run).
    void HoldFirst() { FHoldFirst = true; }
    bool ReleaseFirst() { return CloseFirst(); }

    // Removes every file made here and the older pages beyond them, then closes what is open.
    void RemoveAll() noexcept
    {
        for (auto made = FMade.rbegin(); made != FMade.rend(); ++made)
            RemoveIfSameFile(made->Path, made->Status);
        FMade.clear();
        RemoveOlderPages(0);
        CloseAll();
    }

    // PNG, for the part that holds the set: the pages of the whole set.
    void KeepPagesOfSet(int Pages) { FSetPages = Pages; }

    // PNG pages complete so far.
    int CompletePages() const { return FFile && !FSplitter.PageComplete() ? FPage - 1 : FPage; }
    const std::string& FailureReason() const { return FFailure; }
    bool Cancelled() const { return FCancelled; }

private:
    // The number of the page that comes after Begun pages of this part.
    int PageNumber(int Begun) const
    {
        return FTarget.PageNumber ? FTarget.PageNumber(Begun) : Begun + 1;
    }
    // Whether this part makes page 1, whose lock holds the set.
    bool HoldsFirstPage() const { return PageNumber(0) == 1; }

    struct TMadeFile
    {
        std::string Path;
        TFileStatus Status;
    };

    // The reason of a failure of the file at Path, for the second line under the target's name:
    // a page has a name of its own, which the reason names.
    std::string FileReason(const std::string& Path, const std::string& Reason) const
    {
        return Path.empty() || Path == FTarget.Path ? Reason : Path + ": " + Reason;
    }

    bool Failed(const std::string& Reason)
    {
        FFailure = Reason;
        return false;
    }

    void SetCancelCheck(TPlatformFile& File)
    {
        if (FTarget.CancelRequested)
            File.SetCancelCheck(FTarget.CancelRequested);
    }

    bool OpenPage(std::string& Reason)
    {
        const std::string path = FTarget.Device == TGhostscriptDevice::Pdf
            ? FTarget.Path
            : PngPageName(FTarget.Path, PageNumber(FPage));
        auto file = std::make_unique<TPlatformFile>();
        if (!file->CreateOutput(path)) {
            Reason = FileReason(path, file->ErrorString());
            return false;
        }
        SetCancelCheck(*file);
        if (file->CreatedHere())
            FMade.push_back({ path, file->Status() });
        FFile = std::move(file);
        FCurrentPath = path;
        ++FPage;
        FPageBytes = 0;
        FSplitter.NextPage();
        return true;
    }

    bool WriteCurrent(const char* Data, std::size_t Size)
    {
        if (Size == 0)
            return true;
        if (!FFile->Write(Data, Size)) {
            FCancelled = FFile->WasCancelled();
            return Failed(FileReason(FCurrentPath, FFile->ErrorString()));
        }
        FPageBytes += Size;
        return true;
    }

    bool ClosePage()
    {
        // The first page of a PNG target stays open: its lock holds the set for this job.
        if (FTarget.Device == TGhostscriptDevice::Png && FPage == 1 && HoldsFirstPage()) {
            FFirst = std::move(FFile);
            return true;
        }
        const bool closed = FFile->Close();
        const std::string reason = FFile->ErrorString();
        FFile.reset();
        if (!closed)
            return Failed(FileReason(FCurrentPath, reason));
        return true;
    }

    bool CloseFirst()
    {
        if (!FFirst)
            return true;
        const bool closed = FFirst->Close();
        const std::string reason = FFirst->ErrorString();
        FFirst.reset();
        if (!closed)
            return Failed(FileReason(PngPageName(FTarget.Path, 1), reason));
        return true;
    }

    void CloseCurrent() noexcept
    {
        if (FFile)
            FFile->Close();
        FFile.reset();
    }

    void CloseAll() noexcept
    {
        CloseCurrent();
        if (FFirst)
            FFirst->Close();
        FFirst.reset();
    }

    // Removes the current page (still open, so its lock holds meanwhile).
    void RemoveLast() noexcept
    {
        if (!FMade.empty()
            && FMade.back().Path == PngPageName(FTarget.Path, PageNumber(FPage - 1))) {
            RemoveIfSameFile(FMade.back().Path, FMade.back().Status);
            FMade.pop_back();
        }
        --FPage;
    }

    // The pages beyond Kept of the same name, left by an earlier job, while this job holds the
    // set (its first page is open). Only regular files named as this target names its pages
    // are taken; links and anything else stay.
    void RemoveOlderPages(int Kept) noexcept
    {
        const bool holdsSet = FFirst || (FFile && FPage == 1 && HoldsFirstPage());
        if (FTarget.Device != TGhostscriptDevice::Png || !holdsSet)
            return;
        std::error_code error;
        for (const TPngPage& page : PngPagesPresent(FTarget.Path)) {
            if (page.Number > Kept)
                std::filesystem::remove(page.Path, error);
        }
    }

    const TGhostscriptTarget& FTarget;
    std::unique_ptr<TPlatformFile> FFile;
    std::unique_ptr<TPlatformFile> FFirst; // the first PNG page, held for its lock
    bool FHoldFirst = false; // FFirst stays open after Close
    std::vector<TMadeFile> FMade; // every file made or emptied here, in order
    std::string FCurrentPath; // the current file's path, empty for standard output
    std::string FFailure;
    bool FCancelled = false;
    int FPage = 0; // pages begun
    std::uint64_t FPageBytes = 0;
    int FSetPages = -1; // the pages of the whole set; -1: this part's own
    TPngPageSplitter FSplitter; // where the current PNG page ends
};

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
            ThrowOpenFailure("Ghostscript kann nicht gestartet werden: " + FProcess.ErrorString());
        }
        FEndMark = EndMark();
        const bool started = FProcess.Start(
            FTarget.Program, GhostscriptArguments(FTarget, ReportPath(), FEndMark),
            [this](const char* Data, std::size_t Size) { return FFiles.Put(Data, Size); },
            FTarget.CancelRequested);
        if (!started) {
            FFiles.RemoveAll();
            FProcess.Kill();
            if (FProcess.ProgramMissing())
                ThrowOpenFailure("Ghostscript ist nicht installiert (Paket „ghostscript“).");
            ThrowOpenFailure("Ghostscript kann nicht gestartet werden: " + FProcess.ErrorString());
        }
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
            throw EWriteError(FTarget.Name, "schreiben", 0, "Die Ausgabe ist schon geschlossen.");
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
        const std::string line = ErrorLine(FProcess.ErrorOutput());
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
    TOutputFiles FFiles;
    TChildProcess FProcess;
    bool FOpen = false;
    std::string FEndMark;
    std::uint64_t FSent = 0;
    std::vector<TRange> FRanges;
    int FExpectedPages = -1; // unknown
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

std::optional<int> PngPageNumber(const std::string& Path, const std::string& Candidate)
{
    // The number sits where the names of page 1 and page 2 first differ; PngPageName gives
    // the one spelling of each number, so a name is a page only if it spells its number so.
    const std::string first = PngPageName(Path, 1);
    const std::string second = PngPageName(Path, 2);
    const std::size_t digits = static_cast<std::size_t>(
        std::mismatch(first.begin(), first.end(), second.begin()).first - first.begin());
    const std::string_view prefix(first.data(), digits);
    const std::string_view suffix = std::string_view(first).substr(digits + 1);
    const std::string_view name(Candidate);
    if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix)
        || !name.ends_with(suffix))
        return std::nullopt;
    const std::string number(
        name.substr(prefix.size(), name.size() - prefix.size() - suffix.size()));
    if (number.size() > 9 || number.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int page = std::stoi(number);
    if (page < 1 || PngPageName(Path, page) != Candidate)
        return std::nullopt;
    return page;
}

std::vector<TPngPage> PngPagesPresent(const std::string& Path)
{
    std::vector<TPngPage> pages;
    const std::filesystem::path target(Path);
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error)
        return pages;
    // By the names within the folder, so that the folder's own spelling does not matter.
    const std::string targetName = target.filename().string();
    // A folder that fails to list further ends the list; the pages found so far stay in it.
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const std::filesystem::directory_entry& entry = *entries;
        const std::optional<int> page = PngPageNumber(targetName, entry.path().filename().string());
        std::error_code statusError;
        if (page && entry.symlink_status(statusError).type() == std::filesystem::file_type::regular)
            pages.push_back({ entry.path().string(), *page });
    }
    return pages;
}

std::unique_ptr<TGhostscriptPart> OpenGhostscriptPart(const TGhostscriptTarget& Target)
{
    auto sink = std::make_unique<TGhostscriptSink>(Target);
    sink->Open();
    return sink;
}

std::unique_ptr<TByteSink> OpenGhostscriptSink(const TGhostscriptTarget& Target)
{
    if (Target.Processes == 1)
        return OpenGhostscriptPart(Target);
    return OpenParallelGhostscriptSink(Target);
}
