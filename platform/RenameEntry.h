#pragma once

#include <string>

// Renames the file or folder From to To (both full paths in one folder or not) without ever
// replacing an existing entry of the name To. Reports failure as the platform layer does:
// false when it could not be done, with the system's error number in ErrorNumber (EEXIST for
// a name that is taken).
bool RenameEntry(const std::string& From, const std::string& To, int& ErrorNumber);

// Why a rename failed with ErrorNumber, in German: renaming within a folder fails with EINVAL
// only for a name the file system refuses; the rest as ReasonText words it.
std::string RenameReasonText(int ErrorNumber);
