// PDF files and SVG drawings on a sheet through mosaikor-cli, with the real renderer, the real
// Ghostscript and a cache folder of each test's own: vectors and fonts kept, the failures of
// single files reported while the sheet goes on, the cache used and renewed.
#include "DrawingFixtures.h"
#include "testutil.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testutil::TProcessResult;
using testutil::TTempDir;
using TArgs = std::vector<std::string>;

bool Contains(const std::string& Text, const std::string& Part)
{
    return Text.find(Part) != std::string::npos;
}

int Count(const std::string& Text, const std::string& Part)
{
    int count = 0;
    for (std::size_t at = Text.find(Part); at != std::string::npos; at = Text.find(Part, at + 1))
        ++count;
    return count;
}

std::string Svg(const std::string& Body)
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"50\">" + Body
        + "</svg>\n";
}

class CliDrawingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_GHOSTSCRIPT();
        // The pieces go into the test's own cache, never the user's.
        qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(FCache.Path()));
    }

    TProcessResult Cli(const TArgs& Args, int TimeoutMs = 120000)
    {
        TArgs args { "--directory", FDir.Path() };
        args.insert(args.end(), Args.begin(), Args.end());
        return testutil::RunProcess(MOSAIKOR_CLI, args, {}, TimeoutMs);
    }

    // The renderers at work on File (pgrep's lines, empty when none).
    std::string RenderersOf(const std::string& File) const
    {
        return testutil::RunProcess("pgrep", { "-f", "mosaikor-render.*" + FDir.File(File) }).Out;
    }

    // mosaikor-cli started on Pattern into bogen.ps; the renderers on File once one is at
    // work (empty if none came within 10 s).
    std::string StartUntilRendering(
        QProcess& Cli, const std::string& Pattern, const std::string& File) const
    {
        Cli.start(QStringLiteral(MOSAIKOR_CLI),
            { QStringLiteral("--directory"), QString::fromStdString(FDir.Path()),
                QStringLiteral("--output"), QStringLiteral("bogen.ps"),
                QString::fromStdString(Pattern) });
        if (!Cli.waitForStarted(10000))
            return {};
        std::string pids;
        testutil::WaitUntil(
            [&] { return !(pids = RenderersOf(File)).empty(); }, std::chrono::seconds(10));
        return pids;
    }

    std::vector<fs::path> CachedPieces() const
    {
        std::vector<fs::path> pieces;
        const fs::path folder = fs::path(FCache.Path()) / "mosaikor";
        if (fs::exists(folder)) {
            for (const auto& entry : fs::directory_iterator(folder))
                pieces.push_back(entry.path());
        }
        return pieces;
    }

    TTempDir FDir;
    TTempDir FCache;
};

// The drawings keep their vectors and fonts through to the sheet's PDF: Ghostscript's PDF of
// the sheet has the page's font embedded, and the page's text is found in it, beside every
// caption.
TEST_F(CliDrawingsTest, PdfAndSvgCellsKeepTheirFontsAndText)
{
    drawings::WriteCairoPdf(FDir.File("brief.pdf"), 595, 842, "Kontaktbogen", false);
    drawings::WriteCairoPdf(FDir.File("quer.pdf"), 842, 595, "Querformat", true);
    drawings::WritePdf(
        FDir.File("gedreht.pdf"), { { "0 g 0 0 100 50 re f", "0 0 200 100", "/Rotate 90" } });
    testutil::WriteFileBytes(
        FDir.File("plan.svg"), Svg("<rect width=\"50\" height=\"50\" fill=\"black\"/>"));
    testutil::WriteFileBytes(FDir.File("plan.svgz"),
        testutil::RunProcess("gzip", { "-c", "-n" }, Svg("<circle cx=\"25\" cy=\"25\" r=\"20\"/>"))
            .Out);

    const TProcessResult run = Cli({ "--output", "bogen.pdf", "*.pdf", "*.svg", "*.svgz" });
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_TRUE(Contains(run.Err, "5 Dateien verarbeitet")) << run.Err;

    const TProcessResult fonts = testutil::RunProcess("pdffonts", { FDir.File("bogen.pdf") });
    ASSERT_EQ(fonts.ExitCode, 0) << fonts.Err;
    // The caption's Helvetica is the printer's; the pages' own fonts are embedded.
    std::istringstream lines(fonts.Out);
    std::string line;
    int embedded = 0;
    for (int n = 0; std::getline(lines, line); ++n) {
        if (n >= 2 && !Contains(line, "Helvetica")) {
            EXPECT_TRUE(Contains(line, " yes ")) << line;
            ++embedded;
        }
    }
    EXPECT_GE(embedded, 2) << fonts.Out;
    const TProcessResult text = testutil::RunProcess("pdftotext", { FDir.File("bogen.pdf"), "-" });
    for (const char* expected : { "Kontaktbogen", "Querformat", "brief.pdf", "quer.pdf",
             "gedreht.pdf", "plan.svg", "plan.svgz" })
        EXPECT_TRUE(Contains(text.Out, expected)) << expected << "\n" << text.Out;
}

