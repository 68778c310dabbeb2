/*
 * Reads and changes INI settings in two ways. The object loads its file once, at the first access,
 * and keeps changes in memory until they are written together; the free functions load, change and
 * save on each call. In the object, typed reads go through one lookup that filters out values with
 * a NUL, and writes mark the profile as modified. Both ways refuse to save over a file that could
 * not be read.
 */
#include "lib/IniFile.h"

#include "lib/NumberTexts.h"

#include <QString>

#include <optional>
#include <utility>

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
        // Set after a failed load too, so the file is not tried again and FUnreadable keeps its
        // value.
        FLoaded = true;
    }
    return FProfile;
}

std::string TIniFile::ReadFailure() const
{
    // Called for its side effect: FUnreadable means nothing until the load has been tried.
    Profile();
    return FUnreadable ? FProfile.ErrorString() : std::string();
}

std::optional<std::string> TIniFile::Value(const std::string& Section, const std::string& Key) const
{
    std::optional<std::string> value = Profile().Value(Section, Key);
    if (value && value->find('\0') != std::string::npos) {
        // A key read twice is noted twice.
        FBadValues.push_back(Section + "/" + Key);
        return std::nullopt;
    }
    return value;
}

bool TIniFile::SectionExists(const std::string& Section) const
{
    return Profile().HasKeys(Section);
}

std::string TIniFile::ReadString(
    const std::string& Section, const std::string& Key, const std::string& Default) const
{
    const std::optional<std::string> value = Value(Section, Key);
    if (!value)
        return Default;
    const QString text = QString::fromStdString(*value);
    if (text.size() <= MaxIniValueLength)
        return *value;
    // Cut between characters, never inside a surrogate pair.
    qsizetype length = MaxIniValueLength;
    // If the unit at index 2046 is a high surrogate, its partner lies beyond the cut, so 2046
    // units are kept instead of 2047.
    if (text[length - 1].isHighSurrogate())
        --length;
    return text.left(length).toStdString();
}

int TIniFile::ReadInteger(const std::string& Section, const std::string& Key, int Default) const
{
    const std::optional<std::string> value = Value(Section, Key);
    if (!value)
        return Default;
    // The whole value must be a number: "$1F" gives 31, but "12a" gives Default.
    return StandardStrToInt(QString::fromStdString(*value)).value_or(Default);
}

bool TIniFile::ReadBool(const std::string& Section, const std::string& Key, bool Default) const
{
    return ReadInteger(Section, Key, Default ? 1 : 0) != 0;
}

double TIniFile::ReadFloat(const std::string& Section, const std::string& Key, double Default) const
{
    const std::optional<std::string> value = Value(Section, Key);
    if (!value)
        return Default;
    double number = 0.0;
    // The null QChar selects the locale's separator: where that is a comma, "2,5" reads as 2.5 and
    // "2.5" gives Default.
    if (!TryTextToFloat(QString::fromStdString(*value), QChar(), number))
        return Default;
    return number;
}

void TIniFile::WriteString(
    const std::string& Section, const std::string& Key, const std::string& Value)
{
    // Profile() loads the file before the change, so the other keys are still there when it is
    // saved.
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
    // The test of FUnreadable comes first, so Save is not even called then. The throw leaves
    // FModified set, and a later call tries again.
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
