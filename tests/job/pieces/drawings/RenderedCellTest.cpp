// The job with PDF and SVG cells, in this process: what the feedback hears while pieces are
// rendered (the progress names the file being rendered, before it is placed), a renderer ended
// after a short time limit, and the cell of such a file marked among good ones.
#include "DrawingFixtures.h"
#include "job/pieces/drawings/PieceRenderer.h"
#include "job/sheet/RunJob.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using testutil::TTempDir;

class RenderedCellTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_GHOSTSCRIPT();
        qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(FCache.Path()));
        // The built renderer, with a short limit.
        FTools.RenderTimeLimitSeconds = 2;
    }

    JobSettings Sheet(const std::string& Files) const
    {
        JobSettings s;
        s.Directory = FDir.Path();
        s.Files = Files;
        s.Printer = 0;
        s.PrintFile = "out.ps";
        return s;
    }

    TTempDir FDir;
    TTempDir FCache;
    TJobTools FTools = testutil::BuiltTools();
};

TEST_F(RenderedCellTest, ProgressNamesEachFileAndAHangingOneCostsItsCellOnly)
{
    drawings::WritePdf(FDir.File("a.pdf"), { { "0 g 0 0 10 10 re f", "0 0 100 100" } });
    testutil::WriteFileBytes(FDir.File("b.pdf"), drawings::EndlessPdfBytes());
    testutil::WriteFileBytes(FDir.File("c.svg"),
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><rect "
        "width=\"10\" height=\"10\"/></svg>");
    testutil::TRecordingFeedback feedback;
    const TJobResult result = RunJob(Sheet("a.pdf;b.pdf;c.svg"), feedback, FTools);
    EXPECT_FALSE(result.Failed);
    EXPECT_EQ(result.Placed, 3u);
    EXPECT_EQ(result.PassedOver, 1u);
    // Each file once, in the order of the file box, the hanging one too.
    EXPECT_EQ(feedback.Progress,
        (std::vector<std::string> { FDir.File("a.pdf"), FDir.File("b.pdf"), FDir.File("c.svg") }));
    ASSERT_EQ(feedback.Errors.size(), 1u);
    EXPECT_EQ(feedback.Errors[0].Text,
        "Fehler beim Lesen von " + FDir.File("b.pdf")
            + "\nDie Datei ist nach 2 s nicht fertig gezeichnet und wurde übergangen.");
    EXPECT_EQ(feedback.Results, (std::vector<std::string> { "3 Dateien verarbeitet" }));

    const std::string sheet = testutil::ReadFileBytes(FDir.File("out.ps"));
    EXPECT_NE(sheet.find("%%BeginDocument: (a.pdf)"), std::string::npos);
    EXPECT_NE(sheet.find("%%BeginDocument: (c.svg)"), std::string::npos);
    EXPECT_EQ(sheet.find("%%BeginDocument: (b.pdf)"), std::string::npos);
    // b.pdf's cell: its caption, then the mark drawn without a condition.
    const std::size_t caption = sheet.find("(b.pdf) show");
    ASSERT_NE(caption, std::string::npos);
    EXPECT_EQ(sheet.find("true\r\n{ gsave mark", caption), sheet.find("{ gsave mark", caption) - 6);
    const std::vector<testutil::TGrayPage> pages = testutil::RenderPages(FDir.File("out.ps"), 36);
    ASSERT_FALSE(pages.empty());
}

// The renderer missing (a broken install): every drawing is passed over with the reason, the
// EPS files beside them are placed.
TEST_F(RenderedCellTest, WithoutTheRendererDrawingsArePassedOverWithTheReason)
{
    FTools.Renderer = FDir.File("gibt-es-nicht/mosaikor-render");
    drawings::WritePdf(FDir.File("a.pdf"), { { "0 g 0 0 10 10 re f" } });
    testutil::WriteFileBytes(FDir.File("b.eps"),
        "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n0 0 moveto 10 10 lineto stroke\n");
    testutil::TRecordingFeedback feedback;
    const TJobResult result = RunJob(Sheet("a.pdf;b.eps"), feedback, FTools);
    EXPECT_EQ(result.Placed, 1u);
    EXPECT_EQ(result.PassedOver, 1u);
    ASSERT_EQ(feedback.Errors.size(), 1u);
    EXPECT_NE(feedback.Errors[0].Text.find("Fehler beim Lesen von " + FDir.File("a.pdf") + "\n"),
        std::string::npos);
    EXPECT_NE(feedback.Errors[0].Text.find("mosaikor-render fehlt"), std::string::npos)
        << feedback.Errors[0].Text;
}

} // namespace
