#pragma once

// The number format of the PostScript document: plain decimal digits, no grouping, the same
// under every locale.

#include <string>

/**
 * The text of a number for the PostScript document, independent of any locale.
 * Value is rounded to at most Precision significant digits and at most Digits decimals,
 * whichever leaves fewer, halves away from zero, and written with exactly Digits decimals.
 *
 *     FormatFixed(0.25, 4, 1, '.')      // "0.3"
 *     FormatFixed(0.202019, 6, 4, '.')  // "0.2020"
 */
std::string FormatFixed(double Value, int Precision, int Digits, char DecimalSeparator);

// A whole number in plain decimal digits, "-" when negative, no grouping.
std::string FormatInteger(long long Value);
