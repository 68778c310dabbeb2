#include "platform/DirectorySearch.h"

#include <QChar>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

std::u32string CodePoints(std::string_view Text, TPatternCase Case)
{
    std::u32string points =
        QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size())).toStdU32String();
    if (Case == TPatternCase::Ignore) {
        // The simple mapping of the basic plane only, as NtfsKey below: "ß" stays "ß".
        for (char32_t& point : points) {
            if (point <= 0xFFFF)
                point = QChar::toUpper(point);
        }
    }
    return points;
}

// Glob matching with one remembered star: each star is retried at most once per position of
// the name, so the work stays proportional to name times pattern at worst.
bool MatchCodePoints(const std::u32string& Name, const std::u32string& Pattern)
{
    std::size_t n = 0;
    std::size_t p = 0;
    std::size_t starP = std::u32string::npos;
    std::size_t starN = 0;
    while (n < Name.size()) {
        if (p < Pattern.size()
            && (Pattern[p] == U'?' || (Pattern[p] != U'*' && Pattern[p] == Name[n]))) {
            ++n;
            ++p;
        } else if (p < Pattern.size() && Pattern[p] == U'*') {
            starP = p++;
            starN = n;
        } else if (starP != std::u32string::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < Pattern.size() && Pattern[p] == U'*')
        ++p;
    return p == Pattern.size();
}

bool HasWildcard(std::string_view Pattern)
{
    return Pattern.find_first_of("*?") != std::string_view::npos;
}

bool IsHidden(std::string_view Name) { return !Name.empty() && Name.front() == '.'; }

// The kind of the entry Name of the open directory, following links. False for an entry that
// cannot be examined (a dangling link, or one removed meanwhile).
bool KindOf(int DirHandle, const char* Name, unsigned char Type, unsigned& Kind)
{
    if (Type == DT_REG) {
        Kind = saRegular;
        return true;
    }
    if (Type == DT_DIR) {
        Kind = saDirectory;
        return true;
    }
    struct stat info
    {
    };
    if (::fstatat(DirHandle, Name, &info, 0) != 0)
        return false;
    if (S_ISREG(info.st_mode))
        Kind = saRegular;
    else if (S_ISDIR(info.st_mode))
        Kind = saDirectory;
    else
        Kind = 0; // devices, pipes, sockets: never yielded
    return true;
}

bool Wanted(const std::string& Name, unsigned Kind, unsigned Attributes)
{
    if (Name == "." || Name == "..")
        return false;
    if (IsHidden(Name) && (Attributes & saHidden) == 0)
        return false;
    return (Kind & Attributes & (saRegular | saDirectory)) != 0;
}

struct TDirCloser
{
    void operator()(DIR* Dir) const { ::closedir(Dir); }
};

std::u16string NtfsKey(const std::string& Name)
{
    std::u16string key = QString::fromStdString(Name).toStdU16String();
    // One unit at a time and only the simple mapping, as the upcase table of NTFS does it:
    // no "ß" to "SS", surrogates unchanged.
    for (char16_t& unit : key) {
        if (QChar::isSurrogate(unit))
            continue;
        // A unit's simple capital stays in its plane; one that did not would stay unchanged.
        const char32_t upper = QChar::toUpper(char32_t { unit });
        if (upper <= 0xFFFF)
            unit = static_cast<char16_t>(upper);
    }
    return key;
}

} // namespace

bool MatchesPattern(std::string_view Name, std::string_view Pattern, TPatternCase Case)
{
    const std::u32string name = CodePoints(Name, Case);
    const std::u32string pattern = CodePoints(Pattern, Case);
    if (MatchCodePoints(name, pattern))
        return true;
    if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, U".*") == 0
        && name.find(U'.') == std::u32string::npos)
        return MatchCodePoints(name, pattern.substr(0, pattern.size() - 2));
    return false;
}

void SortLikeNtfs(std::vector<std::string>& Names)
{
    std::vector<std::pair<std::u16string, std::string>> keyed;
    keyed.reserve(Names.size());
    for (std::string& name : Names)
        keyed.emplace_back(NtfsKey(name), std::move(name));
    std::sort(keyed.begin(), keyed.end());
    for (std::size_t i = 0; i < keyed.size(); ++i)
        Names[i] = std::move(keyed[i].second);
}

bool FindFiles(const std::string& Directory, const std::string& Pattern, unsigned Attributes,
    std::vector<std::string>& Found, int& ErrorNumber, TPatternCase Case)
{
    Found.clear();
    const std::string directory = Directory.empty() ? std::string(".") : Directory;
    const std::unique_ptr<DIR, TDirCloser> dir(::opendir(directory.c_str()));
    if (!dir) {
        ErrorNumber = errno;
        return false;
    }
    const int handle = ::dirfd(dir.get());

    // A plain name needs no listing of a directory that may hold thousands of files.
    if (!HasWildcard(Pattern)) {
        unsigned kind = 0;
        if (!Pattern.empty() && Pattern.find('/') == std::string::npos
            && KindOf(handle, Pattern.c_str(), DT_UNKNOWN, kind)
            && Wanted(Pattern, kind, Attributes))
            Found.push_back(Pattern);
        return true;
    }

    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (!entry) {
            if (errno != 0) {
                ErrorNumber = errno;
                Found.clear();
                return false;
            }
            break;
        }
        const std::string name = entry->d_name;
        if (!MatchesPattern(name, Pattern, Case))
            continue;
        unsigned kind = 0;
        if (KindOf(handle, entry->d_name, entry->d_type, kind) && Wanted(name, kind, Attributes))
            Found.push_back(name);
    }
    SortLikeNtfs(Found);
    return true;
}
