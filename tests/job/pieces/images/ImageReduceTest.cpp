/*
 * Checks ReduceImage on small grey images held in memory: the averaging, the rounding, the kept
 * proportions and the cases that must change nothing.
 */
#include "job/pieces/images/DecodedImage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TDecodedImage Grey(int Width, int Height, const std::string& Samples)
{
    TDecodedImage image;
    image.Width = Width;
    image.Height = Height;
    image.Channels = 1;
    image.Samples = Samples;
    return image;
}

TEST(ImageReduceTest, EachNewPixelIsTheRoundedAverageOfTheOldOnesItCovers)
{
    // 4 x 2 to 2 x 1: two blocks of four.
    TDecodedImage image = Grey(4, 2, std::string("\x00\x02\x64\x64\x01\x03\xc8\xc9", 8));
    // The limit is for the longer side: 4 to 2 halves both sides, so the points per pixel double.
    // The left block is 0, 2, 1, 3, the right one 100, 100, 200, 201.
    ReduceImage(image, 2);
    ASSERT_EQ(image.Width, 2);
    ASSERT_EQ(image.Height, 1);
    EXPECT_EQ(image.Samples, std::string("\x02\x96", 2)); // 6/4 rounds to 2, 601/4 to 150
    // The size in points stays.
    EXPECT_DOUBLE_EQ(image.XPoints, 2.0);
    EXPECT_DOUBLE_EQ(image.YPoints, 2.0);
}

TEST(ImageReduceTest, KeepsTheAspectRatioAndLeavesSmallImagesAlone)
{
    TDecodedImage image = Grey(300, 100, std::string(30000, '\x10'));
    // 300 to 60 is a fifth, so 100 rows become 20 and 60 x 20 leaves 1200 samples.
    ReduceImage(image, 60);
    EXPECT_EQ(image.Width, 60);
    EXPECT_EQ(image.Height, 20);
    EXPECT_EQ(image.Samples, std::string(1200, '\x10'));
    ReduceImage(image, 60);
    EXPECT_EQ(image.Width, 60);
    // A limit of 0 must leave the image as it is.
    ReduceImage(image, 0);
    EXPECT_EQ(image.Width, 60);
}

} // namespace
