/*
 * Writes long doubles as display text in two stages. The value first becomes a string of decimal
 * digits with an exponent and is rounded in that form; then one of the layouts adds sign,
 * separators, padding zeros and exponent. Currency is left to QLocale, and the engineering and
 * prefix formats to their own routines, so these three bypass the digit stage. Reading a text back
 * is a separate path through TryStandardFloat.
 */
#include "lib/widgets/FloatTexts.h"

#include "lib/NumberTexts.h"

#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace {

// Long doubles carry 18 significant decimal digits and a bit; more would show binary noise.
constexpr int MaxPrecision = 18;

// A finite value as decimal digits: X = 0.D1D2D3... * 10^Exponent. Digits has no leading and
// no trailing zeros; zero has no digits at all.
struct TDecimalDigits
{
    bool Negative = false;
    std::string Digits;
    // Places the decimal point relative to the first digit: 12.5 is "125" with 2, and 0.05 is "5"
    // with -1.
    int Exponent = 0;
};

// Splits a text of std::to_chars ("-12.5", "1.25e+03") into digits and exponent.
TDecimalDigits SplitCharsText(const std::string& Text)
{
    TDecimalDigits result;
    std::size_t pos = 0;
    if (pos < Text.size() && Text[pos] == '-') {
        result.Negative = true;
        ++pos;
    }
    std::string digits;
    // The number of digits collected before the point; -1 until a point is seen, and a text
    // without one counts as ending in it.
    int pointAt = -1;
    for (; pos < Text.size() && Text[pos] != 'e'; ++pos) {
        if (Text[pos] == '.')
            pointAt = static_cast<int>(digits.size());
        else
            digits += Text[pos];
    }
    int exponent = 0;
    if (pos < Text.size())
        exponent = std::stoi(Text.substr(pos + 1));
    if (pointAt < 0)
        pointAt = static_cast<int>(digits.size());
    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos)
        return { result.Negative, std::string(), 0 };
    const std::size_t last = digits.find_last_not_of('0');
    result.Digits = digits.substr(first, last - first + 1);
    // "1.25e+03" gives digits "125", point after 1, no leading zeros, so 1 - 0 + 3 = 4, meaning
    // 0.125 * 10^4. "0.05" gives "005", point after 1, two leading zeros, so 1 - 2 = -1.
    result.Exponent = pointAt - static_cast<int>(first) + exponent;
    return result;
}

std::string CharsText(long double X, std::chars_format Format, int Precision)
{
    // Enough for the scientific form used here, which has 17 decimals and a short exponent. A
    // fixed form of a huge value could need thousands of characters and would not fit.
    char buffer[128];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, X, Format, Precision);
    return std::string(buffer, end.ptr);
}

// Number rounded to its first Keep digits, halves away from zero.
TDecimalDigits RoundDigits(TDecimalDigits Number, int Keep)
{
    const int count = static_cast<int>(Number.Digits.size());
    if (Keep >= count)
        return Number;
    // The first digit lies at least one place below the digit that decides the rounding, so the
    // result is zero: 0.004 with one decimal has Keep -1. Keep 0 is different, as the first digit
    // itself decides: 0.06 with one decimal becomes 0.1.
    if (Keep < 0)
        return { Number.Negative, std::string(), 0 };
    const bool up = Number.Digits[static_cast<std::size_t>(Keep)] >= '5';
    Number.Digits.resize(static_cast<std::size_t>(Keep));
    if (up) {
        int i = Keep - 1;
        for (; i >= 0 && Number.Digits[static_cast<std::size_t>(i)] == '9'; --i)
            Number.Digits[static_cast<std::size_t>(i)] = '0';
        if (i >= 0) {
            ++Number.Digits[static_cast<std::size_t>(i)];
        } else {
            // The carry ran through every kept digit. 9.96 to two digits turns "99" into "00",
            // then "100", and the exponent goes from 1 to 2, which is 10.
            Number.Digits.insert(Number.Digits.begin(), '1');
            ++Number.Exponent;
        }
    }
    // Restores the rule that Digits has no trailing zeros. Nothing is left only when Keep was 0
    // and the number was not rounded up.
    const std::size_t last = Number.Digits.find_last_not_of('0');
    if (last == std::string::npos)
        return { Number.Negative, std::string(), 0 };
    Number.Digits.resize(last + 1);
    return Number;
}

