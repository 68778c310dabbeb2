// The display formats and the text conversion of the float edits, under German settings.
#include "widgets/GermanLocale.h"

#include "lib/widgets/FloatTexts.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Checks number formatting and its inverse: tables of values go through FormatFloat and tables of
// texts through TryTextToFloat, then the last test feeds the output of the first into the second.
// The expected texts with a decimal comma hold only if the process runs under a German locale,
// which the included GermanLocale.h sets up during static initialization. Rows are independent of
// each other, so a new case is just another row in its table.
struct TFormatCase
{
    long double Value;
    TNumFloatFormat Format;
    int Digits;
    // The meaning depends on Format: decimals for ffFixed and ffNumber, but the least number of
    // exponent digits for ffGeneral and ffExponent. So 0.000001 in ffGeneral gives "1E-6" with 0
    // and "1E-06" with 2.
    int Decimal;
    const char* Expected;
};

TEST(FloatTextsTest, FormatsEachStandardFormatUnderGermanSettings)
{
    // Stops here if the German locale did not take effect, since otherwise nearly every row below
    // would fail over its separator and hide the cause.
    ASSERT_EQ(QLocale::system().decimalPoint(), QStringLiteral(","));
    // Digits is applied before Decimal pads: 1.23456 with 3 and 4 becomes 1.23, then "1,2300". A
    // negative value that rounds to zero loses its sign, as -0.001 shows.
    const TFormatCase cases[] = {
        // ffFixed: exactly Decimal decimals after rounding to Digits significant digits.
        { 1.5L, ffFixed, 6, 2, "1,50" },
        { 10.0L, ffFixed, 4, 1, "10,0" },
        { 2.0L, ffFixed, 6, 2, "2,00" },
        { 1234567.5L, ffFixed, 10, 1, "1234567,5" },
        { 1.23456L, ffFixed, 10, 2, "1,23" },
        { 1.23456L, ffFixed, 3, 4, "1,2300" },
        { 0.0012345L, ffFixed, 2, 5, "0,00120" },
        { 9.996L, ffFixed, 10, 2, "10,00" },
        { -0.001L, ffFixed, 6, 2, "0,00" },
        // Halves go away from zero, on the decimal digits of the value.
        { -3.25L, ffFixed, 6, 1, "-3,3" },
        { 0.25L, ffFixed, 6, 1, "0,3" },
        { 2.5L, ffFixed, 6, 0, "3" },
        { 0.005L, ffFixed, 6, 2, "0,01" },
        { 0.004L, ffFixed, 6, 2, "0,00" },
        { 1234.5L, ffExponent, 4, 2, "1,235E+03" },
        { 0.0L, ffFixed, 10, 0, "0" },
        // More integer digits than Digits: the scientific form of ffGeneral.
        { 123456.0L, ffFixed, 4, 2, "1,235E5" },
        // ffNumber: ffFixed with the locale's thousands separator.
        { 1234567.5L, ffNumber, 10, 1, "1.234.567,5" },
        { -1234.0L, ffNumber, 10, 2, "-1.234,00" },
        { 999.0L, ffNumber, 10, 0, "999" },
        // ffGeneral: the shorter form, trailing zeros removed, Decimal exponent digits.
        { 12.5L, ffGeneral, 15, 0, "12,5" },
        { 100.0L, ffGeneral, 15, 0, "100" },
        { 0.0001L, ffGeneral, 15, 0, "0,0001" },
        { 0.00001L, ffGeneral, 15, 0, "0,00001" },
        { 0.000001L, ffGeneral, 15, 0, "1E-6" },
        { 0.000001L, ffGeneral, 15, 2, "1E-06" },
        { 1e20L, ffGeneral, 15, 0, "1E20" },
        { 123456.0L, ffGeneral, 4, 0, "1,235E5" },
        { -2.5L, ffGeneral, 4, 0, "-2,5" },
        { 0.0L, ffGeneral, 4, 0, "0" },
        // ffExponent: Digits significant digits, signed exponent of at least Decimal digits.
        { 1234.56L, ffExponent, 4, 2, "1,235E+03" },
        { 0.00012L, ffExponent, 3, 0, "1,20E-4" },
        { 0.0L, ffExponent, 4, 2, "0,000E+00" },
        { -5.0L, ffExponent, 1, 1, "-5E+0" },
        // The two formats of the number texts.
        { 1500.0L, ffPrefix, 4, 0, "1,500 k" },
        { 123456.0L, ffNormalized, 4, 0, "123,5E3" },
    };
    for (const TFormatCase& c : cases)
        EXPECT_EQ(FormatFloat(c.Value, c.Format, c.Digits, c.Decimal).toStdString(), c.Expected)
            << "value " << static_cast<double>(c.Value) << ", format " << c.Format << ", "
            << c.Digits << "/" << c.Decimal;
}