// The same files give the same sheet, whenever their pieces were rendered: a sheet whose
// pieces come from the cache, and one whose pieces are rendered anew a second later, are the
// first one byte for byte, for a PDF page and an SVG drawing with text alike.
TEST_F(CliDrawingsTest, ColdAndWarmCachesGiveTheSameSheet)
{
    drawings::WriteCairoPdf(FDir.File("brief.pdf"), 595, 842, "Kontaktbogen", false);
    testutil::WriteFileBytes(FDir.File("plan.svg"),
        Svg("<rect width=\"50\" height=\"50\"/><text x=\"10\" y=\"40\">Plan</text>"));
    const auto sheet = [this] {
        const TProcessResult run = Cli({ "--output", "bogen.ps", "*.pdf", "*.svg" });
        EXPECT_EQ(run.ExitCode, 0) << run.Err;
        return testutil::ReadFileBytes(FDir.File("bogen.ps"));
    };
    const std::time_t began = std::time(nullptr);
    const std::string cold = sheet();
    ASSERT_EQ(CachedPieces().size(), 2u);
    EXPECT_EQ(sheet(), cold) << "the pieces from the cache";
    // Another second, another cache: the pieces are rendered again.
    ASSERT_TRUE(testutil::WaitUntil(
        [began] { return std::time(nullptr) > began; }, std::chrono::seconds(2)));
    TTempDir otherCache;
    qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(otherCache.Path()));
    EXPECT_EQ(sheet(), cold) << "the pieces rendered anew";
    EXPECT_FALSE(Contains(cold, "%%CreationDate"));
}

