#include "job/sheet/FileList.h"

#include "platform/DirectorySearch.h"

#include <string>
#include <utility>

namespace {

std::size_t LastDelimiter(const std::string& Path, TPathStyle Style)
{
    // Windows itself takes "/" for "\" as well.
    return Style == TPathStyle::Windows ? Path.find_last_of("\\/") : Path.find_last_of('/');
}

// The joined path of Item split into its directory and its last part, the pattern.
std::pair<std::string, std::string> SplitSearchPath(
    const std::string& Directory, const std::string& Item, TPathStyle Style)
{
    const std::string path = JoinPath(Directory, Item, "", Style);
    const std::size_t cut = LastDelimiter(path, Style);
    if (cut == std::string::npos)
        return { std::string(), path };
    // "/x.eps" lies in the root, whose name is the delimiter itself.
    return { cut == 0 ? path.substr(0, 1) : path.substr(0, cut), path.substr(cut + 1) };
}

} // namespace

std::string CutFirstItem(std::string& Text, char Separator)
{
    const std::size_t found = Text.find(Separator);
    if (found == std::string::npos) {
        std::string item = std::move(Text);
        Text.clear();
        return item;
    }
    std::string item = Text.substr(0, found);
    Text.erase(0, found + 1);
    return item;
}

std::string ItemDirectory(const std::string& Directory, const std::string& Item, TPathStyle Style)
{
    return SplitSearchPath(Directory, Item, Style).first;
}

FileListTyp ExpandPattern(const std::string& Directory, const std::string& Item, TPathStyle Style)
{
    const auto [directory, pattern] = SplitSearchPath(Directory, Item, Style);
    FileListTyp names;
    int error = 0;
    // "*.eps" is what the window puts into the file box, and it is meant to find BILD.EPS too.
    // Nothing found and nothing searchable are alike to the job: no names, no message.
    if (!FindFiles(directory, pattern, saRegular, names, error, TPatternCase::Ignore))
        names.clear();
    return names;
}
