/*
 * Runs a table of numbers through FormatFixed and compares the exact text, with "." as separator;
 * a last test varies the separator and drops the decimals.
 */
#include "lib/PSNumbers.h"

#include <gtest/gtest.h>

namespace {

struct FixedCase
{
    double Value;
    // Significant digits kept before the decimals are written: with 4, 12345.6 becomes 12350 and
    // prints as "12350.0".
    int Precision;
    int Digits;
    const char* Expected;
};

class FormatFixedTest : public testing::TestWithParam<FixedCase>
{
};

TEST_P(FormatFixedTest, WritesTheDocumentForm)
{
    const FixedCase& c = GetParam();
    EXPECT_EQ(FormatFixed(c.Value, c.Precision, c.Digits, '.'), c.Expected);
}

// Halves round away from zero (0.25 gives "0.3", -0.05 gives "-0.1"), and a negative that rounds
// to zero loses its sign.
INSTANTIATE_TEST_SUITE_P(Lengths, FormatFixedTest,
    testing::Values(FixedCase { 21, 4, 1, "21.0" }, FixedCase { 29.6, 4, 1, "29.6" },
        FixedCase { 0.25, 4, 1, "0.3" }, FixedCase { 6, 4, 1, "6.0" },
        FixedCase { 23.1, 4, 1, "23.1" }, FixedCase { 22.6, 4, 1, "22.6" },
        FixedCase { -0.4, 4, 1, "-0.4" }, FixedCase { -0.04, 4, 1, "0.0" },
        FixedCase { -0.05, 4, 1, "-0.1" }, FixedCase { 0.0, 4, 1, "0.0" },
        FixedCase { 9.96, 4, 1, "10.0" }, FixedCase { 999.96, 4, 1, "1000.0" },
        FixedCase { 123.45, 4, 1, "123.5" }, FixedCase { 1234.56, 4, 1, "1235.0" },
        FixedCase { 12345.6, 4, 1, "12350.0" }, FixedCase { 16.299999999999997, 4, 1, "16.3" }));

// Digits beyond the precision become zeros: 1234.56789 keeps six, 1234.57, padded to "1234.5700".
INSTANTIATE_TEST_SUITE_P(Scales, FormatFixedTest,
    testing::Values(FixedCase { 0.202019, 6, 4, "0.2020" }, FixedCase { 141.75, 6, 4, "141.7500" },
        FixedCase { 0.5, 6, 4, "0.5000" }, FixedCase { 1234.56789, 6, 4, "1234.5700" },
        FixedCase { 0.00004, 6, 4, "0.0000" }, FixedCase { 0.00005, 6, 4, "0.0001" },
        FixedCase { 0.99995, 6, 4, "1.0000" }));

TEST(FormatFixedTest, UsesTheGivenSeparator)
{
    EXPECT_EQ(FormatFixed(1.5, 4, 1, ','), "1,5");
    // With no decimals the separator goes too.
    EXPECT_EQ(FormatFixed(7, 4, 0, '.'), "7");
}

} // namespace
