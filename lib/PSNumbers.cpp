#include "lib/PSNumbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

std::string FormatFixed(double Value, int Precision, int Digits, char DecimalSeparator)
{
    Digits = std::max(Digits, 0);
    Precision = std::max(Precision, 1);
    if (!std::isfinite(Value))
        Value = 0.0;

    // Round on the shortest decimal form of the value, the digits a person would write for
    // it, so that 0.25 and 0.45 round up as written and not as their binary neighbours.
    char buffer[64];
    const auto result = std::to_chars(
        buffer, buffer + sizeof buffer, std::fabs(Value), std::chars_format::scientific);
    const std::string text(buffer, result.ptr);
    const std::size_t ePos = text.find('e');
    std::string digits;
    for (std::size_t i = 0; i < ePos; ++i) {
        if (text[i] != '.')
            digits += text[i];
    }
    int exponent = std::atoi(text.c_str() + ePos + 1); // the first digit stands for 10^exponent

    // Decimals kept: the fewer of Digits and what Precision significant digits leave.
    const int decimals = std::min(Digits, Precision - 1 - exponent);
    // digits[0 .. kept) stay; the digit after them decides the rounding.
    int kept = exponent + decimals + 1;
    if (kept < 0) {
        digits = "0";
        kept = 1;
        exponent = -decimals;
    } else if (kept == 0) {
        digits.insert(0, "0");
        ++exponent;
        kept = 1;
    }
    const bool roundUp = static_cast<std::size_t>(kept) < digits.size()
        && digits[static_cast<std::size_t>(kept)] >= '5';
    digits.resize(static_cast<std::size_t>(kept), '0');
    if (roundUp) {
        int i = kept - 1;
        while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9') {
            digits[static_cast<std::size_t>(i)] = '0';
            --i;
        }
        if (i < 0)
            digits.insert(0, "1");
        else
            ++digits[static_cast<std::size_t>(i)];
    }
    // digits now is a whole number N with value N * 10^-decimals.
    int scale = decimals;
    if (scale < 0) {
        digits.append(static_cast<std::size_t>(-scale), '0');
        scale = 0;
    }
    if (const int missing = scale - static_cast<int>(digits.size()) + 1; missing > 0)
        digits.insert(0, static_cast<std::size_t>(missing), '0');
    std::string integerPart = digits.substr(0, digits.size() - static_cast<std::size_t>(scale));
    std::string fraction = digits.substr(digits.size() - static_cast<std::size_t>(scale));
    fraction.append(static_cast<std::size_t>(Digits - scale), '0');
    const std::size_t nonZero = integerPart.find_first_not_of('0');
    integerPart = nonZero == std::string::npos ? "0" : integerPart.substr(nonZero);

    const bool isZero = integerPart == "0" && fraction.find_first_not_of('0') == std::string::npos;
    std::string out = (Value < 0 && !isZero) ? "-" : "";
    out += integerPart;
    if (Digits > 0) {
        out += DecimalSeparator;
        out += fraction;
    }
    return out;
}

std::string FormatInteger(long long Value) { return std::to_string(Value); }
