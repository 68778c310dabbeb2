/*
 * Keeps an INI file as a list of lines, each classified by ParseLine and holding its raw text,
 * which is all that writing back needs. Load fills the list through ReadSmallRegularFile, lookups
 * go through FindSection and SectionEnd, and SetValue and EraseSection replace, insert or remove
 * lines before Save writes the result of Text. Positions in the list are plain indexes and hold
 * only until lines are inserted or removed. Load and Save both clear the error text first, so it
 * tells of the latest of these calls.
 */
#include "platform/IniProfile.h"

#include "platform/FileHandle.h"
#include "platform/PlatformFile.h"

#include <QSaveFile>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsBlank(char C) { return C == ' ' || C == '\t'; }

std::string Trim(const std::string& Text)
{
    std::size_t begin = 0;
    std::size_t end = Text.size();
    while (begin < end && IsBlank(Text[begin]))
        ++begin;
    // A carriage return is dropped at the end only, in any mix with blanks.
    while (end > begin && (IsBlank(Text[end - 1]) || Text[end - 1] == '\r'))
        --end;
    return Text.substr(begin, end - begin);
}

bool SameName(const std::string& A, const std::string& B)
{
    // Compared as decoded text, not as bytes, so that letters beyond ASCII match without regard to
    // case too.
    return QString::fromUtf8(A).compare(QString::fromUtf8(B), Qt::CaseInsensitive) == 0;
}

bool Quoted(const std::string& Text)
{
    // A single quote character is both front and back; without the length test ParseLine would
    // compute a length of 1 - 2 for it.
    return Text.size() >= 2 && Text.front() == '"' && Text.back() == '"';
}

// The text a value is written as, so that reading gives the value back.
std::string StoredValue(std::string Value)
{
    // Quotes would not protect a line break, since Load splits the text into lines before it looks
    // at quotes.
    for (char& c : Value) {
        if (c == '\r' || c == '\n')
            c = ' ';
    }
    // Quotes go around whatever ParseLine would strip. A value "a" that has its own quotes is
    // stored as ""a"", and reading removes just the outer pair.
    if (Trim(Value) != Value || Quoted(Value))
        return '"' + Value + '"';
    return Value;
}

} // namespace

TIniProfile::TLine TIniProfile::ParseLine(const std::string& Raw)
{
    TLine line;
    line.Raw = Raw;
    const std::string text = Trim(Raw);
    if (text.empty() || text[0] == ';' || text[0] == '#')
        return line;
    // Text after the bracket is ignored, so "[A] x" names the section "A". Without a closing
    // bracket the rest of the line is the name.
    if (text[0] == '[') {
        const std::size_t close = text.find(']');
        line.Kind = TLineKind::Section;
        line.Name =
            Trim(text.substr(1, close == std::string::npos ? std::string::npos : close - 1));
        return line;
    }
    // The first "=" splits the line: "a = b=c" gives the name "a" and the value "b=c". A line that
    // starts with "=" stays Other, so it is written back but no lookup finds it.
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0)
        return line;
    line.Kind = TLineKind::Key;
    line.Name = Trim(text.substr(0, equals));
    line.Value = Trim(text.substr(equals + 1));
    if (Quoted(line.Value))
        line.Value = line.Value.substr(1, line.Value.size() - 2);
    return line;
}

