#include "lib/PSStrings.h"

#include <QList>
#include <QString>

#include <array>
#include <cstdint>

namespace {

// Windows-1252 in 0x80..0x9F; 0 where the code page has no character.
constexpr std::array<char16_t, 32> Cp1252High { 0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020,
    0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D,
    0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178 };

char ToCp1252(char32_t Code)
{
    if (Code < 0x80 || (Code >= 0xA0 && Code <= 0xFF))
        return static_cast<char>(static_cast<unsigned char>(Code));
    for (std::size_t i = 0; i < Cp1252High.size(); ++i) {
        if (Cp1252High[i] != 0 && Cp1252High[i] == Code)
            return static_cast<char>(0x80 + i);
    }
    return '?';
}

// The name in Windows-1252; a character the code page lacks, and a byte that is not part of
// valid UTF-8, becomes "?".
std::string ToCp1252(const std::string& Utf8)
{
    std::string bytes;
    const QList<uint> codes =
        QString::fromUtf8(Utf8.data(), static_cast<qsizetype>(Utf8.size())).toUcs4();
    for (const uint code : codes)
        bytes.push_back(code == 0xFFFD ? '?' : ToCp1252(static_cast<char32_t>(code)));
    return bytes;
}

} // namespace

std::string PostScriptStringBody(const std::string& Text)
{
    std::string body;
    for (const char c : ToCp1252(Text)) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '(' || c == ')' || c == '\\') {
            body.push_back('\\');
            body.push_back(c);
        } else if (byte < 32 || byte == 127) {
            body.push_back('\\');
            body.push_back(static_cast<char>('0' + (byte >> 6)));
            body.push_back(static_cast<char>('0' + ((byte >> 3) & 7)));
            body.push_back(static_cast<char>('0' + (byte & 7)));
        } else {
            body.push_back(c);
        }
    }
    return body;
}
