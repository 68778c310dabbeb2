/*
 * Checks that a font's name follows from its first value, the family, and its fourth, the style,
 * and that a rectangle's two corner points read and write its own four values.
 */
#include "job/settings/JobSettings.h"

#include <gtest/gtest.h>

namespace {

TEST(PSFontTableTest, SelectsNamesByTypeAndStyle)
{
    EXPECT_STREQ(PSFontName({ 0, 10, 0, 3, 0 }), "Times-BoldItalic");
    // Style 1 is oblique and 2 is bold, so 3 is both.
    EXPECT_STREQ(PSFontName({ 2, 10, 0, 1, 0 }), "Courier-Oblique");
    EXPECT_STREQ(PSFontName({ 1, 10, 0, 0, 0 }), "Helvetica");
    for (std::uint16_t style = 0; style < 4; ++style)
        EXPECT_STREQ(PSFontName({ 3, 10, 0, style, 0 }), "Symbol");
    // Values beyond the table select its last row and column instead of reading past it.
    EXPECT_STREQ(PSFontName({ 9, 10, 0, 9, 0 }), "Symbol");
    EXPECT_STREQ(PSFontName({ 1, 10, 0, 7, 0 }), "Helvetica-BoldOblique");
}

TEST(TFRectTest, PointViewsShareTheFourValues)
{
    TFRect r { 1, 2, 3, 4 };
    EXPECT_EQ(r.TopLeft(), (TFPoint { 1, 2 }));
    EXPECT_EQ(r.BottomRight(), (TFPoint { 3, 4 }));
    r.SetTopLeft({ 5, 6 });
    r.SetBottomRight({ 7, 8 });
    EXPECT_EQ(r, (TFRect { 5, 6, 7, 8 }));
}

} // namespace
