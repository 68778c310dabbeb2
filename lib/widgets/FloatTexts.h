#pragma once

#include <QString>

// The display formats of the float edits and the conversion of their texts, always under the
// user's locale settings (QLocale::system(): a decimal comma under German settings). None of
// these routines throws; the edits decide what a failed conversion means.

// In this order: the five standard float formats, then engineering and SI-prefix notation.
enum TNumFloatFormat {
    ffGeneral,
    ffExponent,
    ffFixed,
    ffNumber,
    ffCurrency,
    ffNormalized,
    ffPrefix
};

/**
 * X written in Format with the precision Digits (significant digits) and Decimal (decimals, or
 * the least number of exponent digits for ffGeneral and ffExponent), without extra grouping:
 *
 *     FormatFloat(1.5, ffFixed, 6, 2)       // "1,50"        (German settings)
 *     FormatFloat(1234.5, ffExponent, 4, 2) // "1,235E+03"
 *     FormatFloat(1500, ffPrefix, 4, 0)     // "1,500 k"
 *
 * ffFixed and ffNumber fall back to the scientific form of ffGeneral when the integer part
 * has more than Digits digits. Digits is taken as 1..18 for the standard formats.
 */
QString FormatFloat(long double X, TNumFloatFormat Format, int Digits, int Decimal);

// The standard text-to-real conversion under the locale (TryStandardFloat with the locale's
// separator) of Text with white space around it (QChar::isSpace) trimmed. Returns false,
// leaving Value alone, for anything else or overflow.
bool TryTextToFloat(const QString& Text, long double& Value);