// Each file that cannot be rendered is named with its reason and passed over; the others are
// placed and the exit status says that something was left out.
TEST_F(CliDrawingsTest, EncryptedAndBrokenFilesArePassedOverWithTheirReason)
{
    drawings::WritePdf(FDir.File("gut.pdf"), { { "0 g 0 0 10 10 re f" } });
    drawings::WritePdf(FDir.File("offen.pdf"), { { "0 g 0 0 10 10 re f" } });
    ASSERT_EQ(testutil::RunProcess("qpdf",
                  { "--encrypt", "geheim", "besitzer", "256", "--", FDir.File("offen.pdf"),
                      FDir.File("geheim.pdf") })
                  .ExitCode,
        0);
    fs::remove(FDir.File("offen.pdf"));
    testutil::WriteFileBytes(FDir.File("kaputt.pdf"), "%PDF-1.4\nkein PDF\n");
    testutil::WriteFileBytes(
        FDir.File("kaputt.svg"), "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect");

    const TProcessResult run = Cli({ "--output", "bogen.ps", "*.pdf", "*.svg" });
    EXPECT_EQ(run.ExitCode, 3) << run.Err;
    EXPECT_TRUE(Contains(run.Err, "Fehler beim Lesen von " + FDir.File("geheim.pdf") + "\n"))
        << run.Err;
    EXPECT_TRUE(Contains(run.Err, "verschlüsselt")) << run.Err;
    EXPECT_TRUE(Contains(run.Err, "Fehler beim Lesen von " + FDir.File("kaputt.pdf") + "\n"))
        << run.Err;
    EXPECT_TRUE(Contains(run.Err, "Keine lesbare PDF-Datei")) << run.Err;
    EXPECT_TRUE(Contains(run.Err, "Fehler beim Lesen von " + FDir.File("kaputt.svg") + "\n"))
        << run.Err;
    EXPECT_TRUE(Contains(run.Err, "1 Dateien verarbeitet")) << run.Err;
    const std::string sheet = testutil::ReadFileBytes(FDir.File("bogen.ps"));
    EXPECT_TRUE(Contains(sheet, "(gut.pdf) show"));
    EXPECT_FALSE(Contains(sheet, "(geheim.pdf) show"));
    EXPECT_TRUE(testutil::CheckWithGhostscript(FDir.File("bogen.ps")).Ok);
}

// A file on which the renderer never finishes costs its cell and its time limit, nothing more:
// the renderer is ended, the cell is marked, the files after it are placed, and the exit status
// is 3.
TEST_F(CliDrawingsTest, ARendererThatHangsIsEndedAfterItsTime)
{
    testutil::WriteFileBytes(FDir.File("a-endlos.pdf"), drawings::EndlessPdfBytes());
    drawings::WritePdf(FDir.File("b-gut.pdf"), { { "0 g 0 0 10 10 re f" } });
    const auto start = std::chrono::steady_clock::now();
    const TProcessResult run = Cli({ "--output", "bogen.ps", "*.pdf" }, 90000);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(run.ExitCode, 3) << run.Err;
    EXPECT_TRUE(Contains(run.Err, "Fehler beim Lesen von " + FDir.File("a-endlos.pdf") + "\n"))
        << run.Err;
    EXPECT_TRUE(Contains(run.Err, "nach 30 s nicht fertig")) << run.Err;
    // Ended by its limit, not left running to the test's own.
    EXPECT_LT(took, std::chrono::seconds(60));
    const std::string sheet = testutil::ReadFileBytes(FDir.File("bogen.ps"));
    EXPECT_TRUE(Contains(sheet, "(a-endlos.pdf) show"));
    EXPECT_TRUE(Contains(sheet, "(b-gut.pdf) show"));
    // The marked cell draws its mark unconditionally: "true" before the mark's procedure.
    EXPECT_TRUE(Contains(sheet, "true\r\n{ gsave mark")) << sheet.substr(0, 2000);
    const testutil::TGhostscriptResult checked =
        testutil::CheckWithGhostscript(FDir.File("bogen.ps"));
    EXPECT_TRUE(checked.Ok) << checked.Output;
    EXPECT_TRUE(CachedPieces().size() == 1) << "only the good file's piece is kept";
}

