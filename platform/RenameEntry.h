#pragma once

#include <string>

// Renames the file or folder From to To (both full paths in one folder or not) without ever
// replacing an existing entry of the name To. False when it could not be done; Reason then
// holds the system's reason in German.
bool RenameEntry(const std::string& From, const std::string& To, std::string& Reason);
