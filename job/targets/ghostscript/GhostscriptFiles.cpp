#include "job/targets/ghostscript/GhostscriptFiles.h"

#include "lib/Errors.h"

TGhostscriptFiles::TGhostscriptFiles(const TGhostscriptTarget& Target)
    : FTarget(Target)
{
}

void TGhostscriptFiles::OpenFirst()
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

bool TGhostscriptFiles::Put(const char* Data, std::size_t Size)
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

bool TGhostscriptFiles::Close()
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

void TGhostscriptFiles::RemoveAll() noexcept
{
    for (auto made = FMade.rbegin(); made != FMade.rend(); ++made)
        RemoveIfSameFile(made->Path, made->Status);
    FMade.clear();
    RemoveOlderPages(0);
    CloseAll();
}

// The reason of a failure of the file at Path, for the second line under the target's name:
// a page has a name of its own, which the reason names.
std::string TGhostscriptFiles::FileReason(const std::string& Path, const std::string& Reason) const
{
    return Path.empty() || Path == FTarget.Path ? Reason : Path + ": " + Reason;
}

bool TGhostscriptFiles::Failed(const std::string& Reason)
{
    FFailure = Reason;
    return false;
}

void TGhostscriptFiles::SetCancelCheck(TPlatformFile& File)
{
    if (FTarget.CancelRequested)
        File.SetCancelCheck(FTarget.CancelRequested);
}

bool TGhostscriptFiles::OpenPage(std::string& Reason)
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

bool TGhostscriptFiles::WriteCurrent(const char* Data, std::size_t Size)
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

bool TGhostscriptFiles::ClosePage()
{
    // The first page of a PNG target stays open: its lock holds the set for this job.
    if (FTarget.Device == TGhostscriptDevice::Png && FPage == 1 && HoldsFirstPage()) {
        FFirst.Hold(std::move(FFile));
        return true;
    }
    const bool closed = FFile->Close();
    const std::string reason = FFile->ErrorString();
    FFile.reset();
    if (!closed)
        return Failed(FileReason(FCurrentPath, reason));
    return true;
}

bool TGhostscriptFiles::CloseFirst()
{
    std::string reason;
    if (!FFirst.Release(reason))
        return Failed(FileReason(PngPageName(FTarget.Path, 1), reason));
    return true;
}

void TGhostscriptFiles::CloseCurrent() noexcept
{
    if (FFile)
        FFile->Close();
    FFile.reset();
}

void TGhostscriptFiles::CloseAll() noexcept
{
    CloseCurrent();
    FFirst.Drop();
}

// Removes the current page (still open, so its lock holds meanwhile).
void TGhostscriptFiles::RemoveLast() noexcept
{
    if (!FMade.empty() && FMade.back().Path == PngPageName(FTarget.Path, PageNumber(FPage - 1))) {
        RemoveIfSameFile(FMade.back().Path, FMade.back().Status);
        FMade.pop_back();
    }
    --FPage;
}

// The pages beyond Kept of the same name, left by an earlier job, while this job holds the set
// (its first page is open).
void TGhostscriptFiles::RemoveOlderPages(int Kept) noexcept
{
    const bool holdsSet = FFirst.Held() || (FFile && FPage == 1 && HoldsFirstPage());
    if (FTarget.Device != TGhostscriptDevice::Png || !holdsSet)
        return;
    RemovePngPagesBeyond(FTarget.Path, Kept);
}

TGhostscriptOwnOutput::TGhostscriptOwnOutput(const TGhostscriptTarget& Target)
    : FFile(TOwnOutput::OfFile(Target.Path))
{
    if (Target.Device == TGhostscriptDevice::Png)
        FPages.emplace(Target.Path);
}
