#pragma once

#include <string>

// The user's folders as the desktop names them (XDG base and user directories). Each returns
// the folder's path without a trailing "/", or the empty text when the desktop names none or
// the folder does not exist.

// The documents folder (XDG_DOCUMENTS_DIR of user-dirs.dirs, normally ~/Documents).
std::string UserDocumentsFolder();

// The configuration folder (XDG_CONFIG_HOME, normally ~/.config).
std::string UserConfigFolder();