// All the decimal digits a long double carries (18 significant ones). Rounding these as
// decimal text, halves away from zero, gives 0.25 with one decimal as 0.3, as a user who
// typed 0.25 expects, and as the document's own number writer does.
TDecimalDigits AllDigits(long double X)
{
    if (X == 0.0L)
        return { std::signbit(X), std::string(), 0 };
    // In scientific format the precision counts the digits after the first one, hence one less
    // than the 18 wanted.
    return SplitCharsText(CharsText(X, std::chars_format::scientific, MaxPrecision - 1));
}

// X rounded to Precision significant digits.
TDecimalDigits SignificantDigits(long double X, int Precision)
{
    return RoundDigits(AllDigits(X), Precision);
}

// X rounded once: to Precision significant digits or to Decimals decimals, whichever keeps
// fewer digits.
TDecimalDigits FixedDigits(long double X, int Precision, int Decimals)
{
    // Rounding in two steps could go wrong: 0.2449 to three digits is 0.245, and that to two
    // decimals 0.25. Taking the smaller limit, here min(3, 0 + 2), gives 0.24 at once.
    const TDecimalDigits all = AllDigits(X);
    return RoundDigits(all, std::min(Precision, all.Exponent + Decimals));
}

// Places outside the stored digits read as zero. The layouts rely on this on both sides: 1200 is
// stored as "12", and for 0.05 the first decimal has index -1.
QChar DigitAt(const TDecimalDigits& Number, int Index)
{
    if (Index < 0 || Index >= static_cast<int>(Number.Digits.size()))
        return QLatin1Char('0');
    return QLatin1Char(Number.Digits[static_cast<std::size_t>(Index)]);
}

// A value that was rounded to zero loses its minus: -0.001 with two decimals is written as 0.00,
// with the locale's separator.
QString SignText(const TDecimalDigits& Number)
{
    return Number.Negative && !Number.Digits.empty() ? QStringLiteral("-") : QString();
}

QString ExponentText(int Exponent, bool AlwaysSign, int MinDigits)
{
    QString text = QString::number(std::abs(Exponent));
    if (text.size() < MinDigits)
        text = QString(MinDigits - text.size(), QLatin1Char('0')) + text;
    if (Exponent < 0)
        return QStringLiteral("-") + text;
    return AlwaysSign ? QStringLiteral("+") + text : text;
}

// d[,ddd]E[-]x with the digits as they are (no padding): the scientific form of ffGeneral.
QString GeneralScientific(const TDecimalDigits& Number, int ExponentDigits)
{
    QString text = SignText(Number) + DigitAt(Number, 0);
    if (Number.Digits.size() > 1)
        text += LocaleDecimalSeparator() + QString::fromLatin1(Number.Digits.substr(1));
    // The stored form has its point before the first digit, the written one after it, hence the
    // exponent less one.
    return text + QLatin1Char('E') + ExponentText(Number.Exponent - 1, false, ExponentDigits);
}

QString FormatGeneral(long double X, int Precision, int ExponentDigits)
{
    const TDecimalDigits number = SignificantDigits(X, Precision);
    if (number.Digits.empty())
        return QStringLiteral("0");
    // Tested after rounding. 0.00001 has exponent -4 and is still written out; 0.000001 has -5 and
    // becomes 1E-6.
    if (number.Exponent > Precision || number.Exponent < -4)
        return GeneralScientific(number, ExponentDigits);
    const int count = static_cast<int>(number.Digits.size());
    QString text = SignText(number);
    if (number.Exponent <= 0) {
        text += QLatin1Char('0') + QString(LocaleDecimalSeparator())
            + QString(-number.Exponent, QLatin1Char('0')) + QString::fromStdString(number.Digits);
        return text;
    }
    for (int i = 0; i < number.Exponent; ++i)
        text += DigitAt(number, i);
    if (count > number.Exponent) {
        text += LocaleDecimalSeparator();
        for (int i = number.Exponent; i < count; ++i)
            text += DigitAt(number, i);
    }
    return text;
}

