#include "lib/IniFile.h"

#include "lib/NumberTexts.h"

#include <QString>

#include <charconv>
#include <cstdint>
#include <optional>
#include <utility>

namespace {

// The integer forms the settings file accepts: optional sign, then decimal digits, or "$" or
// "0x" followed by hexadecimal ones. Hexadecimal values take the full 32 bits, so "$FFFFFFFF"
// is -1; decimal ones must fit a 32-bit signed integer.
std::optional<int> ParseInteger(const std::string& Text)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < Text.size() && (Text[i] == '+' || Text[i] == '-')) {
        negative = Text[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < Text.size() && Text[i] == '$') {
        base = 16;
        ++i;
    } else if (Text.size() > i + 1 && Text[i] == '0'
        && (Text[i + 1] == 'x' || Text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= Text.size())
        return std::nullopt;
    std::uint64_t magnitude = 0;
    const char* first = Text.data() + i;
    const char* last = Text.data() + Text.size();
    const auto result = std::from_chars(first, last, magnitude, base);
    if (result.ec != std::errc() || result.ptr != last)
        return std::nullopt;
    if (base == 16) {
        if (magnitude > 0xFFFFFFFFu)
            return std::nullopt;
        const auto word = static_cast<std::uint32_t>(magnitude);
        const auto value = static_cast<std::int32_t>(negative ? 0u - word : word);
        return value;
    }
    const std::uint64_t limit = negative ? 2147483648u : 2147483647u;
    if (magnitude > limit)
        return std::nullopt;
    const auto value = static_cast<std::int64_t>(magnitude);
    return static_cast<int>(negative ? -value : value);
}

} // namespace

std::string IniWriteErrorMessage(const std::string& FileName)
{
    return "In " + FileName + " kann nicht geschrieben werden";
}

TIniFile::TIniFile(std::string FileName)
    : FFileName(std::move(FileName))
{
}

TIniProfile& TIniFile::Profile() const
{
    if (!FLoaded) {
        // An unreadable file reads as empty, as a missing one does.
        FUnreadable = !FProfile.Load(FFileName);
        FLoaded = true;
    }
    return FProfile;
}

bool TIniFile::SectionExists(const std::string& Section) const
{
    return Profile().HasKeys(Section);
}

std::string TIniFile::ReadString(
    const std::string& Section, const std::string& Key, const std::string& Default) const
{
    const std::optional<std::string> value = Profile().Value(Section, Key);
    if (!value)
        return Default;
    const QString text = QString::fromStdString(*value);
    if (text.size() <= MaxIniValueLength)
        return *value;
    // Cut between characters, never inside a surrogate pair.
    qsizetype length = MaxIniValueLength;
    if (text[length - 1].isHighSurrogate())
        --length;
    return text.left(length).toStdString();
}

int TIniFile::ReadInteger(const std::string& Section, const std::string& Key, int Default) const
{
    const std::optional<std::string> value = Profile().Value(Section, Key);
    if (!value)
        return Default;
    return ParseInteger(*value).value_or(Default);
}

bool TIniFile::ReadBool(const std::string& Section, const std::string& Key, bool Default) const
{
    return ReadInteger(Section, Key, Default ? 1 : 0) != 0;
}

double TIniFile::ReadFloat(const std::string& Section, const std::string& Key, double Default) const
{
    const std::optional<std::string> value = Profile().Value(Section, Key);
    if (!value)
        return Default;
    double number = 0.0;
    if (!TryTextToFloat(QString::fromStdString(*value), QChar(), number))
        return Default;
    return number;
}

void TIniFile::WriteString(
    const std::string& Section, const std::string& Key, const std::string& Value)
{
    Profile().SetValue(Section, Key, Value);
    FModified = true;
}

void TIniFile::WriteInteger(const std::string& Section, const std::string& Key, int Value)
{
    WriteString(Section, Key, std::to_string(Value));
}

void TIniFile::WriteBool(const std::string& Section, const std::string& Key, bool Value)
{
    WriteString(Section, Key, Value ? "1" : "0");
}

void TIniFile::EraseSection(const std::string& Section)
{
    Profile().EraseSection(Section);
    FModified = true;
}

void TIniFile::UpdateFile()
{
    if (!FModified)
        return;
    if (FUnreadable || !Profile().Save(FFileName))
        throw EIniWriteError(IniWriteErrorMessage(FFileName));
    FModified = false;
}

namespace {

template <typename Change> bool ChangeIniFile(const std::string& FileName, Change&& Apply)
{
    TIniProfile profile;
    if (!profile.Load(FileName))
        return false; // rewriting an unreadable file would lose what it holds
    Apply(profile);
    return profile.Save(FileName);
}

} // namespace

bool WriteIniString(const std::string& FileName, const std::string& Section, const std::string& Key,
    const std::string& Value)
{
    return ChangeIniFile(
        FileName, [&](TIniProfile& Profile) { Profile.SetValue(Section, Key, Value); });
}

bool WriteIniInteger(
    const std::string& FileName, const std::string& Section, const std::string& Key, int Value)
{
    return WriteIniString(FileName, Section, Key, std::to_string(Value));
}

bool WriteIniBool(
    const std::string& FileName, const std::string& Section, const std::string& Key, bool Value)
{
    return WriteIniString(FileName, Section, Key, Value ? "1" : "0");
}

bool EraseIniSection(const std::string& FileName, const std::string& Section)
{
    return ChangeIniFile(FileName, [&](TIniProfile& Profile) { Profile.EraseSection(Section); });
}

bool FlushIniFile(const std::string&) { return true; }
