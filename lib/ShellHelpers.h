#pragma once

#include <cstdint>
#include <string>

// Shell and file-system helpers in their Linux forms: special folders, folder shortcuts
// (symbolic links), deleting to the trash or for good, the optional-feature probe and the
// recursive directory delete with counters. None of them throws; each reports by its result.
// Texts and paths are UTF-8. The Windows forms took an owner window for the shell's dialogs;
// nothing here shows a dialog, so there is none.

// Special folder numbers the program asks for.
inline constexpr int CSIDL_PERSONAL = 5; // the user's documents folder
inline constexpr int CSIDL_APPDATA = 26; // the user's application-data (configuration) folder

// Result codes of the shell-style routines: 0 or more succeeded, below 0 failed.
inline constexpr std::int32_t ShellOk = 0;
inline constexpr std::int32_t ShellFailed = static_cast<std::int32_t>(0x80004005u);
inline constexpr std::int32_t ShellFileNotFound = static_cast<std::int32_t>(0x80070002u);
// Result of the legacy file operation when it failed (0 is success).
inline constexpr int LegacyOpFailed = 0x402;

// Operation codes and flags of the two file operation routines.
inline constexpr unsigned FO_MOVE = 1;
inline constexpr unsigned FO_COPY = 2;
inline constexpr unsigned FO_DELETE = 3;
inline constexpr unsigned FOF_NOCONFIRMATION = 0x10;
inline constexpr unsigned FOF_ALLOWUNDO = 0x40; // a delete goes to the trash
inline constexpr unsigned FOF_SIMPLEPROGRESS = 0x100;
inline constexpr unsigned FOF_NOERRORUI = 0x400;
inline constexpr unsigned FOF_NO_CONNECTED_ELEMENTS = 0x2000;

// 5: the XDG documents folder; 26: the XDG configuration folder. Any other number, or a
// folder that does not exist, gives the empty text.
std::string GetShellFolderPath(int Csidl);

/**
 * Reads a folder shortcut, which here is a symbolic link: Target becomes the link's target
 * path; Arguments, WorkDir and Description stay empty and RunAsAdmin false. All outputs are
 * cleared first. Result: ShellOk; ShellFileNotFound when LinkName names nothing that exists
 * (a dangling link included); ShellFailed when it is no symbolic link.
 */
std::int32_t ReadShellLink(const std::string& LinkName, std::string& Target, std::string& Arguments,
    std::string& WorkDir, std::string& Description, bool& RunAsAdmin);

// ReadShellLink without the flag; true when it succeeded.
bool GetLinkTarget(const std::string& LinkName, std::string& Target, std::string& Arguments,
    std::string& WorkDir, std::string& Description);

/**
 * One file operation on Source: FO_DELETE deletes it (to the trash with FOF_ALLOWUNDO, else
 * for good); FO_COPY and FO_MOVE copy or move it into the folder part of Dest under Dest's
 * name part. Folders are handled whole; symbolic links are copied, moved or removed as links.
 * The other flags concern the shell's dialogs and change nothing here.
 * Result: ShellOk, or ShellFailed when anything of it did not succeed.
 */
std::int32_t ShellFileOp(
    const std::string& Source, const std::string& Dest, unsigned Operation, unsigned Flags);

// Deletes the directory Dir with everything in it, to the trash when ToRecycleBin, else for
// good. Result as ShellFileOp.
std::int32_t ShellDeleteDir(const std::string& Dir, bool ToRecycleBin, bool NoErrorUI);

// As ShellFileOp, with the legacy result: 0 on success, LegacyOpFailed otherwise. Title was
// the progress dialog's title and is not shown.
int LegacyFileOp(const std::string& Source, const std::string& Dest, const std::string& Title,
    unsigned Operation, std::uint16_t Flags);

// As ShellDeleteDir, with the legacy result.
int LegacyDeleteDir(
    const std::string& Dir, const std::string& Title, bool ToRecycleBin, bool NoErrorUI);

// This system has no optional-feature catalogue: always false.
bool IsOptionalFeatureEnabled(const std::string& FeatureName);
bool IsSmb1ClientEnabled();

// False for "." and "..", and for a name whose first character is one of Excluded.
bool IsNormalEntry(const std::string& Name, const std::string& Excluded);

/**
 * Deletes the tree below BaseDir/SubPath, depth first, and counts: Dirs for each directory
 * removed, Files for each other entry deleted, Failures for each that could not be. The
 * counters are only ever incremented. A directory is removed after its contents, only when
 * all its files went, and the top one (SubPath empty) only when DeleteTop is set. A symbolic
 * link is removed as an entry of its own: nothing behind it is followed, deleted or changed.
 * A folder below the top on which something is mounted is neither entered nor removed and
 * counts as one failure.
 * Files without write permission are deleted like the others. A missing directory counts
 * nothing. Never stops early.
 */
void DeleteDirTree(const std::string& BaseDir, const std::string& SubPath, bool DeleteTop,
    int& Dirs, int& Files, int& Failures);
