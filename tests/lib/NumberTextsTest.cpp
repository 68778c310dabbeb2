/*
 * Checks the conversions between real numbers and their texts in both directions: rounding,
 * scaling to SI prefixes, formatting, parsing and digit grouping. Tables with an explicit
 * separator hold under any locale, while cases that use the locale's own separator sit in a
 * fixture, which a separate test runs under C and German settings. The prefix classes of
 * ScaleToPrefix come back in the result of FormatSignificant, and a round trip feeds formatted
 * texts to TryParsePrefixed. The parsers must leave the result variable alone when they refuse a
 * text.
 */
#include "lib/NumberTexts.h"

#include "LocaleChild.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace {

const QChar Comma(u',');
const QChar Point(u'.');
const QChar Space(u' ');

std::string Str(const QString& Text) { return Text.toStdString(); }

// The example written with a decimal comma, in the locale's own separator.
QString Localized(const char* Text)
{
    QString text = QString::fromUtf8(Text);
    // Each comma is replaced, so an example may use it only as the decimal separator; under C "-1
    // 234,5" becomes "-1 234.5".
    text.replace(u',', QLocale::system().decimalPoint());
    return text;
}

TEST(NumberTextsTest, StripSpacesRemovesOnlySpaces)
{
    EXPECT_EQ(Str(StripSpaces("  ")), "");
    EXPECT_EQ(Str(StripSpaces("1 234,5")), "1234,5");
    EXPECT_EQ(Str(StripSpaces(" 1\t2 ")), "1\t2");
}