namespace {

// The whole of a regular file of at most Limit bytes, or the reason why not. A missing file
// gives nothing and no reason. The open does not block (a FIFO without a writer would wait
// for one for ever), and the size is looked at on the open handle, so what is read is the
// file that was checked.
std::optional<std::string> ReadSmallRegularFile(
    const std::string& Path, std::int64_t Limit, std::string& Reason, bool& Missing)
{
    Missing = false;
    const TFileHandle file(::open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!file.IsOpen()) {
        // Only ENOENT counts as missing; a refused permission, for example, remains a failure.
        Missing = errno == ENOENT;
        Reason = ReasonText(errno);
        return std::nullopt;
    }
    const int handle = file.Get();
    struct stat info
    {
    };
    if (::fstat(handle, &info) != 0) {
        Reason = ReasonText(errno);
        return std::nullopt;
    }
    // Opening a directory for reading succeeds, so it has to be turned away here.
    if (S_ISDIR(info.st_mode)) {
        Reason = ReasonText(EISDIR);
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        Reason = "Das ist keine gewöhnliche Datei.";
        return std::nullopt;
    }
    const std::string tooLarge =
        "Die Datei ist größer als " + std::to_string(Limit / (1024 * 1024)) + " MiB.";
    if (info.st_size > Limit) {
        Reason = tooLarge;
        return std::nullopt;
    }
    // Read up to one byte beyond the limit: a file that grew since fstat is refused too.
    std::string bytes(static_cast<std::size_t>(info.st_size) + 1, '\0');
    std::size_t got = 0;
    for (;;) {
        // The buffer starts one byte larger than the size fstat gave. For an unchanged file of 100
        // bytes, 101 are allocated, 100 are read and the next read returns 0, which ends the loop
        // without growth. A full buffer means there was more than expected: it doubles, up to
        // Limit + 1, and when that is full as well the file is refused.
        if (got == bytes.size()) {
            if (static_cast<std::int64_t>(got) > Limit) {
                Reason = tooLarge;
                return std::nullopt;
            }
            bytes.resize(
                std::min<std::size_t>(bytes.size() * 2, static_cast<std::size_t>(Limit) + 1));
        }
        const ssize_t n = ::read(handle, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            Reason = ReasonText(errno);
            return std::nullopt;
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

} // namespace

bool TIniProfile::Load(const std::string& Path)
{
    FLines.clear();
    FLineEnd = "\n";
    FErrorString.clear();
    bool missing = false;
    std::optional<std::string> bytes =
        ReadSmallRegularFile(Path, MaxFileSize, FErrorString, missing);
    if (!bytes) {
        // The reader sets a reason for a missing file too; here that case is a success, so the
        // text is dropped.
        if (missing)
            FErrorString.clear();
        return missing;
    }
    std::string text = std::move(*bytes);
    // Left in place, these bytes would stand before the first line's "[" and hide a section header
    // there.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0)
        text.erase(0, 3); // a byte order mark left by an editor
    // The first line decides the line end with which Text writes all of them, so a file with mixed
    // ends comes out uniform.
    const std::size_t firstEnd = text.find('\n');
    if (firstEnd != std::string::npos && firstEnd > 0 && text[firstEnd - 1] == '\r')
        FLineEnd = "\r\n";
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // A last line without a line end counts as well, while a final line end adds no empty
        // line: "a\nb" and "a\nb\n" both give two lines.
        if (end == std::string::npos)
            end = text.size();
        std::string raw = text.substr(start, end - start);
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        FLines.push_back(ParseLine(raw));
        start = end + 1;
    }
    return true;
}

std::size_t TIniProfile::FindSection(const std::string& Section) const
{
    for (std::size_t i = 0; i < FLines.size(); ++i) {
        if (FLines[i].Kind == TLineKind::Section && SameName(FLines[i].Name, Section))
            return i;
    }
    return FLines.size();
}

std::size_t TIniProfile::SectionEnd(std::size_t Header) const
{
    std::size_t i = Header + 1;
    while (i < FLines.size() && FLines[i].Kind != TLineKind::Section)
        ++i;
    return i;
}

std::optional<std::string> TIniProfile::Value(
    const std::string& Section, const std::string& Key) const
{
    // Only the first section of this name is searched; a key that stands just in a later one of
    // the same name is not found.
    const std::size_t header = FindSection(Section);
    if (header == FLines.size())
        return std::nullopt;
    const std::size_t end = SectionEnd(header);
    for (std::size_t i = header + 1; i < end; ++i) {
        if (FLines[i].Kind == TLineKind::Key && SameName(FLines[i].Name, Key))
            return FLines[i].Value;
    }
    return std::nullopt;
}

bool TIniProfile::HasKeys(const std::string& Section) const { return !Keys(Section).empty(); }

std::vector<std::string> TIniProfile::Keys(const std::string& Section) const
{
    std::vector<std::string> keys;
    const std::size_t header = FindSection(Section);
    if (header == FLines.size())
        return keys;
    const std::size_t end = SectionEnd(header);
    for (std::size_t i = header + 1; i < end; ++i) {
        // A key that occurs twice is listed twice, although Value returns the first one only.
        if (FLines[i].Kind == TLineKind::Key)
            keys.push_back(FLines[i].Name);
    }
    return keys;
}

void TIniProfile::SetValue(
    const std::string& Section, const std::string& Key, const std::string& Value)
{
    const std::string stored = StoredValue(Value);
    std::size_t header = FindSection(Section);
    if (header == FLines.size()) {
        // New lines pass through ParseLine so that the list holds the unquoted value next to the
        // raw text, ready for Value without a reload.
        FLines.push_back(ParseLine('[' + Section + ']'));
        FLines.push_back(ParseLine(Key + '=' + stored));
        return;
    }
    const std::size_t end = SectionEnd(header);
    // Follows the last key seen, so a new key lands ahead of trailing blank lines and comments.
    // With the header at 0, keys at 1 and 2 and a blank line at 3, it is inserted at 3; without
    // keys it goes right below the header.
    std::size_t insertAt = header + 1;
    for (std::size_t i = header + 1; i < end; ++i) {
        if (FLines[i].Kind != TLineKind::Key)
            continue;
        if (SameName(FLines[i].Name, Key)) {
            // The key keeps its line and its spelling; only the value changes.
            FLines[i] = ParseLine(FLines[i].Name + '=' + stored);
            return;
        }
        insertAt = i + 1;
    }
    FLines.insert(
        FLines.begin() + static_cast<std::ptrdiff_t>(insertAt), ParseLine(Key + '=' + stored));
}

void TIniProfile::EraseSection(const std::string& Section)
{
    // Erasing shifts the indexes, so each round searches anew. The loop ends because every round
    // removes at least the header.
    for (std::size_t header = FindSection(Section); header < FLines.size();
         header = FindSection(Section)) {
        // The section ends with its last key. Blank lines and comments after that stand before
        // whatever follows (often a comment that heads the next section) and stay.
        const std::size_t sectionEnd = SectionEnd(header);
        std::size_t end = header + 1;
        for (std::size_t i = header + 1; i < sectionEnd; ++i) {
            if (FLines[i].Kind == TLineKind::Key)
                end = i + 1;
        }
        FLines.erase(FLines.begin() + static_cast<std::ptrdiff_t>(header),
            FLines.begin() + static_cast<std::ptrdiff_t>(end));
    }
}

std::string TIniProfile::Text() const
{
    std::string text;
    for (const TLine& line : FLines) {
        text += line.Raw;
        text += FLineEnd;
    }
    return text;
}

bool TIniProfile::Save(const std::string& Path)
{
    FErrorString.clear();
    // No direct-write fallback: a folder where no temporary file can be made fails instead of
    // overwriting the old file in place.
    QSaveFile file(QString::fromStdString(Path));
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        FErrorString = file.errorString().toStdString();
        return false;
    }
    const std::string text = Text();
    // A short write counts as a failure, and the temporary file is given up before it can replace
    // the old one.
    if (file.write(text.data(), static_cast<qint64>(text.size()))
        != static_cast<qint64>(text.size())) {
        FErrorString = file.errorString().toStdString();
        file.cancelWriting();
        return false;
    }
    // Up to here the new text exists only in the temporary file; commit renames it to Path, so its
    // result decides whether the save took place.
    if (!file.commit()) {
        FErrorString = file.errorString().toStdString();
        return false;
    }
    return true;
}
