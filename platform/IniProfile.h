#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/**
 * A settings file in the INI layout, held in memory, with the rules of the Windows profile
 * functions: section and key names match without regard to case, values are read trimmed of
 * surrounding blanks with one pair of enclosing double quotes removed, and the first of two
 * equal sections or keys is the one that counts. Everything the program does not know,
 * comments and the order of the lines stay as they were when the file is written back; a key
 * written again keeps its line.
 *
 *     TIniProfile ini;
 *     ini.Load("settings.ini");              // a missing file is an empty profile
 *     ini.SetValue("Config", "Printer", "3");
 *     if (!ini.Save("settings.ini"))         // all or nothing: the old file stays on failure
 *         report(ini.ErrorString());
 *
 * Texts are UTF-8. Nothing throws. Reports failure as the platform layer does: by its result,
 * with the reason in ErrorString().
 */
class TIniProfile
{
public:
    // Replaces the contents by those of Path. A missing file gives an empty profile and true;
    // a file that exists but cannot be read gives an empty profile and false, with the reason
    // in ErrorString(). Only a regular file of at most MaxFileSize bytes is read: a pipe, a
    // device or a folder is not even waited for, so a FIFO cannot hang the reader and
    // /dev/zero cannot fill the memory.
    bool Load(const std::string& Path);

    static constexpr std::int64_t MaxFileSize = 16 * 1024 * 1024;

    // The value of Key in Section, trimmed and unquoted; nothing when the key is missing.
    std::optional<std::string> Value(const std::string& Section, const std::string& Key) const;

    // True when Section is present with at least one key.
    bool HasKeys(const std::string& Section) const;

    // The key names of Section in file order, as they are spelled in the file.
    std::vector<std::string> Keys(const std::string& Section) const;

    // Sets Key in Section, adding the key after the section's last key, or the section at the
    // end of the file. A value that would not read back as written (surrounding blanks, an
    // enclosing pair of quotes) is written in quotes; line breaks in it become spaces, so a value
    // can never add lines of its own to the file.
    void SetValue(const std::string& Section, const std::string& Key, const std::string& Value);

    // Removes every section of that name: its header and its lines up to its last key. The
    // blank lines and comments after its last key stay, as they stand before what follows.
    void EraseSection(const std::string& Section);

    // Writes the profile to Path through a temporary file in the same folder and a rename, so
    // a crash or a full disk leaves either the old file or the new one. False on failure, with
    // the reason in ErrorString(); the file at Path is then unchanged.
    bool Save(const std::string& Path);

    std::string ErrorString() const { return FErrorString; }

    // The whole file as it would be written.
    std::string Text() const;

private:
    enum class TLineKind {
        Other, // comment, blank line, anything that is no section header or key
        Section,
        Key,
    };
    struct TLine
    {
        TLineKind Kind = TLineKind::Other;
        std::string Raw; // the line as read, without its line end
        std::string Name; // section or key name, trimmed
        std::string Value; // the key's value, trimmed and unquoted
    };

    static TLine ParseLine(const std::string& Raw);
    // Index of the first section header named Section, or the line count.
    std::size_t FindSection(const std::string& Section) const;
    // One past the last line that belongs to the section whose header is at Header.
    std::size_t SectionEnd(std::size_t Header) const;

    std::vector<TLine> FLines;
    std::string FLineEnd = "\n";
    std::string FErrorString;
};
