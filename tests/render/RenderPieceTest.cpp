// mosaikor-render on files the tests make: the box of each piece (CropBox, /Rotate, the SVG's
// size rules), where its ink lies when Ghostscript draws it, fonts and text kept, transparency
// drawn as images, references not followed, and the failures it reports.
#include "DrawingFixtures.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using testutil::RunProcess;
using testutil::TProcessResult;
using testutil::TTempDir;

TProcessResult Render(const std::string& Kind, const std::string& Path, double Cell = 0.0)
{
    std::vector<std::string> args { "--" + Kind };
    if (Cell > 0.0)
        args.insert(args.end(), { "--cell", std::to_string(static_cast<int>(Cell)) });
    args.push_back(Path);
    return RunProcess(MOSAIKOR_RENDER, args);
}

// Where the dark pixels of the piece lie when Ghostscript draws it at 72 dpi on its own box, in
// points from its lower-left corner: x0 y0 x1 y1; empty without ink.
std::vector<int> InkBox(const TTempDir& Dir, const std::string& Eps)
{
    const std::string eps = Dir.File("ink.eps");
    const std::string pgm = Dir.File("ink.pgm");
    testutil::WriteFileBytes(eps, Eps);
    const TProcessResult run = RunProcess("gs",
        { "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dEPSCrop", "-sDEVICE=pgmraw", "-r72",
            "-sOutputFile=" + pgm, eps });
    testutil::TGrayPage page;
    if (run.ExitCode != 0 || !testutil::ReadPgm(pgm, page))
        return { -1 };
    int x0 = page.Width, x1 = -1, top = page.Height, bottom = -1;
    for (int y = 0; y < page.Height; ++y) {
        for (int x = 0; x < page.Width; ++x) {
            if (page.Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(page.Width)
                    + static_cast<std::size_t>(x)]
                < 128) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x + 1);
                top = std::min(top, y);
                bottom = std::max(bottom, y + 1);
            }
        }
    }
    if (x1 < 0)
        return {};
    return { x0, page.Height - bottom, x1, page.Height - top };
}

// The width in pixels of the first image that cairo drew as a fallback; 0 without one.
int ImageWidth(const std::string& Eps)
{
    const std::size_t at = Eps.find("/Width ");
    return at == std::string::npos ? 0 : std::atoi(Eps.c_str() + at + 7);
}

struct TPieceCase
{
    const char* Name;
    const char* Kind; // "pdf" or "svg"
    std::function<std::string()> Bytes;
    std::vector<int> Box;
    std::vector<int> Ink; // within one point
};

void PrintTo(const TPieceCase& Case, std::ostream* Out) { *Out << Case.Name; }

std::string Svg(const std::string& RootAttributes, const std::string& Body)
{
    return "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" " + RootAttributes
        + ">" + Body + "</svg>\n";
}

std::string Gzip(const std::string& Bytes) { return RunProcess("gzip", { "-c", "-n" }, Bytes).Out; }

const std::string BlackSquare = "<rect x=\"0\" y=\"0\" width=\"50\" height=\"50\" fill=\"black\"/>";

class RenderPieceTest : public ::testing::TestWithParam<TPieceCase>
{
};

TEST_P(RenderPieceTest, BoxAndInkOfThePiece)
{
    SKIP_WITHOUT_GHOSTSCRIPT();
    const TPieceCase& c = GetParam();
    TTempDir dir;
    const std::string input = dir.File(std::string("input.") + c.Kind);
    testutil::WriteFileBytes(input, c.Bytes());
    const TProcessResult run = Render(c.Kind, input);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(drawings::BoundingBox(run.Out), c.Box);
    const std::vector<int> ink = InkBox(dir, run.Out);
    ASSERT_EQ(ink.size(), 4u) << "no ink, or Ghostscript refused the piece";
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(ink[i], c.Ink[i], 1) << "coordinate " << i;
}

