#include "lib/NumberTexts.h"

#include <QLocale>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace {

// Magnitudes from which each class from 2 on begins; one below "k" means 999 already counts
// as 0,999 k, so that a mantissa never shows four digits before its separator.
constexpr std::array<double, 9> ClassThresholds { 9.99e-14, 9.99e-11, 9.99e-8, 9.99e-5, 0.0999,
    999.0, 999000.0, 9.99e8, 9.99e11 };

QChar EffectiveSeparator(QChar Sep) { return Sep.isNull() ? LocaleDecimalSeparator() : Sep; }

// The factors of the classes 0 to 10. The arithmetic is done in doubles: the rounding of the
// documented examples (12.345 with four digits is 12,34, a tie after the multiplication) is
// that of 64-bit reals, and longer reals would round such values the other way.
constexpr std::array<double, 11> ClassFactors { 1.0, 1e15, 1e12, 1e9, 1e6, 1e3, 1.0, 1e-3, 1e-6,
    1e-9, 1e-12 };

// 10^Exponent, exact for non-negative exponents up to 22.
double PowerOfTen(int Exponent)
{
    double result = 1.0;
    for (int i = 0; i < (Exponent < 0 ? -Exponent : Exponent); ++i)
        result *= 10.0;
    return Exponent < 0 ? 1.0 / result : result;
}

// Trims the characters U+0000 to U+0020 from both ends, as the number readers do.
QString TrimControls(const QString& Text)
{
    qsizetype begin = 0;
    qsizetype end = Text.size();
    while (begin < end && Text[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && Text[end - 1].unicode() <= 0x20)
        --end;
    return Text.mid(begin, end - begin);
}

bool IsDigit(QChar C) { return C >= u'0' && C <= u'9'; }

// Sep between groups of three counted from the left end (fraction digits).
QString GroupFromLeft(const QString& Digits, QChar Sep)
{
    QString out;
    for (qsizetype i = 0; i < Digits.size(); ++i) {
        if (i > 0 && i % 3 == 0)
            out += Sep;
        out += Digits[i];
    }
    return out;
}

// Sep between groups of three counted from the right end (integer digits).
QString GroupFromRight(const QString& Digits, QChar Sep)
{
    QString out;
    const qsizetype n = Digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += Sep;
        out += Digits[i];
    }
    return out;
}

// A whole number written out in decimal digits, for mantissas up to 10^15 and beyond.
QString WholeNumberText(double Value)
{
    // Adding zero turns a negative zero into zero, so -0.4 rounds to "0" and not to "-0".
    return QString::number(Value + 0.0, 'f', 0);
}

// The number of the standard text-to-real form as the ASCII text std::from_chars reads
// ("-12.5e3"); false when Text is not of that form.
bool StandardNumberChars(const QString& Text, QChar Sep, std::string& Plain)
{
    qsizetype i = 0;
    const qsizetype n = Text.size();
    if (i < n && (Text[i] == u'+' || Text[i] == u'-')) {
        if (Text[i] == u'-')
            Plain += '-';
        ++i;
    }
    int digits = 0;
    for (; i < n && IsDigit(Text[i]); ++i, ++digits)
        Plain += static_cast<char>(Text[i].unicode());
    if (i < n && Text[i] == Sep) {
        Plain += '.';
        for (++i; i < n && IsDigit(Text[i]); ++i, ++digits)
            Plain += static_cast<char>(Text[i].unicode());
    }
    if (digits == 0)
        return false;
    if (i < n && (Text[i] == u'E' || Text[i] == u'e')) {
        Plain += 'e';
        ++i;
        if (i < n && (Text[i] == u'+' || Text[i] == u'-'))
            Plain += static_cast<char>(Text[i++].unicode());
        int exponentDigits = 0;
        for (; i < n && IsDigit(Text[i]); ++i, ++exponentDigits)
            Plain += static_cast<char>(Text[i].unicode());
        if (exponentDigits == 0)
            return false;
    }
    return i == n;
}

template <typename TReal> bool ConvertStandardFloat(const QString& Text, QChar Sep, TReal& Value)
{
    std::string plain;
    if (!StandardNumberChars(Text, EffectiveSeparator(Sep), plain))
        return false;
    TReal parsed = 0;
    const char* end = plain.data() + plain.size();
    // from_chars refuses what overflows or underflows the type; the test for a finite value
    // only says what the result always is.
    const auto result = std::from_chars(plain.data(), end, parsed);
    if (result.ec != std::errc() || result.ptr != end || !std::isfinite(parsed))
        return false;
    Value = parsed;
    return true;
}

} // namespace

