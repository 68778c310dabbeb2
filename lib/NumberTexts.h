#pragma once

#include <QChar>
#include <QString>

#include <optional>

// Number texts for the float edits, the number dialog and the settings file: engineering and
// SI-prefix notation, digit grouping, rounding to decimals, reading a number with a prefix
// letter, and the platform's standard conversions of texts to reals and to integers. Every
// routine is a pure function of its arguments and the user's decimal separator; none of them
// throws.
//
// A separator argument of QChar() (the character 0) means "the locale's decimal separator",
// LocaleDecimalSeparator().

// The decimal separator of the user's locale: the first character of
// QLocale::system().decimalPoint() (a comma under German settings), "." when it names none.
QChar LocaleDecimalSeparator();

// The standard text-to-real conversion of a number that stands alone, with nothing around it:
// an optional sign, digits with at most one separator Sep (QChar() for the locale's) and at
// least one digit, an optional exponent of "E" or "e" with an optional sign and at least one
// digit. Blanks, grouping characters and anything else fail, and so does a value that
// overflows or underflows the type. False leaves Value alone.
bool TryStandardFloat(const QString& Text, QChar Sep, double& Value);
bool TryStandardFloat(const QString& Text, QChar Sep, long double& Value);

// The platform's standard integer conversion: blanks before an optional sign, then decimal
// digits, or hexadecimal digits after "$" or "0x"; nothing may follow. Decimal numbers must
// fit into 32 signed bits; hexadecimal ones take all 32 bits ("$FFFFFFFF" is -1, "-$10" is
// -16). Empty when the text is no such integer.
std::optional<int> StandardStrToInt(const QString& Text);

// Number of prefix classes: 0 (no letter, only when reading) and 1 ("f") to 10 ("T").
inline constexpr int PrefixClassCount = 11;
// The class without a prefix letter; its mantissa is the value itself.
inline constexpr int NoPrefixClass = 6;

// The letter of a prefix class: "f", "p", "n", "µ", "m", " ", "k", "M", "G", "T" for 1 to 10,
// the empty text for 0 and for any number outside 0..10.
QString PrefixLetter(int PrefixClass);

// The power of ten written for a class: (PrefixClass - 6) * 3.
int PrefixExponent(int PrefixClass);

// Text with every space (U+0020) removed; tabs and other white space stay.
QString StripSpaces(QString Text);

// From the 1-based position Start, the position of the first character that is not "0".."9";
// 0 when all characters from Start on are digits or Start lies beyond the end.
int SkipDigits(const QString& Text, int Start);

/**
 * The number text with the grouping character Sep between groups of three digits, counted
 * from the locale's decimal separator outwards. The text is trimmed of control characters and
 * blanks first; Sep QChar() returns it trimmed and otherwise unchanged.
 *
 *     GroupDigits("-1234,5", ' ')      // "-1 234,5"   (German settings)
 *     GroupDigits("1,23456E+15", ' ')  // "1,234 56E+15"
 */
QString GroupDigits(QString Text, QChar Sep);

// X rounded to Decimals decimals (clamped to -2..8), ties to even, with the sign of X.
// Defined while |X| * 10^Decimals stays below 2^31; beyond that the result saturates.
double RoundToDecimals(int Decimals, double X);

struct TPrefixScale
{
    int PrefixClass = NoPrefixClass;
    double Mantissa = 0.0; // X times the factor of the class, sign kept
};

// The prefix class of X and its mantissa. Magnitudes below 1e-15 (zero included) and above
// 1e15 get class 6 and the unscaled value.
TPrefixScale ScaleToPrefix(double X);

/**
 * Reads a number with an optional trailing prefix letter (case-sensitive, "µ" is U+00B5) and
 * blanks before it. Sep is the decimal separator accepted, QChar() for the locale's.
 * Returns false, leaving Value alone, when the text is no such number; an empty text is 0.
 *
 *     TryParsePrefixed("1,5 k", QChar(','), v)  // true, v == 1500
 *     TryParsePrefixed("k", QChar(','), v)      // false
 */
bool TryParsePrefixed(const QString& Text, QChar Sep, double& Value);

// TryStandardFloat of Text with the characters U+0000 to U+0020 around it trimmed.
bool TryTextToFloat(const QString& Text, QChar Sep, double& Value);

struct TSignificantText
{
    QString Text;
    int PrefixClass = NoPrefixClass;
};

// The mantissa of X (see ScaleToPrefix) with Count (clamped to 2..8) significant digits and
// the decimal separator Sep; trailing zeros stay. FormatSignificant(4, ',', 1.5) is "1,500".
TSignificantText FormatSignificant(int Count, QChar Sep, double X);

/**
 * Engineering notation: the mantissa followed by "E" and the exponent of its class, unless
 * that class is 6. Digits 1 writes X rounded to a whole number; Digits 0 writes 4 significant
 * digits without trailing zeros; other values are the number of significant digits (2..8).
 *
 *     FormatNormalized(4, ',', 123456)   // "123,5E3"
 *     FormatNormalized(0, ',', 0.00047)  // "0,47E-3"
 */
QString FormatNormalized(int Digits, QChar Sep, double X);

/**
 * SI-prefix notation: the mantissa, then UnitSep and the prefix letter unless the class is 6.
 * Digits 1 writes X rounded to a whole number; Digits 0 acts as 2.
 *
 *     FormatPrefixed(4, " ", ',', 1500)  // "1,500 k"
 *     FormatPrefixed(4, " ", ',', 2e-6)  // "2,000 µ"
 */
QString FormatPrefixed(int Digits, const QString& UnitSep, QChar Sep, double X);