INSTANTIATE_TEST_SUITE_P(Pieces, RenderPieceTest,
    ::testing::Values(TPieceCase { "PortraitPage", "pdf",
                          [] { return drawings::PdfBytes({ { "0 g 100 100 200 300 re f" } }); },
                          { 0, 0, 595, 842 }, { 100, 100, 300, 400 } },
        TPieceCase { "LandscapePage", "pdf",
            [] {
                return drawings::PdfBytes({ { "0 g 700 10 100 50 re f", "0 0 842 595" } });
            },
            { 0, 0, 842, 595 }, { 700, 10, 800, 60 } },
        // Turned a quarter clockwise, as a viewer shows it: the square at the lower left of
        // the landscape media stands at the upper left of the upright page.
        TPieceCase { "RotatedPage", "pdf",
            [] {
                return drawings::PdfBytes(
                    { { "0 g 0 0 100 50 re f", "0 0 200 100", "/Rotate 90" } });
            },
            { 0, 0, 100, 200 }, { 0, 100, 50, 200 } },
        TPieceCase { "RotatedBackwards", "pdf",
            [] {
                return drawings::PdfBytes(
                    { { "0 g 0 0 100 50 re f", "0 0 200 100", "/Rotate 270" } });
            },
            { 0, 0, 100, 200 }, { 50, 0, 100, 100 } },
        // Only the CropBox shows, and its corner is the piece's origin.
        TPieceCase { "CropBoxInsideMediaBox", "pdf",
            [] {
                return drawings::PdfBytes(
                    { { "0 g 0 0 100 50 re f", "0 0 200 100", "/CropBox [50 20 150 80]" } });
            },
            { 0, 0, 100, 60 }, { 0, 0, 50, 30 } },
        TPieceCase { "OnlyThePagesFirst", "pdf",
            [] {
                return drawings::PdfBytes({ { "0 g 0 0 10 10 re f", "0 0 100 100" },
                    { "0 g 0 0 100 100 re f", "0 0 300 300" } });
            },
            { 0, 0, 100, 100 }, { 0, 0, 10, 10 } },
        // 100 CSS pixels are 75 points.
        TPieceCase { "SvgWidthAndHeight", "svg",
            [] { return Svg("width=\"100\" height=\"100\"", BlackSquare); }, { 0, 0, 75, 75 },
            { 0, 38, 38, 75 } },
        TPieceCase { "SvgOnlyWidthTakesTheViewBoxShape", "svg",
            [] { return Svg("width=\"200\" viewBox=\"0 0 100 50\"", BlackSquare); },
            { 0, 0, 150, 75 }, { 0, 0, 75, 75 } },
        TPieceCase { "SvgOnlyHeight", "svg",
            [] { return Svg("height=\"2in\" viewBox=\"0 0 100 50\"", BlackSquare); },
            { 0, 0, 288, 144 }, { 0, 0, 144, 144 } },
        TPieceCase { "SvgOnlyViewBox", "svg",
            [] { return Svg("viewBox=\"0 0 200 100\"", BlackSquare); }, { 0, 0, 150, 75 },
            { 0, 38, 38, 75 } },
        TPieceCase { "SvgWithoutSizeTakesItsInk", "svg",
            [] {
                return Svg(
                    "", "<rect x=\"20\" y=\"20\" width=\"40\" height=\"40\" fill=\"black\"/>");
            },
            { 0, 0, 30, 30 }, { 0, 0, 30, 30 } },
        TPieceCase { "Svgz", "svg",
            [] { return Gzip(Svg("width=\"100\" height=\"100\"", BlackSquare)); }, { 0, 0, 75, 75 },
            { 0, 38, 38, 75 } }),
    [](const ::testing::TestParamInfo<TPieceCase>& Info) { return std::string(Info.param.Name); });

