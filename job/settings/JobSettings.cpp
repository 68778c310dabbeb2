/*
 * Maps a caption font's type and style numbers to a PostScript font name through a fixed table,
 * and supplies the default printer devices.
 */
#include "job/settings/JobSettings.h"

#include <algorithm>

const std::array<TFontType, 4> PSFontTable { {
    { "Times New Roman", { "Times-Roman", "Times-Italic", "Times-Bold", "Times-BoldItalic" } },
    { "Arial", { "Helvetica", "Helvetica-Oblique", "Helvetica-Bold", "Helvetica-BoldOblique" } },
    { "Courier New", { "Courier", "Courier-Oblique", "Courier-Bold", "Courier-BoldOblique" } },
    { "Symbol", { "Symbol", "Symbol", "Symbol", "Symbol" } },
} };

const char* PSFontName(const TPSFont& Font)
{
    // Both indices are unsigned, so capping the top is enough: type 7 picks row 3, Symbol.
    const std::size_t row = std::min<std::size_t>(Font.PSFontTyp, PSFontTable.size() - 1);
    const std::size_t column = std::min<std::size_t>(Font.PSStyle, 3);
    return PSFontTable[row].PSName[column];
}

TPortDevices DefaultPortDevices() { return { "/dev/lp0", "/dev/lp1", "/dev/lp2", "/dev/lp3" }; }
