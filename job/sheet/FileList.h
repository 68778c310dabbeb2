#pragma once

// The job's file list: the items of the file box and the names each of them matches.

#include "job/settings/JobSettings.h"
#include "lib/PathTexts.h"

#include <string>

// The first item of Text up to Separator; Text loses the item and its separator.
std::string CutFirstItem(std::string& Text, char Separator);

// The directory in which ExpandPattern searches Item: that of JoinPath(Directory, Item), so an
// item with a directory of its own is searched there; "" (the current one) when the joined path
// has no directory. A caller that wants the found names' full paths joins them to this.
std::string ItemDirectory(
    const std::string& Directory, const std::string& Item, TPathStyle Style = TPathStyle::Native);

// The names of the regular files (links to them count) that Item matches in Directory, with
// "*" and "?" and without regard to letter case ("*.eps" lists BILD.EPS), without their
// directory; a name without wildcards is looked up exactly as it stands. Hidden names (a
// leading ".") are left out. The order is fixed: ordinal order of the upper-cased names.
// No match, or no such directory: empty.
FileListTyp ExpandPattern(
    const std::string& Directory, const std::string& Item, TPathStyle Style = TPathStyle::Native);