TEST(FloatTextsTest, CurrencyUsesTheLocalesCurrencyForm)
{
    // The expected text comes from the locale itself, so the currency symbol and its place are not
    // fixed here.
    EXPECT_EQ(FormatFloat(1234.5L, ffCurrency, 10, 2),
        QLocale::system().toCurrencyString(1234.5, QString(), 2));
    // Pins the separators to a literal, because the comparison above would also pass if both sides
    // used the same wrong locale.
    EXPECT_TRUE(FormatFloat(1234.5L, ffCurrency, 10, 2).contains(QStringLiteral("1.234,50")));
}

TEST(FloatTextsTest, NonFiniteValuesHaveAText)
{
    EXPECT_EQ(FormatFloat(std::numeric_limits<long double>::infinity(), ffFixed, 6, 2),
        QStringLiteral("INF"));
    EXPECT_EQ(FormatFloat(std::numeric_limits<long double>::quiet_NaN(), ffGeneral, 6, 2),
        QStringLiteral("NAN"));
}

TEST(FloatTextsTest, ConvertsTextsOfTheStandardFormUnderGermanSettings)
{
    const struct
    {
        const char* Text;
        long double Expected;
    } good[] = {
        { "1,5", 1.5L },
        { "-2", -2.0L },
        { "+7", 7.0L },
        { ",5", 0.5L },
        { "1,", 1.0L },
        { "1e3", 1000.0L },
        { "1E-2", 0.01L },
        { "2,5e+1", 25.0L },
        { " 7 ", 7.0L },
        { "\t3", 3.0L },
    };
    for (const auto& c : good) {
        // No row expects -99, so a conversion that reports success without storing a result is
        // noticed.
        long double value = -99.0L;
        EXPECT_TRUE(TryTextToFloat(QString::fromUtf8(c.Text), value)) << c.Text;
        // Exact comparison: 0.01 has no exact binary form, so where long double is wider than
        // double, parsing by way of double would fail this row.
        EXPECT_EQ(value, c.Expected) << c.Text;
    }
    // Thousands separators are refused, so ffNumber's "1.234.567,5" cannot be read back, and
    // neither can the "INF" written for infinity.
    const char* bad[] = { "", " ", ",", "-", "1e", "1e+", "e5", "1.5", "1,5,0", "1 000", "1.000",
        "--1", "+-1", "1,5 k", "0x10", "1e99999", "INF" };
    for (const char* text : bad) {
        long double value = -99.0L;
        EXPECT_FALSE(TryTextToFloat(QString::fromUtf8(text), value)) << text;
        // A failed conversion must leave the caller's variable untouched.
        EXPECT_EQ(value, -99.0L) << text;
    }
}

TEST(FloatTextsTest, WrittenTextsReadBack)
{
    const long double values[] = { 0.0L, 1.5L, -3.25L, 1234567.5L, 0.00012L, 1e20L };
    for (const long double x : values) {
        for (const TNumFloatFormat format : { ffGeneral, ffExponent, ffFixed }) {
            long double back = -1.0L;
            // With 15 digits, 1e20 has too many integer digits for ffFixed and takes the
            // scientific form. Six decimals are just enough for 0.00012; a much smaller value
            // would lose digits in ffFixed and miss the tolerance.
            const QString text = FormatFloat(x, format, 15, 6);
            ASSERT_TRUE(TryTextToFloat(text, back)) << text.toStdString();
            // The tolerance is relative, so for 0.0 it is zero and the value must come back
            // exactly.
            EXPECT_NEAR(static_cast<double>(back), static_cast<double>(x),
                std::fabs(static_cast<double>(x)) * 1e-12)
                << text.toStdString();
        }
    }
}

} // namespace
