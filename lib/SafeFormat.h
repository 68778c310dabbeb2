#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

// One argument of SafeFormat: a text or an integer, its kind known at run time.
class TFormatArg
{
public:
    enum class TKind {
        Text,
        Signed,
        Unsigned,
    };

    TFormatArg(const std::string& Text)
        : FKind(TKind::Text)
        , FText(Text)
    {
    }
    TFormatArg(const char* Text)
        : FKind(TKind::Text)
        , FText(Text == nullptr ? "" : Text)
    {
    }
    TFormatArg(int Value)
        : FKind(TKind::Signed)
        , FSigned(Value)
    {
    }
    TFormatArg(long Value)
        : FKind(TKind::Signed)
        , FSigned(Value)
    {
    }
    TFormatArg(long long Value)
        : FKind(TKind::Signed)
        , FSigned(Value)
    {
    }
    TFormatArg(unsigned Value)
        : FKind(TKind::Unsigned)
        , FUnsigned(Value)
    {
    }
    TFormatArg(unsigned long Value)
        : FKind(TKind::Unsigned)
        , FUnsigned(Value)
    {
    }
    TFormatArg(unsigned long long Value)
        : FKind(TKind::Unsigned)
        , FUnsigned(Value)
    {
    }

    TKind Kind() const { return FKind; }
    const std::string& Text() const { return FText; }
    std::int64_t Signed() const { return FSigned; }
    std::uint64_t Unsigned() const { return FUnsigned; }

private:
    TKind FKind;
    std::string FText;
    std::int64_t FSigned = 0;
    std::uint64_t FUnsigned = 0;
};

/**
 * Formats a message and never fails. Directives: %s a text, %d a signed and %u an unsigned
 * integer (either kind of integer is taken by both), %% a percent sign; each may carry an
 * argument index ("%1:s"), "-" for left alignment, a width and a precision ("%-8.3s", "%5d",
 * "%.3u" for at least three digits; "*" takes them from the arguments). A directive that does
 * not match its argument, too few arguments or an unknown directive give
 * "Format-Fehler: " followed by Format itself. Texts are UTF-8; widths count characters.
 *
 *     SafeFormat("%u Verzeichnisse", { 3u })     // "3 Verzeichnisse"
 *     SafeFormat("%u Verzeichnisse", { "drei" }) // "Format-Fehler: %u Verzeichnisse"
 */
std::string SafeFormat(const std::string& Format, std::initializer_list<TFormatArg> Args);
