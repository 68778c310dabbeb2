/*
 * Writes small pictures into a temporary directory, has TDecodeAhead work through their paths, and
 * takes the results by index in ascending order. An index yields a prepared image for a PNG with
 * alpha and an empty optional for a JPEG, an opaque PNG, an EPS file or a missing file. The second
 * test runs the whole job on a mix of both kinds and reads the order of the pictures back from the
 * written PostScript.
 */
#include "job/pieces/images/DecodeAhead.h"

#include "job/sheet/RunJob.h"
#include "testutil.h"

#include <QImage>
#include <QImageWriter>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testutil::TTempDir;

namespace {

// A picture of Width by Height pixels; PNGs with alpha must be decoded, the JPEGs and opaque
// PNGs go in as they are.
void Picture(const std::string& Path, int Width, int Height, const char* Format, bool Alpha)
{
    // RGB32 has no alpha channel, so the same PNG writer yields an opaque file when Alpha is
    // false.
    QImage image(Width, Height, Alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.fill(qRgba(Width % 256, 40, Height % 256, Alpha ? 128 : 255));
    QImageWriter writer(QString::fromStdString(Path), Format);
    // A failed ASSERT leaves this helper but not the calling test, which then runs on without the
    // file.
    ASSERT_TRUE(writer.write(image)) << Path;
}

TEST(DecodeAheadTest, OnlyTheImagesThatMustBeDecodedComeAheadInTheirOrder)
{
    TTempDir dir;
    Picture(dir.File("a.png"), 31, 17, "PNG", true);
    Picture(dir.File("b.jpg"), 20, 10, "JPG", false);
    testutil::WriteFileBytes(dir.File("c.eps"), "%!PS-Adobe-3.0 EPSF-3.0\n");
    Picture(dir.File("d.png"), 13, 29, "PNG", true);
    Picture(dir.File("e.png"), 7, 5, "PNG", false);
    Picture(dir.File("f.png"), 11, 3, "PNG", true);
    const std::vector<std::string> names { "a.png", "b.jpg", "c.eps", "fehlt.png", "d.png", "e.png",
        "f.png" };
    std::vector<std::string> paths;
    for (const std::string& name : names)
        paths.push_back(dir.File(name));

    // Two workers for seven paths; the fourth from the end is never asked for.
    TDecodeAhead ahead(paths, 0, 2);
    // Zero means that no prepared image may come. The other widths differ from each other, so a
    // result delivered under the wrong index shows up.
    const std::vector<int> widths { 31, 0, 0, 0, 13, 0, 11 };
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Index 5 stays untaken, and index 6 must still arrive.
        if (i == 5)
            continue;
        const std::optional<TPreparedImage> prepared = ahead.Take(i);
        if (widths[i] == 0) {
            EXPECT_FALSE(prepared) << names[i];
            continue;
        }
        ASSERT_TRUE(prepared) << names[i];
        EXPECT_EQ(prepared->Image.Width, widths[i]) << names[i];
        ASSERT_EQ(prepared->Image.Streams.size(), 1u);
        EXPECT_TRUE(prepared->Image.Streams[0].Segments[0].IsText());
        // The status kept with the picture must match the file now on disk.
        EXPECT_TRUE(prepared->Status.SameFile(*FileStatus(paths[i])));
    }
    EXPECT_FALSE(ahead.Take(names.size()));
}

// The sheet places decoded and verbatim images in the order of the file box.
TEST(DecodeAheadTest, SheetKeepsTheOrderOfTheNames)
{
    TTempDir dir;
    JobSettings settings;
    settings.Directory = dir.Path();
    settings.PrintFile = "sheet.ps";
    std::vector<int> widths;
    for (int i = 0; i < 12; ++i) {
        const int width = 40 + i;
        widths.push_back(width);
        // Numbers from 10 to 21 all have two digits, so sorting by name equals the order of
        // creation; p2 would sort after p10.
        const std::string name = "p" + std::to_string(10 + i) + (i % 3 == 1 ? ".jpg" : ".png");
        Picture(dir.File(name), width, 30, i % 3 == 1 ? "JPG" : "PNG", i % 3 != 1);
    }
    settings.Files = "p*";
    testutil::TRecordingFeedback feedback;
    const TJobResult result = RunJob(settings, feedback, testutil::BuiltTools());
    EXPECT_EQ(result.Placed, 12u);
    const std::string document = testutil::ReadFileBytes(dir.File("sheet.ps"));
    std::size_t at = 0;
    for (const int width : widths) {
        // Each search starts at the previous hit, so widths 40 to 51 must appear in ascending
        // order. The trailing space keeps 40 from matching 400.
        at = document.find("/Width " + std::to_string(width) + " ", at);
        EXPECT_NE(at, std::string::npos) << width;
    }
    EXPECT_TRUE(testutil::CheckWithGhostscript(dir.File("sheet.ps")).Ok);
}

} // namespace
