/*
 * Expands a format in one pass from left to right: Run copies plain characters and hands each
 * directive to Directive, which parses it, converts one argument and appends the padded result.
 * The cursor FNext is shared by directives and "*" fields, so the order in which they take
 * arguments matters. The first mismatch ends the pass, the partial output is dropped, and
 * SafeFormat returns its error text instead.
 */
#include "lib/SafeFormat.h"

#include <cctype>
#include <optional>
#include <vector>

namespace {

// Characters of a UTF-8 text: bytes that do not continue a sequence.
std::size_t CharacterCount(const std::string& Text)
{
    // Continuation bytes have the form 10xxxxxx, so masking with 0xC0 and comparing with 0x80
    // picks them out.
    std::size_t count = 0;
    for (const char c : Text) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++count;
    }
    return count;
}

// The first Count characters of a UTF-8 text.
std::string FirstCharacters(const std::string& Text, std::size_t Count)
{
    std::size_t seen = 0;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        if ((static_cast<unsigned char>(Text[i]) & 0xC0) != 0x80) {
            // Cuts only where a further character starts, so the last one kept has all its bytes:
            // two characters of "äöü" are four bytes.
            if (seen == Count)
                return Text.substr(0, i);
            ++seen;
        }
    }
    return Text;
}

class TFormatter
{
public:
    TFormatter(const std::string& Format, std::initializer_list<TFormatArg> Args)
        : FFormat(Format)
        , FArgs(Args)
    {
    }