QString FormatExponent(long double X, int Precision, int ExponentDigits)
{
    const TDecimalDigits number = SignificantDigits(X, Precision);
    QString text = SignText(number) + DigitAt(number, 0);
    if (Precision > 1) {
        text += LocaleDecimalSeparator();
        for (int i = 1; i < Precision; ++i)
            text += DigitAt(number, i);
    }
    // Zero is stored with exponent 0, and the usual subtraction would write it as E-1.
    const int exponent = number.Digits.empty() ? 0 : number.Exponent - 1;
    return text + QLatin1Char('E') + ExponentText(exponent, true, ExponentDigits);
}

// Fixed notation with exactly Decimals decimals; Group, when not null, between groups of three
// integer digits.
QString FormatFixed(long double X, int Precision, int Decimals, QChar Group)
{
    const TDecimalDigits number = FixedDigits(X, Precision, Decimals);
    // Rounding can itself add an integer digit: 999.9 with precision 3 and no decimals becomes
    // 1000, exponent 4, and is written as 1E3.
    if (number.Exponent > Precision)
        return GeneralScientific(SignificantDigits(X, Precision), 0);
    QString integer;
    for (int i = 0; i < number.Exponent; ++i) {
        // Counts the integer digits still to come: with seven of them, separators go before index
        // 1 and 4, as in 1.234.567.
        if (!Group.isNull() && i > 0 && (number.Exponent - i) % 3 == 0)
            integer += Group;
        integer += DigitAt(number, i);
    }
    if (integer.isEmpty())
        integer = QStringLiteral("0");
    QString text = SignText(number) + integer;
    if (Decimals > 0) {
        text += LocaleDecimalSeparator();
        for (int i = 0; i < Decimals; ++i)
            text += DigitAt(number, number.Exponent + i);
    }
    return text;
}

QString NonFiniteText(long double X)
{
    // Must come before the sign test: comparisons with NaN are false, so it would be written as
    // INF.
    if (std::isnan(X))
        return QStringLiteral("NAN");
    return X < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

} // namespace

QString FormatFloat(long double X, TNumFloatFormat Format, int Digits, int Decimal)
{
    // These two formats receive Digits unclamped and are handled before the test for infinity and
    // NaN.
    if (Format == ffNormalized)
        return FormatNormalized(Digits, LocaleDecimalSeparator(), static_cast<double>(X));
    if (Format == ffPrefix)
        return FormatPrefixed(
            Digits, QStringLiteral(" "), LocaleDecimalSeparator(), static_cast<double>(X));
    if (!std::isfinite(X))
        return NonFiniteText(X);
    const int precision = std::clamp(Digits, 1, MaxPrecision);
    const int decimals = std::clamp(Decimal, 0, MaxPrecision);
    // Decimal has two meanings: decimals for the fixed formats, least exponent digits for the
    // general and exponent formats, so it is clamped separately for each.
    const int exponentDigits = std::clamp(Decimal, 0, 4);
    switch (Format) {
    case ffGeneral:
        return FormatGeneral(X, precision, exponentDigits);
    case ffExponent:
        return FormatExponent(X, precision, exponentDigits);
    case ffNumber: {
        const QString group = QLocale::system().groupSeparator();
        return FormatFixed(X, precision, decimals, group.isEmpty() ? QChar() : group.front());
    }
    case ffCurrency:
        // Passes through double, and the precision in Digits has no effect here.
        return QLocale::system().toCurrencyString(static_cast<double>(X), QString(), decimals);
    default:
        return FormatFixed(X, precision, decimals, QChar());
    }
}

bool TryTextToFloat(const QString& Text, long double& Value)
{
    return TryStandardFloat(Text.trimmed(), QChar(), Value);
}
