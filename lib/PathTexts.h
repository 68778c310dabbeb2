#pragma once

#include <string>

// Path texts without touching the file system. Native paths are POSIX ones ("/" separates,
// a name beginning with "/" is absolute); the Windows style keeps the rules of the program's
// Windows origin (backslash, drive colon, "\\server") and is what settings written there use.
enum class TPathStyle {
    Native,
    Windows,
};

// The empty text stays empty; otherwise a trailing delimiter is added if there is none.
std::string AddPathDelimiter(const std::string& Path, TPathStyle Style = TPathStyle::Native);

// The path without its last extension; a dot inside a directory name is not one.
std::string RemoveExtension(const std::string& Path, TPathStyle Style = TPathStyle::Native);

/**
 * Joins a directory and a file name, adding the default extension to a name without a dot.
 * An absolute name, or any name when Dir is empty, comes back unchanged.
 *
 *     JoinPath("/eps", "a.eps", "")            // "/eps/a.eps"
 *     JoinPath("C:\\eps", "a", "ini", TPathStyle::Windows) // "C:\\eps\\a.ini"
 */
std::string JoinPath(const std::string& Dir, const std::string& Name, const std::string& Ext,
    TPathStyle Style = TPathStyle::Native);

// Shortens a path for display to at most Max characters by putting "..." in place of
// directories in its middle; the last part always stays. Counts characters, not bytes.
std::string ShortenPath(const std::string& Path, int Max, TPathStyle Style = TPathStyle::Native);
