#pragma once

#include "lib/Errors.h"
#include "platform/IniProfile.h"

#include <optional>

#include <string>
#include <vector>

// A settings file could not be written; the message names the file.
class EIniWriteError : public EMosaikorError
{
public:
    using EMosaikorError::EMosaikorError;
};

// The message of a failed write: "In <path> kann nicht geschrieben werden".
std::string IniWriteErrorMessage(const std::string& FileName);

// Longest value a read gives back, in UTF-16 characters; longer values are cut.
inline constexpr int MaxIniValueLength = 2047;

/**
 * The settings-file object: reads and writes keys of one INI file. Constructing it touches no
 * file; the file is read at the first access. Writes collect in memory and reach the disk
 * only through UpdateFile(), all at once: a failed update leaves the old file as it was.
 * A missing or unreadable file reads as empty, so every read gives its default.
 *
 *     TIniFile ini(path);
 *     const int printer = ini.ReadInteger("Config", "Printer", 3);
 *     ini.WriteInteger("Config", "Printer", printer);
 *     ini.UpdateFile();  // throws EIniWriteError
 *
 * The destructor writes nothing: changes not given to UpdateFile() are dropped.
 */
class TIniFile
{
public:
    explicit TIniFile(std::string FileName);

    const std::string& FileName() const { return FFileName; }

    // True when the file has that section with at least one key.
    bool SectionExists(const std::string& Section) const;

    // The value, cut to MaxIniValueLength characters; Default when the key is missing.
    std::string ReadString(
        const std::string& Section, const std::string& Key, const std::string& Default) const;
    // A decimal number, or a hexadecimal one after "0x" or "$", in 32 bits; Default when the
    // key is missing or its value is no such number.
    int ReadInteger(const std::string& Section, const std::string& Key, int Default) const;
    // ReadInteger with Default as 0 or 1; any value but 0 is true.
    bool ReadBool(const std::string& Section, const std::string& Key, bool Default) const;
    // A number with the locale's decimal separator; Default when missing or not a number.
    double ReadFloat(const std::string& Section, const std::string& Key, double Default) const;

    // The keys read so far whose value held a NUL byte, as "Section/Key" in the order they were
    // read; every read takes such a value for a missing one and gives its default. A value
    // cut at its NUL by one reader and taken whole by another is two values: a file name
    // "sheet.ps\0.pdf" would be opened as sheet.ps but written as PDF.
    const std::vector<std::string>& BadValues() const { return FBadValues; }

    // Why the file, which exists, could not be read ("Das ist keine gewöhnliche Datei."); empty
    // when it was read or is missing. Reads the file if that has not happened yet.
    std::string ReadFailure() const;

    void WriteString(const std::string& Section, const std::string& Key, const std::string& Value);
    void WriteInteger(const std::string& Section, const std::string& Key, int Value);
    void WriteBool(const std::string& Section, const std::string& Key, bool Value);
    void EraseSection(const std::string& Section);

    // Writes the collected changes to the file, atomically. Does nothing when there are none.
    // Throws EIniWriteError with IniWriteErrorMessage(FileName()) when the file can't be
    // written, and also when it exists but could not be read: writing it back then would
    // lose every line of it the program does not know. The changes stay collected.
    void UpdateFile();

private:
    TIniProfile& Profile() const;
    // The value of Key, nothing when it is missing or holds a NUL byte (noted in BadValues).
    std::optional<std::string> Value(const std::string& Section, const std::string& Key) const;

    std::string FFileName;
    mutable TIniProfile FProfile;
    mutable bool FLoaded = false;
    mutable bool FUnreadable = false;
    bool FModified = false;
    mutable std::vector<std::string> FBadValues;
};

// Single-key writers straight to the file, each one read-change-write of its own. They throw
// nothing and report success by their result.
bool WriteIniString(const std::string& FileName, const std::string& Section, const std::string& Key,
    const std::string& Value);
bool WriteIniInteger(
    const std::string& FileName, const std::string& Section, const std::string& Key, int Value);
bool WriteIniBool(
    const std::string& FileName, const std::string& Section, const std::string& Key, bool Value);
bool EraseIniSection(const std::string& FileName, const std::string& Section);
// Nothing is cached between calls here, so there is never anything to flush: always true.
bool FlushIniFile(const std::string& FileName);
