/*
 * Copies the text byte by byte, with one "?" for each control character, so the result never
 * outgrows the reserved size.
 */
#include "cli/TerminalText.h"

std::string WithoutControls(const std::string& Text)
{
    std::string shown;
    shown.reserve(Text.size());
    for (std::size_t i = 0; i < Text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(Text[i]);
        if (byte < 32 || byte == 127) {
            shown.push_back('?');
        } else if (byte == 0xC2 && i + 1 < Text.size()
            && static_cast<unsigned char>(Text[i + 1]) >= 0x80
            && static_cast<unsigned char>(Text[i + 1]) <= 0x9F) {
            shown.push_back('?');
            // Steps over the second byte, so that the pair gives a single "?".
            ++i;
        } else {
            shown.push_back(Text[i]);
        }
    }
    return shown;
}
