/*
 * Handles paths purely as strings, using the one separator that belongs to the requested style.
 * JoinPath completes the extension first, then returns the name alone or puts it behind Dir
 * through AddPathDelimiter. ShortenPath works on UTF-32 text, so that its cuts never split a UTF-8
 * sequence, and converts back on return.
 */
#include "lib/PathTexts.h"

#include <QString>

#include <algorithm>
#include <cstddef>

namespace {

char Delimiter(TPathStyle Style) { return Style == TPathStyle::Windows ? '\\' : '/'; }

bool IsAbsolute(const std::string& Name, TPathStyle Style)
{
    // A colon at any position counts as a drive; a leading "/" does not make a Windows name
    // absolute.
    if (Style == TPathStyle::Windows)
        return Name.find(':') != std::string::npos || (!Name.empty() && Name.front() == '\\');
    return !Name.empty() && Name.front() == '/';
}

} // namespace

std::string AddPathDelimiter(const std::string& Path, TPathStyle Style)
{
    const char delimiter = Delimiter(Style);
    if (Path.empty() || Path.back() == delimiter)
        return Path;
    return Path + delimiter;
}

std::string RemoveExtension(const std::string& Path, TPathStyle Style)
{
    // Searching for dot and delimiter together makes a delimiter win when it comes last, so
    // "/a.b/c" stays whole.
    const std::size_t found = Path.find_last_of(std::string { '.', Delimiter(Style) });
    if (found == std::string::npos || Path[found] != '.')
        return Path;
    return Path.substr(0, found);
}

std::string JoinPath(
    const std::string& Dir, const std::string& Name, const std::string& Ext, TPathStyle Style)
{
    // "ini" and ".ini" give the same result.
    const std::string extension = !Ext.empty() && Ext.front() == '.' ? Ext.substr(1) : Ext;
    std::string name = Name;
    if (name.find('.') == std::string::npos && !extension.empty())
        name += "." + extension;
    if (IsAbsolute(name, Style) || Dir.empty())
        return name;
    return AddPathDelimiter(Dir, Style) + name;
}

std::string ShortenPath(const std::string& Path, int Max, TPathStyle Style)
{
    // Characters, not bytes: a path is UTF-8, and an umlaut is one character on the screen.
    const std::u32string path = QString::fromStdString(Path).toStdU32String();
    // Signed, so that a negative Max compares correctly with the length.
    const auto length = static_cast<std::ptrdiff_t>(path.size());
    if (length < Max)
        return Path;
    const auto toUtf8 = [](const std::u32string& Text) {
        return QString::fromStdU32String(Text).toStdString();
    };
    const char32_t delimiter = static_cast<char32_t>(Delimiter(Style));
    const std::u32string ellipsis = U"...";

    // The tail begins at the last delimiter that is not the path's very last character.
    std::size_t tailStart = std::u32string::npos;
    if (path.size() >= 2)
        tailStart = path.find_last_of(delimiter, path.size() - 2);
    if (tailStart != std::u32string::npos && tailStart > 0) {
        const std::u32string tail = path.substr(tailStart);
        std::size_t searchFrom = tailStart - 1;
        for (;;) {
            // Each round drops one more directory before the tail. "/home/user/docs/file.txt" with
            // Max 20: "/home/user/" needs 11+3+9=23, "/home/" needs 18 and gives
            // "/home/.../file.txt".
            const std::size_t cut = path.find_last_of(delimiter, searchFrom);
            if (cut == std::u32string::npos)
                break;
            const std::u32string prefix = path.substr(0, cut + 1);
            if (static_cast<std::ptrdiff_t>(prefix.size() + ellipsis.size() + tail.size()) <= Max)
                return toUtf8(prefix + ellipsis + tail);
            // Stepping below 0 would wrap to npos, restart the search at the end and never finish.
            if (cut == 0)
                break;
            searchFrom = cut - 1;
        }
    }
    // Nothing fits: keep the end, so that the file name stays readable.
    const std::ptrdiff_t keep = std::max<std::ptrdiff_t>(0, Max - 3);
    return toUtf8(
        ellipsis + path.substr(path.size() - static_cast<std::size_t>(std::min(keep, length))));
}