// Cancelling does not wait for a renderer that hangs: the job ends at once with the signal's
// status, and the renderer goes with it.
TEST_F(CliDrawingsTest, ASignalEndsTheJobWhileARendererHangs)
{
    testutil::WriteFileBytes(FDir.File("endlos.pdf"), drawings::EndlessPdfBytes());
    const auto renderer = [this] { return RenderersOf("endlos.pdf"); };
    QProcess cli;
    ASSERT_FALSE(StartUntilRendering(cli, "endlos.pdf", "endlos.pdf").empty())
        << "the renderer never started";
    const auto start = std::chrono::steady_clock::now();
    cli.terminate();
    ASSERT_TRUE(cli.waitForFinished(10000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(cli.exitCode(), 128 + 15);
    // No renderer of this job is left, and no document cut short.
    testutil::WaitUntil([&] { return renderer().empty(); }, std::chrono::seconds(1));
    EXPECT_TRUE(renderer().empty());
    EXPECT_FALSE(fs::exists(FDir.File("bogen.ps")));
}

// A renderer that crashes costs its cell only, as one that hangs does: the real renderer is
// ended by SIGABRT (a failed assertion's signal, which no sanitizer intercepts) while it works
// on a file it never finishes; the cell is marked with the signal in the message, the file after
// it is placed, nothing of the crash is cached, and the exit status is 3.
TEST_F(CliDrawingsTest, ARendererThatCrashesCostsItsCellOnly)
{
    testutil::WriteFileBytes(FDir.File("a-absturz.pdf"), drawings::EndlessPdfBytes());
    drawings::WritePdf(FDir.File("b-gut.pdf"), { { "0 g 0 0 10 10 re f" } });
    QProcess cli;
    const std::string pids = StartUntilRendering(cli, "*.pdf", "a-absturz.pdf");
    ASSERT_FALSE(pids.empty()) << "the renderer never started";
    for (std::size_t at = 0; at < pids.size();) {
        const std::size_t end = std::min(pids.find('\n', at), pids.size());
        const std::string pid = pids.substr(at, end - at);
        if (!pid.empty()) {
            EXPECT_EQ(testutil::RunProcess("kill", { "-ABRT", pid }).ExitCode, 0) << pid;
        }
        at = end + 1;
    }
    ASSERT_TRUE(cli.waitForFinished(20000)) << "the job waited for the crashed renderer";
    const std::string err = cli.readAllStandardError().toStdString();
    EXPECT_EQ(cli.exitCode(), 3) << err;
    EXPECT_TRUE(Contains(err, "Fehler beim Lesen von " + FDir.File("a-absturz.pdf") + "\n")) << err;
    EXPECT_TRUE(Contains(err, "Das Zeichnen der Datei ist abgebrochen (Signal 6).")) << err;
    const std::string sheet = testutil::ReadFileBytes(FDir.File("bogen.ps"));
    EXPECT_TRUE(Contains(sheet, "(a-absturz.pdf) show"));
    EXPECT_TRUE(Contains(sheet, "(b-gut.pdf) show"));
    EXPECT_TRUE(Contains(sheet, "true\r\n{ gsave mark")) << "the crashed file's cell is marked";
    const testutil::TGhostscriptResult checked =
        testutil::CheckWithGhostscript(FDir.File("bogen.ps"));
    EXPECT_TRUE(checked.Ok) << checked.Output;
    EXPECT_TRUE(CachedPieces().size() == 1) << "only the good file's piece is kept";
}

// The second sheet of the same files renders nothing: its pieces come from the cache (a mark
// put into the cached piece shows up in the sheet). A file that changes is rendered again.
TEST_F(CliDrawingsTest, TheCacheServesTheSecondSheetAndRenewsAChangedFile)
{
    drawings::WritePdf(FDir.File("seite.pdf"), { { "0 g 0 0 10 10 re f" } });
    ASSERT_EQ(Cli({ "--output", "eins.ps", "seite.pdf" }).ExitCode, 0);
    const std::vector<fs::path> pieces = CachedPieces();
    ASSERT_EQ(pieces.size(), 1u);
    {
        std::ofstream piece(pieces[0], std::ios::app | std::ios::binary);
        piece << "% aus dem Zwischenspeicher\n";
    }
    const TProcessResult second = Cli({ "--output", "zwei.ps", "seite.pdf" });
    ASSERT_EQ(second.ExitCode, 0) << second.Err;
    EXPECT_TRUE(
        Contains(testutil::ReadFileBytes(FDir.File("zwei.ps")), "% aus dem Zwischenspeicher"));

    // Changed: another size and time of change, so another key.
    drawings::WritePdf(FDir.File("seite.pdf"), { { "0 g 0 0 20 20 re f", "0 0 300 300" } });
    const TProcessResult third = Cli({ "--output", "drei.ps", "seite.pdf" });
    ASSERT_EQ(third.ExitCode, 0) << third.Err;
    const std::string sheet = testutil::ReadFileBytes(FDir.File("drei.ps"));
    EXPECT_FALSE(Contains(sheet, "% aus dem Zwischenspeicher"));
    EXPECT_TRUE(Contains(sheet, "%%BoundingBox: 0 0 300 300"));
    EXPECT_EQ(CachedPieces().size(), 2u);
}

// A page whose PostScript Ghostscript refuses (a Type 1 font with a decimal comma in its
// /BlueScale) is made again by Ghostscript's eps2write, keeps the page's box and is drawn.
TEST_F(CliDrawingsTest, APageGhostscriptRefusesIsMadeAgainByEps2write)
{
    struct TCase
    {
        const char* Extra;
        std::vector<int> Box;
    };
    // Upright as the renderer's own piece has it, also when the page is turned.
    for (const TCase& c :
        { TCase { "", { 0, 0, 300, 100 } }, TCase { "/Rotate 90", { 0, 0, 100, 300 } } }) {
        SCOPED_TRACE(c.Extra);
        fs::remove_all(fs::path(FCache.Path()) / "mosaikor");
        testutil::WriteFileBytes(
            FDir.File("komma.pdf"), drawings::Type1FontPdfBytes("0,039625", c.Extra));
        // The renderer's own piece is the one Ghostscript refuses: the case is real.
        const TProcessResult own =
            testutil::RunProcess(MOSAIKOR_RENDER, { "--pdf", FDir.File("komma.pdf") });
        ASSERT_EQ(own.ExitCode, 0) << own.Err;
        testutil::WriteFileBytes(FDir.File("eigen.eps"), own.Out);
        ASSERT_FALSE(testutil::CheckWithGhostscript(FDir.File("eigen.eps")).Ok);

        const TProcessResult run = Cli({ "--output", "bogen.ps", "--columns", "1", "komma.pdf" });
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        const std::vector<fs::path> pieces = CachedPieces();
        ASSERT_EQ(pieces.size(), 1u);
        const std::string piece = testutil::ReadFileBytes(pieces[0]);
        EXPECT_TRUE(Contains(piece, "(eps2write)"));
        // Dated by nobody: a remade piece is the same whenever it is remade.
        EXPECT_FALSE(Contains(piece, "%%CreationDate:"));
        EXPECT_EQ(drawings::BoundingBox(piece), c.Box);
        const testutil::TGhostscriptResult checked =
            testutil::CheckWithGhostscript(FDir.File("bogen.ps"));
        EXPECT_TRUE(checked.Ok) << checked.Output;
        // The three glyphs are drawn: their ink fills a good part of the one cell.
        const std::vector<testutil::TGrayPage> pages =
            testutil::RenderPages(FDir.File("bogen.ps"), 36);
        ASSERT_GE(pages.size(), 1u);
        EXPECT_GT(pages[0].InkIn(0, 0, 600, 850, 36), 1500);
    }
}

// A name that Ghostscript would read as something else (a word that begins with "@" is a file
// of switches, one with "-" a switch) reaches it as a file all the same, also from a directory
// given relative to the current one.
TEST_F(CliDrawingsTest, NamesThatLookLikeGhostscriptSwitchesStayFiles)
{
    for (const std::string name : { "@komma.pdf", "-dNOSAFER" }) {
        SCOPED_TRACE(name);
        testutil::WriteFileBytes(FDir.File(name), drawings::Type1FontPdfBytes("0,039625"));
        const TProcessResult run = testutil::RunProcess(MOSAIKOR_CLI,
            { "--directory", ".", "--output", "bogen.ps", "--", name }, {}, 120000, FDir.Path());
        EXPECT_EQ(run.ExitCode, 0) << run.Err;
        EXPECT_TRUE(Contains(testutil::ReadFileBytes(FDir.File("bogen.ps")), "(eps2write)"));
        fs::remove(FDir.File(name));
    }
}

// The counts of the progress line on a terminal ("\r\x1b[K" COUNT " " PATH).
std::vector<int> ProgressCounts(const std::string& Screen)
{
    std::vector<int> counts;
    const std::string start = "\x1b[K";
    for (std::size_t at = Screen.find(start); at != std::string::npos;
         at = Screen.find(start, at + 1)) {
        std::size_t end = at + start.size();
        while (end < Screen.size() && std::isdigit(static_cast<unsigned char>(Screen[end])))
            ++end;
        if (end > at + start.size() && end < Screen.size() && Screen[end] == ' ')
            counts.push_back(std::stoi(Screen.substr(at + start.size(), end - at - start.size())));
    }
    return counts;
}

// The progress line counts placed files: a drawing that it names while it is rendered and that
// is then passed over as unreadable is not counted, before or after the file that is placed.
TEST_F(CliDrawingsTest, AFilePassedOverIsNotCountedByTheProgress)
{
    // script(1) gives the program a terminal; its transcript holds what the terminal got.
    const QString script = QStandardPaths::findExecutable("script");
    if (script.isEmpty())
        GTEST_SKIP() << "script(1) is not installed";
    testutil::WriteFileBytes(FDir.File("gut.eps"),
        "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n0 0 moveto 10 10 lineto stroke\n");
    testutil::WriteFileBytes(FDir.File("x.pdf"), "%PDF-1.4\n\x01\x7f kein PDF \xff\xfe\n");
    for (const char* files : { "x.pdf gut.eps", "gut.eps x.pdf" }) {
        SCOPED_TRACE(files);
        // A cache of its own, so that the renderer runs for each order.
        TTempDir cache;
        qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(cache.Path()));
        const std::string command =
            std::string(MOSAIKOR_CLI) + " -d '" + FDir.Path() + "' -o bogen.ps " + files;
        const TProcessResult run = testutil::RunProcess(
            script.toStdString(), { "-qec", command, FDir.File("typescript") });
        EXPECT_EQ(run.ExitCode, 3) << run.Err;
        const std::string screen = testutil::ReadFileBytes(FDir.File("typescript"));
        EXPECT_TRUE(Contains(screen, "\x1b[K1 " + FDir.File("gut.eps"))) << screen;
        EXPECT_TRUE(Contains(screen, "Fehler beim Lesen von " + FDir.File("x.pdf"))) << screen;
        EXPECT_TRUE(Contains(screen, "1 Dateien verarbeitet")) << screen;
        const std::vector<int> counts = ProgressCounts(screen);
        ASSERT_FALSE(counts.empty()) << screen;
        EXPECT_EQ(*std::max_element(counts.begin(), counts.end()), 1) << screen;
    }
}

// Copies and repeated names use one piece: every copy's cell is there, one rendering made it.
TEST_F(CliDrawingsTest, CopiesShareOnePiece)
{
    for (int i = 0; i < 12; ++i)
        testutil::WriteFileBytes(FDir.File("z" + std::to_string(10 + i) + ".svg"),
            Svg("<rect width=\"" + std::to_string(10 + i) + "\" height=\"50\"/>"));
    const TProcessResult run = Cli({ "--output", "bogen.ps", "--copies", "2", "*.svg" });
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const std::string sheet = testutil::ReadFileBytes(FDir.File("bogen.ps"));
    EXPECT_EQ(Count(sheet, "%%BeginDocument: (z"), 24);
    EXPECT_EQ(CachedPieces().size(), 12u);
    // The sheet lists them in the order of the file box, whatever order the workers took.
    EXPECT_LT(sheet.find("(z10.svg) show"), sheet.find("(z21.svg) show"));
}

} // namespace