    // The formatted text, or nothing when the format and the arguments do not fit.
    std::optional<std::string> Run()
    {
        std::string out;
        std::size_t i = 0;
        while (i < FFormat.size()) {
            const char c = FFormat[i++];
            if (c != '%') {
                out += c;
                continue;
            }
            // Only a directly following "%" is an escape; a "%" that ends the format reaches
            // Directive and fails there.
            if (i < FFormat.size() && FFormat[i] == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (!Directive(i, out))
                return std::nullopt;
        }
        return out;
    }

private:
    const TFormatArg* NextArg()
    {
        // The cursor stays put once the arguments are used up, and the null result makes the whole
        // format fail.
        if (FNext >= FArgs.size())
            return nullptr;
        return &FArgs[FNext++];
    }

    // A number written in the format, or "*" taking a non-negative integer argument.
    bool Number(std::size_t& I, std::optional<std::size_t>& Value)
    {
        // False means a bad field. True with Value still empty means that no number was written,
        // which lets the caller tell a missing width from a width of 0.
        if (I < FFormat.size() && FFormat[I] == '*') {
            ++I;
            const TFormatArg* arg = NextArg();
            if (arg == nullptr || arg->Kind() == TFormatArg::TKind::Text)
                return false;
            if (arg->Kind() == TFormatArg::TKind::Signed && arg->Signed() < 0)
                return false;
            const std::uint64_t v = arg->Kind() == TFormatArg::TKind::Signed
                ? static_cast<std::uint64_t>(arg->Signed())
                : arg->Unsigned();
            if (v > 100000)
                return false; // no message is that wide
            Value = static_cast<std::size_t>(v);
            return true;
        }
        std::size_t v = 0;
        bool any = false;
        while (I < FFormat.size() && std::isdigit(static_cast<unsigned char>(FFormat[I]))) {
            v = v * 10 + static_cast<std::size_t>(FFormat[I++] - '0');
            // Checked after each digit, so a long run of digits can neither overflow v nor request
            // huge padding.
            if (v > 100000)
                return false;
            any = true;
        }
        if (any)
            Value = v;
        return true;
    }

    bool Directive(std::size_t& I, std::string& Out)
    {
        // An argument index "N:" before anything else.
        std::size_t j = I;
        std::size_t index = 0;
        bool digits = false;
        while (j < FFormat.size() && std::isdigit(static_cast<unsigned char>(FFormat[j]))) {
            // Stops growing once it is past the argument count, which prevents overflow and still
            // leaves the index out of range.
            if (index <= FArgs.size())
                index = index * 10 + static_cast<std::size_t>(FFormat[j] - '0');
            ++j;
            digits = true;
        }
        if (digits && j < FFormat.size() && FFormat[j] == ':') {
            if (index >= FArgs.size())
                return false;
            // Later directives continue from here: "%1:s %s" takes arguments 1 and 2, counted from
            // 0.
            FNext = index;
            I = j + 1;
        }
        bool left = false;
        if (I < FFormat.size() && FFormat[I] == '-') {
            left = true;
            ++I;
        }
        std::optional<std::size_t> width;
        // Width, precision and value take their arguments in this order, so "%*d" with { 5, 42 }
        // pads 42 to five characters.
        if (!Number(I, width))
            return false;
        std::optional<std::size_t> precision;
        if (I < FFormat.size() && FFormat[I] == '.') {
            ++I;
            if (!Number(I, precision))
                return false;
            // A lone "." means precision 0: "%.s" gives an empty text, while "%.d" still writes
            // all digits.
            if (!precision)
                precision = 0;
        }
        if (I >= FFormat.size())
            return false;
        // Upper-case type letters work too. The cast to unsigned char is needed because tolower is
        // undefined for negative values other than EOF.
        const char type = static_cast<char>(std::tolower(static_cast<unsigned char>(FFormat[I++])));
        const TFormatArg* arg = NextArg();
        if (arg == nullptr)
            return false;

        std::string text;
        switch (type) {
        case 's':
            if (arg->Kind() != TFormatArg::TKind::Text)
                return false;
            text = precision ? FirstCharacters(arg->Text(), *precision) : arg->Text();
            break;
        case 'd':
        case 'u': {
            if (arg->Kind() == TFormatArg::TKind::Text)
                return false;
            bool negative = false;
            std::uint64_t magnitude = 0;
            if (arg->Kind() == TFormatArg::TKind::Unsigned) {
                magnitude = arg->Unsigned();
            } else if (type == 'd' || arg->Signed() >= 0) {
                negative = arg->Signed() < 0;
                // Negating in unsigned arithmetic also works for the smallest 64-bit number, whose
                // positive counterpart does not fit the signed type.
                magnitude = negative ? 0 - static_cast<std::uint64_t>(arg->Signed())
                                     : static_cast<std::uint64_t>(arg->Signed());
            } else if (arg->Signed() >= INT32_MIN) {
                // A negative 32-bit number shown unsigned, as its 32-bit pattern.
                magnitude = static_cast<std::uint32_t>(arg->Signed());
            } else {
                // Below the 32-bit range the 64-bit pattern is shown: -2147483649 becomes
                // 18446744071562067967, whereas -1 above becomes 4294967295.
                magnitude = static_cast<std::uint64_t>(arg->Signed());
            }
            text = std::to_string(magnitude);
            // Zeros go in before the sign, so precision counts digits only: "%.3d" of -5 gives
            // "-005".
            if (precision && text.size() < *precision)
                text.insert(0, *precision - text.size(), '0');
            if (negative)
                text.insert(0, 1, '-');
            break;
        }
        default:
            return false;
        }
        const std::size_t length = CharacterCount(text);
        // The width is a minimum and never cuts. "%-8.3s" of "abcdef" gives "abc" and five blanks.
        if (width && length < *width) {
            const std::string pad(*width - length, ' ');
            text = left ? text + pad : pad + text;
        }
        Out += text;
        return true;
    }

    // A reference, so the format must outlive the formatter; SafeFormat uses it only within its
    // own call.
    const std::string& FFormat;
    std::vector<TFormatArg> FArgs;
    std::size_t FNext = 0;
};

} // namespace

std::string SafeFormat(const std::string& Format, std::initializer_list<TFormatArg> Args)
{
    TFormatter formatter(Format, Args);
    if (const std::optional<std::string> text = formatter.Run())
        return *text;
    return "Format-Fehler: " + Format;
}