// Fonts stay fonts: the piece, made into a PDF by Ghostscript, has the page's font embedded
// and its text can be found again.
TEST(RenderPieceFontTest, EmbeddedFontAndTextSurvive)
{
    SKIP_WITHOUT_GHOSTSCRIPT();
    TTempDir dir;
    drawings::WriteCairoPdf(dir.File("text.pdf"), 595, 842, "Kontaktbogen", false);
    const TProcessResult run = Render("pdf", dir.File("text.pdf"));
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    testutil::WriteFileBytes(dir.File("piece.eps"), run.Out);
    const TProcessResult pdf = RunProcess("gs",
        { "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dEPSCrop", "-sDEVICE=pdfwrite",
            "-sOutputFile=" + dir.File("piece.pdf"), dir.File("piece.eps") });
    ASSERT_EQ(pdf.ExitCode, 0) << pdf.Err;
    const TProcessResult fonts = RunProcess("pdffonts", { dir.File("piece.pdf") });
    ASSERT_EQ(fonts.ExitCode, 0) << fonts.Err;
    // Below the two heading lines every font says "yes" in the column "emb".
    std::istringstream lines(fonts.Out);
    std::string line;
    int listed = 0;
    for (int n = 0; std::getline(lines, line); ++n) {
        if (n < 2)
            continue;
        ++listed;
        EXPECT_NE(line.find(" yes "), std::string::npos) << line;
    }
    EXPECT_GT(listed, 0);
    const TProcessResult text = RunProcess("pdftotext", { dir.File("piece.pdf"), "-" });
    EXPECT_NE(text.Out.find("Kontaktbogen"), std::string::npos) << text.Out;
}

// What PostScript cannot say (transparency) becomes an image; a small cell needs fewer pixels.
TEST(RenderPieceTransparencyTest, TransparentPartsBecomeImagesSizedForTheCell)
{
    SKIP_WITHOUT_GHOSTSCRIPT();
    TTempDir dir;
    drawings::WriteCairoPdf(dir.File("alpha.pdf"), 595, 842, "Alpha", true);
    const TProcessResult full = Render("pdf", dir.File("alpha.pdf"));
    const TProcessResult small = Render("pdf", dir.File("alpha.pdf"), 100);
    ASSERT_EQ(full.ExitCode, 0) << full.Err;
    ASSERT_EQ(small.ExitCode, 0) << small.Err;
    // The half-transparent square is 200 points wide: at 300 dpi 834 pixels; shrunk into a
    // cell of 100 points from a page of 842, 300 dpi on paper need a ninth of that.
    EXPECT_EQ(ImageWidth(full.Out), 834);
    EXPECT_EQ(ImageWidth(small.Out), 100);
    testutil::WriteFileBytes(dir.File("alpha.eps"), full.Out);
    EXPECT_TRUE(testutil::CheckWithGhostscript(dir.File("alpha.eps")).Ok);
    // An opaque page has nothing to draw as an image.
    drawings::WriteCairoPdf(dir.File("opaque.pdf"), 595, 842, "Alpha", false);
    const TProcessResult opaque = Render("pdf", dir.File("opaque.pdf"));
    EXPECT_EQ(ImageWidth(opaque.Out), 0);
}

// References out of the drawing are never followed: not a file by absolute file: URL, not one
// beside the drawing, not a network address. Each would paint the whole drawing black.
TEST(RenderPieceSvgTest, ExternalReferencesAreNotLoaded)
{
    SKIP_WITHOUT_GHOSTSCRIPT();
    TTempDir dir;
    testutil::WriteFileBytes(dir.File("black.png"), drawings::BlackPng(10));
    const std::string image = "<image x=\"0\" y=\"0\" width=\"100\" height=\"100\" href=\"";
    for (const std::string& reference : { "file://" + dir.File("black.png"),
             std::string("black.png"), std::string("http://127.0.0.1:9/black.png") }) {
        SCOPED_TRACE(reference);
        testutil::WriteFileBytes(
            dir.File("ref.svg"), Svg("width=\"100\" height=\"100\"", image + reference + "\"/>"));
        const TProcessResult run = Render("svg", dir.File("ref.svg"));
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        EXPECT_TRUE(InkBox(dir, run.Out).empty());
    }
    // The same picture inline (a data: URL) is drawn: the check above can see an image.
    const std::string png = drawings::BlackPng(10);
    const QByteArray base64 = QByteArray(png.data(), static_cast<qsizetype>(png.size())).toBase64();
    testutil::WriteFileBytes(dir.File("inline.svg"),
        Svg("width=\"100\" height=\"100\"",
            image + "data:image/png;base64," + base64.toStdString() + "\"/>"));
    const TProcessResult inlined = Render("svg", dir.File("inline.svg"));
    ASSERT_EQ(inlined.ExitCode, 0) << inlined.Err;
    EXPECT_EQ(InkBox(dir, inlined.Out), (std::vector<int> { 0, 0, 75, 75 }));
}

