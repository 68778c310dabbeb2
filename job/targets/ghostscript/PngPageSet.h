#pragma once

#include "platform/PlatformFile.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

/**
 * The pages of a PNG target "DIR/NAME.png" are one set: DIR/NAME-1.png, DIR/NAME-2.png, ...,
 * as many as the document has pages.
 * - Their names: PngPageName, PngPageNumber, and PngPagesPresent for the pages in the folder.
 * - The lock: the first page stays open, and so locked, until the target ends
 *   (TPngSetLock), so a second job for the same pages is refused at its first page as for a
 *   locked file, and the pages a running job has finished stay its own. A lock on the first
 *   page rather than a lock file beside the pages: no file of ours appears that the pages'
 *   user never asked for, and none is left behind by a job that was killed.
 * - At the end the set holds exactly this job's pages: higher-numbered pages of the same name
 *   left by an earlier, longer job are removed (RemovePngPagesBeyond), while the lock holds.
 * - The sheet passes over every page of the set among its names (TPngOwnPages).
 */

// The name of page Page (from 1) of the PNG target Path: "a/b.png" gives "a/b-1.png".
std::string PngPageName(const std::string& Path, int Page);

// The number of the page that Candidate names when it is spelled exactly as PngPageName(Path,
// n) for some n from 1 ("a/b-12.png" of "a/b.png" gives 12; "a/b-012.png" and "a/./b-1.png"
// give nothing); nothing for any other name.
std::optional<int> PngPageNumber(const std::string& Path, const std::string& Candidate);

// A page of a PNG target that is in the target's folder: its path there and its number.
struct TPngPage
{
    std::string Path;
    int Number = 0;
};

// The pages of the PNG target Path that are in its folder now, of this job or an earlier one,
// in no particular order: regular files named as PngPageName names them (a link or anything
// else under such a name is no page of the target, which neither follows nor removes it).
std::vector<TPngPage> PngPagesPresent(const std::string& Path);

// Removes the pages of the PNG target Path beyond Kept that are in its folder (PngPagesPresent:
// links and anything else stay). Only for the job that holds the set's lock. Throws nothing.
void RemovePngPagesBeyond(const std::string& Path, int Kept) noexcept;

// The lock of a PNG page set: its first page, held open from the moment it is made until the
// set is released. Throws nothing.
class TPngSetLock
{
public:
    ~TPngSetLock() { Drop(); }

    // Takes over the open first page.
    void Hold(std::unique_ptr<TPlatformFile> FirstPage) noexcept { FPage = std::move(FirstPage); }
    bool Held() const noexcept { return FPage != nullptr; }
    // Closes the first page, which ends the lock; false when the close failed, with the
    // system's reason in Reason. True when nothing is held.
    bool Release(std::string& Reason) noexcept;
    // Closes the first page without asking how.
    void Drop() noexcept;

private:
    std::unique_ptr<TPlatformFile> FPage;
};

// What the sheet must pass over among its names when its target is the PNG pages of Path:
// every name spelled as a page of the set (PngPageNumber), including those of an earlier,
// longer job that this one removes at its end (page 1 is made, and still empty, before the
// names are searched), and the pages that were there when the names of a copy were searched
// (LookUp), by their status: another spelling of a page's path or a link to it. Throws
// nothing but std::bad_alloc.
class TPngOwnPages
{
public:
    explicit TPngOwnPages(std::string Path)
        : FPath(std::move(Path))
    {
    }

    bool IsPageName(const std::string& Candidate) const
    {
        return PngPageNumber(FPath, Candidate).has_value();
    }
    // The pages there now; those of earlier copies are among them.
    void LookUp();
    bool IsPage(const TFileStatus& Status) const;

private:
    std::string FPath;
    std::vector<TFileStatus> FPages;
};