TEST(NumberTextsTest, SkipDigitsFindsTheFirstNonDigit)
{
    // Positions count from 1 and 0 means that no non-digit follows: "12a" from 1 gives 3, while
    // "123" gives 0 from 1 and also from 4 or 9, past its end.
    struct
    {
        const char* Text;
        int Start;
        int Expected;
    } cases[] = {
        { "12a", 1, 3 },
        { "123", 1, 0 },
        { "123", 4, 0 },
        { "123", 9, 0 },
        { "a12", 1, 1 },
        { "1,5", 2, 2 },
        { "", 1, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(SkipDigits(c.Text, c.Start), c.Expected) << c.Text << " from " << c.Start;
    // A digit of another script, or a superscript two, is no digit here.
    EXPECT_EQ(SkipDigits(QString::fromUtf8("1\u00B2"), 1), 2);
    EXPECT_EQ(SkipDigits(QString::fromUtf8("1\u0663"), 1), 2);
}

TEST(NumberTextsTest, RoundToDecimalsRoundsTiesToEvenAndKeepsTheSign)
{
    // Negative Decimals round left of the separator: with -2, 1250 is 12.5 hundreds, a tie that
    // goes to the even 12, so 1200, and 1350 is 13.5 hundreds and goes to 1400.
    struct
    {
        int Decimals;
        double X;
        double Expected;
    } cases[] = {
        { 1, 2.25, 2.2 }, { 1, 2.35, 2.4 }, { -2, 1234, 1200 }, { -2, 1250, 1200 },
        { -2, 1350, 1400 }, { -5, 123456, 123500 }, // clamped to -2
        { 12, 0.123456789012, 0.12345679 }, // clamped to 8
        { 0, -2.5, -2 }, { 0, 3.5, 4 }, { 0, -0.4, 0 }, { 2, 0.0, 0 },
        { 2, -1.005, -1.0 }, // 1.005 is slightly less than written
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(RoundToDecimals(c.Decimals, c.X), c.Expected)
            << c.X << " with " << c.Decimals;
    // EXPECT_DOUBLE_EQ treats -0.0 and 0.0 as equal, so the missing minus sign needs its own
    // check.
    EXPECT_FALSE(std::signbit(RoundToDecimals(0, -0.4)));
}

TEST(NumberTextsTest, ScaleToPrefixPicksTheClassByThresholds)
{
    // Class 6 has no prefix and each step is a factor of 1000. Above 1 the next class starts at
    // 0.999 of its unit, so 999 is already class 7; below 1 it starts at 0.0999, so 0.0998 is
    // still class 5. Zero and magnitudes outside 1e-15 to 1e15 fall back to class 6.
    struct
    {
        double X;
        int Class;
    } cases[] = {
        { 0, 6 },
        { 1e-16, 6 },
        { 2e15, 6 },
        { 1e-15, 1 },
        { 9.98e-14, 1 },
        { 9.99e-14, 2 },
        { 9.99e-11, 3 },
        { 9.99e-8, 4 },
        { 9.99e-5, 5 },
        { 0.0998, 5 },
        { 0.0999, 6 },
        { 998.9, 6 },
        { 999, 7 },
        { -999, 7 },
        { 998999, 7 },
        { 999000, 8 },
        { 9.99e8, 9 },
        { 9.99e11, 10 },
        { 1e15, 10 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScaleToPrefix(c.X).PrefixClass, c.Class) << c.X;
    EXPECT_DOUBLE_EQ(ScaleToPrefix(-1500).Mantissa, -1.5);
    EXPECT_DOUBLE_EQ(ScaleToPrefix(0.00047).Mantissa, 0.47);
    EXPECT_DOUBLE_EQ(ScaleToPrefix(2e15).Mantissa, 2e15);
}

TEST(NumberTextsTest, PrefixLettersAndExponents)
{
    // The index is the prefix class. Class 0 has no letter and class 6 is a blank.
    // PrefixClassCount must not exceed the eleven entries, so a new class needs a new letter in
    // this list.
    const char* letters[] = { "", "f", "p", "n", "\u00B5", "m", " ", "k", "M", "G", "T" };
    for (int c = 0; c < PrefixClassCount; ++c)
        EXPECT_EQ(Str(PrefixLetter(c)), letters[c]) << c;
    EXPECT_EQ(Str(PrefixLetter(11)), "");
    EXPECT_EQ(PrefixExponent(1), -15);
    EXPECT_EQ(PrefixExponent(6), 0);
    EXPECT_EQ(PrefixExponent(10), 12);
}

struct FormatCase
{
    // FormatSignificant limits the count to 2 to 8. The other two formatters give 0 and 1 a
    // meaning of their own: 0 drops trailing zeros, as in 1E3, and 1 writes a whole number without
    // exponent or prefix, as in 1500.
    int Digits;
    double X;
    const char* Expected;
};

TEST(NumberTextsTest, FormatSignificantWritesCountDigits)
{
    // A leading zero does not count as a digit, so 0.47 with four is 0,4700. The count is settled
    // after rounding: 0.99996 becomes 1 and is written 1,000, not 1,0000. 999.4 is scaled to
    // 0.9994 thousand first, hence 0,999.
    const FormatCase cases[] = {
        { 4, 0, "0,0000" },
        { 4, -0.0, "0,0000" },
        { 2, 567, "570" },
        { 4, 12.345, "12,34" },
        { 4, 1.5, "1,500" },
        { 4, 0.47, "0,4700" },
        { 4, 0.0999, "0,0999" },
        { 6, 9.99991, "9,99991" },
        { 4, 0.99996, "1,000" },
        { 2, 0.996, "1,0" },
        { 4, -1500, "-1,500" },
        { 1, 1.25, "1,2" }, // Count below 2 acts as 2
        { 12, 1.0 / 3, "0,33333333" }, // Count above 8 acts as 8
        { 3, 999.4, "0,999" },
        { 4, -1e-20, "0,0000" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Str(FormatSignificant(c.Digits, Comma, c.X).Text), c.Expected)
            << c.X << " with " << c.Digits;
    EXPECT_EQ(FormatSignificant(4, Comma, 1500).PrefixClass, 7);
    EXPECT_EQ(FormatSignificant(4, Point, 12.345).Text.toStdString(), "12.34");
}

TEST(NumberTextsTest, FormatNormalizedWritesEngineeringNotation)
{
    // 123456 is scaled to 123.456, rounded to four digits and given E3; an exponent of zero is
    // left out, so 250 is just 250,0.
    const FormatCase cases[] = {
        { 4, 123456, "123,5E3" },
        { 4, 0.00047, "0,4700E-3" },
        { 4, 250, "250,0" },
        { 4, 0, "0,0000" },
        { 0, 0.00047, "0,47E-3" },
        { 0, 0.47, "0,47" },
        { 0, 1000, "1E3" },
        { 0, 1, "1" },
        { 0, 0, "0" },
        { 1, 2.5, "2" },
        { 1, 3.5, "4" },
        { 1, -0.4, "0" },
        { 1, 123456, "123456" },
        { 9, 2e12, "2,0000000E12" },
        { 3, -2e-6, "-2,00E-6" },
        { 4, 3e-15, "3,000E-15" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Str(FormatNormalized(c.Digits, Comma, c.X)), c.Expected)
            << c.X << " with " << c.Digits;
}

TEST(NumberTextsTest, FormatPrefixedWritesSiPrefixes)
{
    // 999 turns into 0,9990 k because class 7 starts there. Class 6 adds neither the gap nor its
    // blank letter, so 12.5 ends with the digit: 12,50.
    const FormatCase cases[] = {
        { 4, 1500, "1,500 k" },
        { 4, -1500, "-1,500 k" },
        { 4, 0.00047, "0,4700 m" },
        { 4, 999, "0,9990 k" },
        { 4, 2e-6, "2,000 \u00B5" },
        { 0, 1500, "1,5 k" },
        { 4, 12.5, "12,50" },
        { 1, 1500, "1500" },
        { 3, 3e-12, "3,00 p" },
        { 3, 4.5e9, "4,50 G" },
        { 3, 7e-9, "7,00 n" },
        { 3, 6e13, "60,0 T" },
        { 3, 2e-15, "2,00 f" },
        { 3, 2e6, "2,00 M" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Str(FormatPrefixed(c.Digits, " ", Comma, c.X)), c.Expected)
            << c.X << " with " << c.Digits;
    EXPECT_EQ(Str(FormatPrefixed(4, "", Point, 1500)), "1.500k");
}

TEST(NumberTextsTest, TryParsePrefixedReadsPrefixLetters)
{
    // Letters are case-sensitive, m for 1e-3 and M for 1e6, and multiply on top of an exponent:
    // "1,5E3 k" is 1500 * 1000. A text of blanks alone succeeds with 0.
    struct
    {
        const char* Text;
        double Expected;
    } cases[] = {
        { "1,5 k", 1500 },
        { "1,5k", 1500 },
        { "2\u00B5", 0.000002 },
        { "3p", 3e-12 },
        { "1,5E3", 1500 },
        { "1,5e-3", 0.0015 },
        { "   ", 0 },
        { "", 0 },
        { " -2,5 m ", -0.0025 },
        { "+7", 7 },
        { "4 M", 4e6 },
        { "5f", 5e-15 },
        { "1T", 1e12 },
        { "6 n", 6e-9 },
        { "8G", 8e9 },
        { ",5", 0.5 },
        { "1,5E3 k", 1.5e6 },
    };
    for (const auto& c : cases) {
        double value = -99;
        EXPECT_TRUE(TryParsePrefixed(QString::fromUtf8(c.Text), Comma, value)) << c.Text;
        EXPECT_DOUBLE_EQ(value, c.Expected) << c.Text;
    }
}

TEST(NumberTextsTest, TryParsePrefixedRejectsWhatIsNoNumber)
{
    // A blank is allowed before the letter but not between digits or after the sign, only one
    // letter may follow, and neither K nor u is taken for k or µ.
    const char* cases[] = { "k", "5 X", "1.5", "1 234", "1,5,5", "E3", "1,5E", "--1", "5 kk", "K5",
        "1,5 K", "u5", "5u", "- 5", "," };
    for (const char* text : cases) {
        double value = -99;
        EXPECT_FALSE(TryParsePrefixed(QString::fromUtf8(text), Comma, value)) << text;
        EXPECT_EQ(value, -99) << text;
    }
}

TEST(NumberTextsTest, FormattedTextsReadBack)
{
    for (const double x : { 1500.0, -0.00047, 2e-6, 3.25e11, 0.125, 999.0 }) {
        double value = 0;
        ASSERT_TRUE(TryParsePrefixed(FormatPrefixed(8, " ", Comma, x), Comma, value)) << x;
        EXPECT_NEAR(value, x, std::fabs(x) * 1e-7) << x;
        ASSERT_TRUE(TryParsePrefixed(FormatNormalized(8, Comma, x), Comma, value)) << x;
        EXPECT_NEAR(value, x, std::fabs(x) * 1e-7) << x;
    }
}

// The cases below use the locale's separator; they run once under C and once under German
// settings (see NumberTextsLocalesTest), and in this process under whatever it was given.
class NumberTextsLocaleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const std::string expected = testutil::ExpectedDecimalPoint();
        if (!expected.empty()) {
            ASSERT_EQ(QLocale::system().decimalPoint().toStdString(), expected);
        }
    }
};

TEST_F(NumberTextsLocaleTest, GroupDigitsGroupsAroundTheLocaleSeparator)
{
    // Whole digits are grouped from the right and decimals from the left, so 1,23456E+15 becomes
    // 1,234 56E+15 with the exponent left alone. Separator 0 means no grouping, and white space
    // around the number is dropped.
    struct
    {
        const char* Text;
        char16_t Sep;
        const char* Expected;
    } cases[] = {
        { "-1234,5", u' ', "-1 234,5" },
        { "1234567", u' ', "1 234 567" },
        { "1,23456E+15", u' ', "1,234 56E+15" },
        { "12,5", 0, "12,5" },
        { "0,1234567", u' ', "0,123 456 7" },
        { "0,123", u' ', "0,123" },
        { "1234567,5", u' ', "1 234 567,5" },
        { "123,4", u' ', "123,4" },
        { "  1234 \t", u' ', "1 234" },
        { " \t ", u' ', "" },
        { "12345E3", u'\'', "12'345E3" },
        { "-123456", u'.', "-123.456" },
        { "123456,", u' ', "123 456," },
        { ",123456", u' ', ",123 456" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(GroupDigits(Localized(c.Text), QChar(c.Sep)), Localized(c.Expected)) << c.Text;
}

TEST_F(NumberTextsLocaleTest, SeparatorZeroMeansTheLocaleSeparator)
{
    // QChar() is the null character; here it selects the locale's separator, whereas GroupDigits
    // takes 0 as no grouping.
    EXPECT_EQ(FormatNormalized(4, QChar(), 123456), Localized("123,5E3"));
    EXPECT_EQ(FormatPrefixed(4, " ", QChar(), 0.00047), Localized("0,4700 m"));
    EXPECT_EQ(FormatSignificant(4, QChar(), 1.5).Text, Localized("1,500"));
    double value = 0;
    ASSERT_TRUE(TryParsePrefixed(Localized("1,5 k"), QChar(), value));
    EXPECT_DOUBLE_EQ(value, 1500);
    // The other separator is not the locale's one and fails.
    const QString other = QLocale::system().decimalPoint() == "," ? "1.5" : "1,5";
    EXPECT_FALSE(TryParsePrefixed(other, QChar(), value));
}

TEST(NumberTextsLocalesTest, PassUnderCAndGermanSettings)
{
    // The pattern names the fixture NumberTextsLocaleTest and so leaves out this test, which would
    // otherwise start itself again.
    testutil::ExpectPassesUnderCAndGerman("NumberTextsLocaleTest.*");
}

// The one form of a real number for the settings file, the prefix reader and the float edits;
// each caller trims what it allows around it.
TEST(NumberTextsTest, TryStandardFloatReadsTheNumberAloneInEitherWidth)
{
    double d = -99.0;
    long double l = -99.0L;
    EXPECT_TRUE(TryStandardFloat(QStringLiteral("-1,5e2"), Comma, d));
    EXPECT_EQ(d, -150.0);
    EXPECT_TRUE(TryStandardFloat(QStringLiteral(",5"), Comma, l));
    EXPECT_EQ(l, 0.5L);
    // Beyond a double, within a long double.
    d = -99.0;
    EXPECT_FALSE(TryStandardFloat(QStringLiteral("1e999"), Point, d));
    EXPECT_EQ(d, -99.0);
    EXPECT_TRUE(TryStandardFloat(QStringLiteral("1e999"), Point, l));
    EXPECT_EQ(l, 1e999L);
    for (const char* text : { " 1", "1 ", "1,5", "", "-", "1e", "1e99999", "0x1", "1.000,5" }) {
        d = -99.0;
        l = -99.0L;
        EXPECT_FALSE(TryStandardFloat(QString::fromLatin1(text), Point, d)) << text;
        EXPECT_FALSE(TryStandardFloat(QString::fromLatin1(text), Point, l)) << text;
        EXPECT_EQ(d, -99.0) << text;
        EXPECT_EQ(l, -99.0L) << text;
    }
}

TEST(StandardStrToIntTest, ReadsWhatThePlatformConversionReads)
{
    // Leading blanks are accepted and trailing ones are not, unlike ReadInteger of the ini file,
    // which takes both. std::nullopt means refused, so the whole int range stays usable as a
    // result.
    struct
    {
        const char* Text;
        std::optional<int> Expected;
    } cases[] = {
        { "11", 11 },
        { "  7", 7 },
        { "-1", -1 },
        { "+5", 5 },
        { "$1F", 31 },
        { "0x10", 16 },
        { "", std::nullopt },
        { "-", std::nullopt },
        { "1x", std::nullopt },
        { "7 ", std::nullopt },
        { "1.5", std::nullopt },
        { "2147483647", 2147483647 },
        { "2147483648", std::nullopt },
        { "-2147483648", -2147483647 - 1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(StandardStrToInt(QString::fromLatin1(c.Text)), c.Expected) << c.Text;
}

} // namespace
