#include "job/targets/ghostscript/PngPageSet.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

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

void RemovePngPagesBeyond(const std::string& Path, int Kept) noexcept
{
    try {
        std::error_code error;
        for (const TPngPage& page : PngPagesPresent(Path)) {
            if (page.Number > Kept)
                std::filesystem::remove(page.Path, error);
        }
    } catch (...) {
        // Without memory for the list the older pages stay, as on a folder that cannot be read.
    }
}

bool TPngSetLock::Release(std::string& Reason) noexcept
{
    if (!FPage)
        return true;
    const bool closed = FPage->Close();
    if (!closed)
        Reason = FPage->ErrorString();
    FPage.reset();
    return closed;
}

void TPngSetLock::Drop() noexcept
{
    if (FPage)
        FPage->Close();
    FPage.reset();
}

void TPngOwnPages::LookUp()
{
    FPages.clear();
    for (const TPngPage& page : PngPagesPresent(FPath)) {
        if (const std::optional<TFileStatus> status = FileStatus(page.Path))
            FPages.push_back(*status);
    }
}

bool TPngOwnPages::IsPage(const TFileStatus& Status) const
{
    return std::any_of(FPages.begin(), FPages.end(),
        [&](const TFileStatus& Page) { return Page.SameFile(Status); });
}