struct TFailureCase
{
    const char* Name;
    const char* Kind;
    std::function<std::string(const TTempDir&)> Make; // the file's path
    const char* Reason; // a part of the message on standard error
};

void PrintTo(const TFailureCase& Case, std::ostream* Out) { *Out << Case.Name; }

class RenderPieceFailureTest : public ::testing::TestWithParam<TFailureCase>
{
};

TEST_P(RenderPieceFailureTest, SaysWhyAndWritesNoPiece)
{
    const TFailureCase& c = GetParam();
    TTempDir dir;
    const TProcessResult run = Render(c.Kind, c.Make(dir));
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_NE(run.Err.find(c.Reason), std::string::npos) << run.Err;
    EXPECT_EQ(run.Out.find("showpage"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Failures, RenderPieceFailureTest,
    ::testing::Values(TFailureCase { "EncryptedPdf", "pdf",
                          [](const TTempDir& Dir) {
                              drawings::WritePdf(
                                  Dir.File("plain.pdf"), { { "0 g 0 0 10 10 re f" } });
                              RunProcess("qpdf",
                                  { "--encrypt", "geheim", "besitzer", "256", "--",
                                      Dir.File("plain.pdf"), Dir.File("locked.pdf") });
                              return Dir.File("locked.pdf");
                          },
                          "verschlüsselt" },
        TFailureCase { "BrokenPdf", "pdf",
            [](const TTempDir& Dir) {
                testutil::WriteFileBytes(Dir.File("broken.pdf"), "%PDF-1.4\nkein PDF\n");
                return Dir.File("broken.pdf");
            },
            "Keine lesbare PDF-Datei" },
        TFailureCase { "BrokenSvg", "svg",
            [](const TTempDir& Dir) {
                testutil::WriteFileBytes(Dir.File("broken.svg"), "<svg><rect</svg>");
                return Dir.File("broken.svg");
            },
            "Keine lesbare SVG-Zeichnung" },
        // A named pipe would keep an open waiting for a writer that never comes.
        TFailureCase { "NamedPipe", "pdf",
            [](const TTempDir& Dir) {
                RunProcess("mkfifo", { Dir.File("rohr.pdf") });
                return Dir.File("rohr.pdf");
            },
            "keine gewöhnliche Datei" },
        TFailureCase { "MissingFile", "pdf",
            [](const TTempDir& Dir) { return Dir.File("nicht-da.pdf"); },
            "lässt sich nicht lesen" }),
    [](const ::testing::TestParamInfo<TFailureCase>& Info) {
        return std::string(Info.param.Name);
    });

TEST(RenderPieceUsageTest, OutputGoesToTheNamedFileInstead)
{
    TTempDir dir;
    drawings::WritePdf(dir.File("a.pdf"), { { "0 g 0 0 10 10 re f", "0 0 100 100" } });
    const TProcessResult run =
        RunProcess(MOSAIKOR_RENDER, { "--pdf", "--output", dir.File("a.eps"), dir.File("a.pdf") });
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_TRUE(run.Out.empty());
    EXPECT_EQ(drawings::BoundingBox(testutil::ReadFileBytes(dir.File("a.eps"))),
        (std::vector<int> { 0, 0, 100, 100 }));
}

TEST(RenderPieceUsageTest, WithoutKindOrFileItSaysHowToCallIt)
{
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>> {
             {}, { "--pdf" }, { "a.pdf" }, { "--pdf", "--cell", "x", "a.pdf" } }) {
        const TProcessResult run = RunProcess(MOSAIKOR_RENDER, args);
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_NE(run.Err.find("Aufruf: mosaikor-render"), std::string::npos);
    }
}

} // namespace
