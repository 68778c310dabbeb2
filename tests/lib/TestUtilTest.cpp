// The shared helpers are used by many tests; check the two that parse things.
#include "testutil.h"

namespace {

TEST(TestUtilTest, SplitsCrLfLines)
{
    EXPECT_EQ(testutil::SplitCrLf("a\r\nb\r\n"), (std::vector<std::string> { "a", "b" }));
    EXPECT_EQ(testutil::SplitCrLf("a\r\n\r\nb"), (std::vector<std::string> { "a", "", "b" }));
    EXPECT_EQ(testutil::SplitCrLf("a\nb"), (std::vector<std::string> { "a\nb" }));
}

TEST(TestUtilTest, RendersAPageAndFindsItsInk)
{
    SKIP_WITHOUT_GHOSTSCRIPT();
    testutil::TTempDir dir;
    // A black square in the lower-left inch of a 2 x 2 inch page.
    testutil::WriteFileBytes(dir.File("square.ps"),
        "%!PS\n<< /PageSize [144 144] >> setpagedevice\n0 0 72 72 rectfill showpage\n");
    std::string output;
    const auto pages = testutil::RenderPages(dir.File("square.ps"), 20, &output);
    ASSERT_EQ(pages.size(), 1u) << output;
    EXPECT_GT(pages[0].InkIn(0, 0, 72, 72, 20), 300);
    EXPECT_EQ(pages[0].InkIn(73, 73, 144, 144, 20), 0);
    EXPECT_TRUE(testutil::CheckWithGhostscript(dir.File("square.ps")).Ok);
}

} // namespace
