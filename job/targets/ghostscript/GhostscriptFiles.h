#pragma once

#include "job/targets/OwnOutput.h"
#include "job/targets/ghostscript/GhostscriptTarget.h"
#include "job/targets/ghostscript/PngPageSet.h"
#include "job/targets/ghostscript/PngPageSplitter.h"
#include "platform/PlatformFile.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

/**
 * The files of a Ghostscript target, which Ghostscript's standard output goes into: one for
 * PDF, one per page for PNG (cut apart by TPngPageSplitter), each made when its first byte
 * arrives (the first at OpenFirst, so that a target that cannot be made fails there). They are
 * opened as the PostScript target opens its file (TPlatformFile::CreateOutput): a named pipe
 * without a reader is refused at once, and only a regular file that this job made or emptied
 * is ever removed again, and only while its name still leads to it. The PNG pages are one set
 * (PngPageSet.h): the part that makes page 1 holds the set's lock, and at the end removes the
 * older pages beyond the set.
 *
 * OpenFirst throws EFOpenError or EFCreateError naming Target.Name; the rest throws nothing
 * but std::bad_alloc and reports a failure by false, with FailureReason().
 */
class TGhostscriptFiles
{
public:
    explicit TGhostscriptFiles(const TGhostscriptTarget& Target);
    ~TGhostscriptFiles() { CloseAll(); }
    TGhostscriptFiles(const TGhostscriptFiles&) = delete;
    TGhostscriptFiles& operator=(const TGhostscriptFiles&) = delete;

    void OpenFirst();
    // Takes what Ghostscript wrote; false on a failure, with the reason in FailureReason(), or
    // when a wait for the target was cancelled (Cancelled()).
    bool Put(const char* Data, std::size_t Size);
    // Closes the last file. A first page that got nothing (no page at all) is removed.
    bool Close();
    // PNG, for the part that holds the set: its first page stays open after Close, and with it
    // the lock of the set, until ReleaseFirst (the other parts of the target may still run).
    void HoldFirst() { FHoldFirst = true; }
    bool ReleaseFirst() { return CloseFirst(); }
    // Removes every file made here and the older pages beyond them, then closes what is open.
    void RemoveAll() noexcept;
    // PNG, for the part that holds the set: the pages of the whole set.
    void KeepPagesOfSet(int Pages) { FSetPages = Pages; }

    // PNG pages complete so far.
    int CompletePages() const { return FFile && !FSplitter.PageComplete() ? FPage - 1 : FPage; }
    const std::string& FailureReason() const { return FFailure; }
    bool Cancelled() const { return FCancelled; }

private:
    struct TMadeFile
    {
        std::string Path;
        TFileStatus Status;
    };

    // The number of the page that comes after Begun pages of this part.
    int PageNumber(int Begun) const
    {
        return FTarget.PageNumber ? FTarget.PageNumber(Begun) : Begun + 1;
    }
    // Whether this part makes page 1, whose lock holds the set.
    bool HoldsFirstPage() const { return PageNumber(0) == 1; }
    std::string FileReason(const std::string& Path, const std::string& Reason) const;
    bool Failed(const std::string& Reason);
    void SetCancelCheck(TPlatformFile& File);
    bool OpenPage(std::string& Reason);
    bool WriteCurrent(const char* Data, std::size_t Size);
    bool ClosePage();
    bool CloseFirst();
    void CloseCurrent() noexcept;
    void CloseAll() noexcept;
    void RemoveLast() noexcept;
    void RemoveOlderPages(int Kept) noexcept;

    const TGhostscriptTarget& FTarget;
    std::unique_ptr<TPlatformFile> FFile;
    TPngSetLock FFirst; // the first PNG page, held for the set's lock
    bool FHoldFirst = false; // FFirst stays held after Close
    std::vector<TMadeFile> FMade; // every file made or emptied here, in order
    std::string FCurrentPath; // the current file's path, empty for standard output
    std::string FFailure;
    bool FCancelled = false;
    int FPage = 0; // pages begun
    std::uint64_t FPageBytes = 0;
    int FSetPages = -1; // the pages of the whole set; -1: this part's own
    TPngPageSplitter FSplitter; // where the current PNG page ends
};

/**
 * What the job must not place of its names when its target is Ghostscript's: the target's file
 * (the PDF, or standard output) and, for PNG, every page of the set (TPngOwnPages). Made once
 * the target's first file is there. Throws nothing but std::bad_alloc.
 */
class TGhostscriptOwnOutput
{
public:
    explicit TGhostscriptOwnOutput(const TGhostscriptTarget& Target);

    bool IsOwnName(const std::string& Path) const
    {
        return FFile.IsOwnName(Path) || (FPages && FPages->IsPageName(Path));
    }
    bool IsOwnFile(const TFileStatus& Status) const
    {
        return FFile.IsOwnFile(Status) || (FPages && FPages->IsPage(Status));
    }
    void LookUp()
    {
        if (FPages)
            FPages->LookUp();
    }

private:
    TOwnOutput FFile;
    std::optional<TPngOwnPages> FPages;
};