QChar LocaleDecimalSeparator()
{
    const QString point = QLocale::system().decimalPoint();
    return point.isEmpty() ? QChar(u'.') : point.front();
}

bool TryStandardFloat(const QString& Text, QChar Sep, double& Value)
{
    return ConvertStandardFloat(Text, Sep, Value);
}

bool TryStandardFloat(const QString& Text, QChar Sep, long double& Value)
{
    return ConvertStandardFloat(Text, Sep, Value);
}

std::optional<int> StandardStrToInt(const QString& Text)
{
    qsizetype i = 0;
    const qsizetype n = Text.size();
    while (i < n && Text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (Text[i] == u'-' || Text[i] == u'+')) {
        negative = Text[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < n && Text[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < n && Text[i] == u'0' && (Text[i + 1] == u'x' || Text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    if (i >= n)
        return std::nullopt;
    // Decimal numbers must fit into 32 signed bits; hexadecimal ones may use all 32 bits.
    const long long limit = base == 10 ? (negative ? 2147483648LL : 2147483647LL) : 0xFFFFFFFFLL;
    long long value = 0;
    for (; i < n; ++i) {
        const char16_t c = Text[i].unicode();
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        if (digit < 0)
            return std::nullopt;
        value = value * base + digit;
        if (value > limit)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    return static_cast<int>(static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
}

QString PrefixLetter(int PrefixClass)
{
    static const std::array<const char16_t*, PrefixClassCount> letters { u"", u"f", u"p", u"n",
        u"\u00B5", u"m", u" ", u"k", u"M", u"G", u"T" };
    if (PrefixClass < 0 || PrefixClass >= PrefixClassCount)
        return {};
    return QString::fromUtf16(letters[static_cast<std::size_t>(PrefixClass)]);
}

int PrefixExponent(int PrefixClass) { return (PrefixClass - NoPrefixClass) * 3; }

QString StripSpaces(QString Text)
{
    Text.remove(QChar(u' '));
    return Text;
}

int SkipDigits(const QString& Text, int Start)
{
    if (Start < 1)
        Start = 1;
    for (qsizetype i = Start - 1; i < Text.size(); ++i) {
        if (!IsDigit(Text[i]))
            return static_cast<int>(i + 1);
    }
    return 0;
}

QString GroupDigits(QString Text, QChar Sep)
{
    Text = TrimControls(Text);
    if (Text.isEmpty() || Sep.isNull())
        return Text;
    const bool negative = Text.startsWith(u'-');
    if (negative)
        Text.remove(0, 1);

    const int length = static_cast<int>(Text.size());
    // Positions are 1-based as in SkipDigits; D is the separator, E the end of its digits.
    int d = static_cast<int>(Text.indexOf(LocaleDecimalSeparator())) + 1;
    int e = SkipDigits(Text, d + 1);
    if (e == 0) {
        e = length + 1;
        if (d == 0)
            d = length + 1;
    } else if (d == 0) {
        d = e;
    }

    QString out = GroupFromRight(Text.left(d - 1), Sep);
    if (d < e) {
        out += Text[d - 1];
        out += GroupFromLeft(Text.mid(d, e - d - 1), Sep);
        out += Text.mid(e - 1);
    } else {
        out += Text.mid(d - 1);
    }
    return negative ? u'-' + out : out;
}

double RoundToDecimals(int Decimals, double X)
{
    Decimals = std::clamp(Decimals, -2, 8);
    // Negative decimals divide by an exact power of ten instead of multiplying by an inexact
    // one, so that 1234 with -2 decimals is 1200 and not 1199.9999999999998.
    const double power = std::pow(10.0, Decimals < 0 ? -Decimals : Decimals);
    const double scaled = Decimals < 0 ? std::fabs(X) / power : std::fabs(X) * power;
    double rounded = std::nearbyint(scaled); // the default rounding mode: ties to even
    constexpr double limit = static_cast<double>(std::numeric_limits<std::int32_t>::max());
    if (!(rounded <= limit))
        rounded = limit; // also NaN: the 32-bit integer saturates instead of overflowing
    const auto whole = static_cast<std::int32_t>(rounded);
    double result = Decimals < 0 ? whole * power : whole / power;
    if (result == 0.0)
        return 0.0;
    return X < 0 ? -result : result;
}

TPrefixScale ScaleToPrefix(double X)
{
    const double a = std::fabs(X);
    TPrefixScale scale;
    if (a < 1e-15 || a > 1e15 || std::isnan(a)) {
        scale.PrefixClass = NoPrefixClass;
        scale.Mantissa = X;
        return scale;
    }
    int prefixClass = 1;
    for (const double threshold : ClassThresholds) {
        if (threshold <= a)
            ++prefixClass;
    }
    scale.PrefixClass = prefixClass;
    scale.Mantissa = X * ClassFactors[static_cast<std::size_t>(prefixClass)];
    return scale;
}

bool TryParsePrefixed(const QString& Text, QChar Sep, double& Value)
{
    const QChar separator = EffectiveSeparator(Sep);
    QString text = TrimControls(Text);
    if (text.isEmpty()) {
        Value = 0.0;
        return true;
    }
    int prefixClass = 0;
    const QChar last = text.back();
    if (!IsDigit(last)) {
        for (int c = 1; c < PrefixClassCount; ++c) {
            if (PrefixLetter(c) == QString(last)) {
                prefixClass = c;
                break;
            }
        }
        if (prefixClass == 0)
            return false;
        text.chop(1);
        while (text.endsWith(u' '))
            text.chop(1);
    }
    double number = 0.0;
    if (!TryStandardFloat(text, separator, number))
        return false;
    Value = number / ClassFactors[static_cast<std::size_t>(prefixClass)];
    return true;
}

bool TryTextToFloat(const QString& Text, QChar Sep, double& Value)
{
    double number = 0.0;
    if (!TryStandardFloat(TrimControls(Text), Sep, number))
        return false;
    Value = number;
    return true;
}

TSignificantText FormatSignificant(int Count, QChar Sep, double X)
{
    Count = std::clamp(Count, 2, 8);
    const QChar separator = EffectiveSeparator(Sep);
    const TPrefixScale scale = ScaleToPrefix(X);
    const double m = std::fabs(scale.Mantissa);

    int k = 0; // digits before the decimal point of |M|
    for (double p = 1.0; p <= m && k < 400; p *= 10.0)
        ++k;
    double n = std::nearbyint(m * PowerOfTen(Count - k)); // ties to even
    if (n >= PowerOfTen(Count)) {
        ++k;
        n = std::nearbyint(n / 10.0);
    }

    TSignificantText result;
    result.PrefixClass = scale.PrefixClass;
    if (n == 0.0) {
        result.Text = QString(u'0') + separator + QString(Count, u'0');
        return result;
    }
    QString text;
    if (k >= Count) {
        text = WholeNumberText(n * PowerOfTen(k - Count));
    } else {
        QString digits = WholeNumberText(n);
        if (k > 0) {
            text = digits.left(k) + separator + digits.mid(k);
        } else {
            text = QString(u'0') + separator
                + digits.rightJustified(static_cast<qsizetype>(Count), u'0');
        }
    }
    if (scale.Mantissa < 0)
        text.prepend(u'-');
    result.Text = text;
    return result;
}

QString FormatNormalized(int Digits, QChar Sep, double X)
{
    if (Digits == 1)
        return WholeNumberText(std::nearbyint(X));
    TSignificantText significant = FormatSignificant(Digits == 0 ? 4 : Digits, Sep, X);
    if (Digits == 0) {
        const QChar separator = EffectiveSeparator(Sep);
        QString& text = significant.Text;
        if (text.contains(separator)) {
            while (text.endsWith(u'0'))
                text.chop(1);
            if (text.endsWith(separator))
                text.chop(1);
        }
    }
    if (significant.PrefixClass != NoPrefixClass)
        significant.Text += u'E' + QString::number(PrefixExponent(significant.PrefixClass));
    return significant.Text;
}

QString FormatPrefixed(int Digits, const QString& UnitSep, QChar Sep, double X)
{
    if (Digits == 1)
        return WholeNumberText(std::nearbyint(X));
    const TSignificantText significant = FormatSignificant(Digits == 0 ? 2 : Digits, Sep, X);
    if (significant.PrefixClass == NoPrefixClass)
        return significant.Text;
    return significant.Text + UnitSep + PrefixLetter(significant.PrefixClass);
}
