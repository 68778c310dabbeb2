// mosaikor-cli as a user runs it: real files, the real program, Ghostscript as the reader.
#include "testutil.h"

#include <QProcess>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;
using testutil::SplitCrLf;
using testutil::TProcessResult;
using testutil::TTempDir;
using TArgs = std::vector<std::string>;
using TLines = std::vector<std::string>;

// Arguments reach the program as they stand: "a.eps;b.eps" stays one argument, and "*.eps" is a
// pattern that the program itself has to look up. Args leaves out the program's own name.
TProcessResult Cli(const TArgs& Args) { return testutil::RunProcess(MOSAIKOR_CLI, Args); }

// The bundled samples, copied so that the documents are written beside them in a folder of
// the test's own.
void CopySamples(const TTempDir& Dir)
{
    // copy_file without options throws for a subfolder and for a name that already exists, so the
    // samples must be plain files and Dir must not yet hold files of the same names.
    for (const auto& entry : fs::directory_iterator(fs::path(MOSAIKOR_SOURCE_DIR) / "samples"))
        fs::copy_file(entry.path(), fs::path(Dir.Path()) / entry.path().filename());
}

// Box is pasted in as text and is not compared with the drawing, which is the same short diagonal
// for all callers. So a box without size, "5 5 5 5", can be asked for as well.
std::string Eps(const std::string& Box)
{
    return "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: " + Box
        + "\nnewpath 0 0 moveto 10 10 lineto stroke\nshowpage\n%%EOF\n";
}

// Starting at 101 keeps the numbers three digits long, so the order of the names is the order of
// the numbers: f109.eps comes before f110.eps, whereas f10.eps would come before f9.eps.
void MakeFiles(const TTempDir& Dir, int Count)
{
    for (int i = 1; i <= Count; ++i)
        testutil::WriteFileBytes(
            Dir.File("f" + std::to_string(100 + i) + ".eps"), Eps("0 0 100 100"));
}

TLines Matching(const TLines& Lines, const std::string& End)
{
    TLines found;
    for (const std::string& line : Lines) {
        // The lengths are compared first because the subtraction is unsigned: for a line shorter
        // than End it would wrap round to a huge position, for which compare throws out_of_range.
        if (line.size() >= End.size()
            && line.compare(line.size() - End.size(), End.size(), End) == 0)
            found.push_back(line);
    }
    return found;
}

// Looks at the name itself without following a link, so a dangling link counts as existing. A
// plain exists() on the path would answer false for it.
bool Exists(const std::string& Path) { return fs::exists(fs::symlink_status(Path)); }

// The text of the document is checked first and Ghostscript comes last, so the text checks still
// run where Ghostscript is missing. Cells are 6 cm wide with 1 cm between them, so the caption
// lines lie 7 cm apart, at 22.6 and 15.6 cm.
TEST(CliEndToEndTest, TheSamplesMakeOneSheetInColumnsOfThree)
{
    TTempDir dir;
    CopySamples(dir);
    const TProcessResult run =
        Cli({ "--directory", dir.Path(), "--columns", "3", "--output", "sheet.ps", "*.eps" });
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    // Standard error is no terminal here: no progress, only the result.
    EXPECT_EQ(run.Err, "6 Dateien verarbeitet\n");
    EXPECT_EQ(run.Out, "");

    const TLines lines = SplitCrLf(testutil::ReadFileBytes(dir.File("sheet.ps")));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "%!PS-Adobe");
    EXPECT_EQ(lines.back(), "%%EOF");
    // The captions in the fixed order of the names, the parentheses escaped, the umlauts in
    // Windows-1252.
    const TLines captions = Matching(lines, ".eps) show");
    EXPECT_EQ(captions,
        // "\x65" is the "e" after the "ß": a letter there would run into the escape before it.
        (TLines { "(Gr\xF6\xDF\x65.eps) show", "(haus.eps) show", "(landschaft.eps) show",
            "(plan \\(neu\\).eps) show", "(sonne.eps) show", "(stern.eps) show" }));
    // Six cells on the first line pair of the page, two lines of three.
    EXPECT_EQ(Matching(lines, " cm 22.6 cm moveto").size(), 3u);
    EXPECT_EQ(Matching(lines, " cm 15.6 cm moveto").size(), 3u);

    SKIP_WITHOUT_GHOSTSCRIPT();
    const testutil::TGhostscriptResult gs = testutil::CheckWithGhostscript(dir.File("sheet.ps"));
    EXPECT_TRUE(gs.Ok) << gs.Output;
    EXPECT_EQ(gs.Pages, 1) << gs.Output;
}

// One command line and the pages it must give. Name becomes part of the test's name, so it must be
// unique in the table and made of letters, digits and underscores.
struct TGhostscriptCase
{
    const char* Name;
    TArgs Options;
    int Files; // generated files f101.eps ...; 0: the samples
    int Pages;
};

class CliGhostscriptTest : public testing::TestWithParam<TGhostscriptCase>
{
};

// Counts the pages twice: as the document states them in its trailer and as Ghostscript finds
// them. The two could differ, for instance over an empty last sheet.
TEST_P(CliGhostscriptTest, RendersWithoutErrorAndWithItsPages)
{
    SKIP_WITHOUT_GHOSTSCRIPT();
    const TGhostscriptCase& c = GetParam();
    TTempDir dir;
    if (c.Files == 0)
        CopySamples(dir);
    else
        MakeFiles(dir, c.Files);
    TArgs args { "-q", "-d", dir.Path(), "-o", "doc.ps" };
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    args.push_back("*.eps");
    const TProcessResult run = Cli(args);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;

    const std::string doc = testutil::ReadFileBytes(dir.File("doc.ps"));
    const TLines lines = SplitCrLf(doc);
    // Needed before the next index: with fewer than two lines, the unsigned size() - 2 would wrap
    // round.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "%%Pages: " + std::to_string(c.Pages));
    const testutil::TGhostscriptResult gs = testutil::CheckWithGhostscript(dir.File("doc.ps"));
    EXPECT_TRUE(gs.Ok) << gs.Output;
    EXPECT_EQ(gs.Pages, c.Pages) << gs.Output;
}

// The page counts follow from the cells that fit. In three columns a cell and its gap take 7 cm,
// so four lines fit and twelve files fill a page. A page filled to its last cell is followed by an
// empty one: twelve files give 2 pages, and six samples at two to a page give 3 + 1 = 4. Thirteen
// files also give 2, the last one standing on the second page. On the 21.6 cm paper, ten columns
// without margins make cells of 2.16 cm, so thirty files take just three lines.
INSTANTIATE_TEST_SUITE_P(Documents, CliGhostscriptTest,
    testing::Values(TGhostscriptCase { "SamplesInRowsOfTwoEndWithAnEmptySheet", {}, 0, 4 },
        TGhostscriptCase {
            "SamplesTwoCopiesDuplex", { "--columns", "3", "--copies", "2", "--duplex" }, 0, 2 },
        TGhostscriptCase { "SamplesLandscape", { "--columns", "4", "--landscape" }, 0, 1 },
        TGhostscriptCase { "SamplesTimesBoldItalic",
            { "--font", "times", "--bold", "--italic", "--font-size", "14" }, 0, 4 },
        TGhostscriptCase { "TwelveFillAPageAndLeaveAnEmptySheet", { "--columns", "3" }, 12, 2 },
        TGhostscriptCase { "ThirteenInColumnsOfThree", { "--columns", "3" }, 13, 2 },
        TGhostscriptCase { "LetterPaperTightMargins",
            { "--paper", "21.6x27.9", "--margins", "0,0,0,0", "--distance", "0", "--columns",
                "10" },
            30, 1 }),
    [](const testing::TestParamInfo<TGhostscriptCase>& param) { return param.param.Name; });

TEST(CliEndToEndTest, ThePictureLandsInItsCell)
{
    SKIP_WITHOUT_GHOSTSCRIPT();
    // A filled square in the first cell of the default columns layout: 0.5 to 6.5 cm across,
    // 23.1 to 29.1 cm up. Nothing else on the page but its caption half a gap below.
    TTempDir dir;
    // The square fills its box, and the box does not start at the origin. The picture therefore
    // lands in the cell only when it is both moved by the box's lower left corner, 100 200, and
    // shrunk from 200 points to 6 cm, about 170 points.
    testutil::WriteFileBytes(dir.File("box.eps"),
        "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 100 200 300 400\n100 200 200 200 rectfill\n");
    const TProcessResult run =
        Cli({ "-d", dir.Path(), "--columns", "3", "-o", "doc.ps", "box.eps" });
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    std::string output;
    const auto pages = testutil::RenderPages(dir.File("doc.ps"), 36, &output);
    ASSERT_EQ(pages.size(), 1u) << output;
    const double cm = 28.35;
    const auto& page = pages[0];
    const double inner = 0.2 * cm; // keep clear of the edges' anti-aliasing
    // The area in pixels: each side loses the inner rim at both ends, 170.1 - 11.34 = 158.76
    // points, and at 36 dpi a point is half a pixel wide. That makes about 6301 pixels, of which
    // more than 95 % must be inked.
    const double cellArea = (6.0 * cm - 2 * inner) * (6.0 * cm - 2 * inner) * (0.5 * 0.5);
    EXPECT_GT(
        page.InkIn(0.5 * cm + inner, 23.1 * cm + inner, 6.5 * cm - inner, 29.1 * cm - inner, 36),
        0.95 * cellArea);
    EXPECT_EQ(page.InkIn(6.7 * cm, 0, 21.0 * cm, 29.6 * cm, 36), 0); // right of the cell
    EXPECT_EQ(page.InkIn(0, 0, 21.0 * cm, 22.0 * cm, 36), 0); // below the caption
    EXPECT_GT(page.InkIn(0.5 * cm, 22.4 * cm, 3.0 * cm, 23.0 * cm, 36), 0); // the caption
}

struct TExitCase
{
    const char* Name;
    TArgs Args; // "DIR" stands for the test's folder
    int ExitCode;
    const char* Err; // the whole of standard error; "DIR" as above
};

class CliExitTest : public testing::TestWithParam<TExitCase>
{
};

// Works on its own copy of the text: "DIR/text.eps" with the folder /tmp/t1 becomes
// "/tmp/t1/text.eps". The search begins at the front again after each replacement, so the folder's
// path must not itself contain "DIR".
std::string Replace(std::string Text, const std::string& Dir)
{
    for (std::size_t pos; (pos = Text.find("DIR")) != std::string::npos;)
        Text.replace(pos, 3, Dir);
    return Text;
}

// The cases see the same four files: two good ones, one that is no PostScript and one whose box
// has no size. The folder is new for each case, so an out.ps in it comes from this run. Standard
// error is compared as a whole, so an extra or repeated message fails too.
TEST_P(CliExitTest, ExitStatusAndMessages)
{
    const TExitCase& c = GetParam();
    TTempDir dir;
    testutil::WriteFileBytes(dir.File("a.eps"), Eps("0 0 100 100"));
    testutil::WriteFileBytes(dir.File("b.eps"), Eps("0 0 200 100"));
    testutil::WriteFileBytes(dir.File("text.eps"), "plain text, no PostScript\n");
    testutil::WriteFileBytes(dir.File("empty.eps"), Eps("5 5 5 5"));
    TArgs args;
    for (const std::string& a : c.Args)
        args.push_back(Replace(a, dir.Path()));
    const TProcessResult run = Cli(args);
    EXPECT_EQ(run.ExitCode, c.ExitCode);
    EXPECT_EQ(run.Err, Replace(c.Err, dir.Path()));
    // A usage error opens and writes nothing.
    if (c.ExitCode == 2) {
        EXPECT_FALSE(Exists(dir.File("out.ps")));
    }
}

// The command lines are valid here, and the job decides the status: 0 when all was placed, 3 when
// something was passed over, 1 when no document could be made. The final number counts placements,
// not different files: a.eps named twice counts twice, and three copies of it count as 3. In the
// case without room, ten columns need nine gaps, and 9 * 2.5 = 22.5 cm is more than the page's
// width.
INSTANTIATE_TEST_SUITE_P(Runs, CliExitTest,
    testing::Values(TExitCase { "AllPlaced", { "-d", "DIR", "-o", "out.ps", "a.eps", "b.eps" }, 0,
                        "2 Dateien verarbeitet\n" },
        TExitCase { "ItemsJoinedAndSplitAtSemicolons",
            { "-d", "DIR", "-o", "out.ps", "a.eps;b.eps", "a.eps" }, 0, "3 Dateien verarbeitet\n" },
        // An item that finds nothing is named, and the document is still written.
        TExitCase { "NothingMatches", { "-d", "DIR", "-o", "out.ps", "*.none" }, 3,
            "mosaikor-cli: Warnung: keine Datei gefunden für „*.none“\n0 Dateien verarbeitet\n" },
        TExitCase { "AMisspeltNameAmongGoodOnes",
            { "-d", "DIR", "-o", "out.ps", "a.eps;b.epf", "nodir/*.eps", "b.eps" }, 3,
            "mosaikor-cli: Warnung: keine Datei gefunden für „b.epf“\n"
            "mosaikor-cli: Warnung: keine Datei gefunden für „nodir/*.eps“\n2 Dateien "
            "verarbeitet\n" },
        TExitCase { "EachItemIsNamedOnceForAllCopies",
            { "-d", "DIR", "-o", "out.ps", "--copies", "3", "a.eps", "x.eps" }, 3,
            "mosaikor-cli: Warnung: keine Datei gefunden für „x.eps“\n3 Dateien verarbeitet\n" },
        TExitCase { "AnUnreadableFileIsPassedOver",
            { "-d", "DIR", "-o", "out.ps", "a.eps;text.eps" }, 3,
            "mosaikor-cli: Fehler beim Lesen von DIR/text.eps\n1 Dateien verarbeitet\n" },
        TExitCase { "ABoxWithoutSizeIsPassedOver", { "-d", "DIR", "-o", "out.ps", "empty.eps" }, 3,
            "mosaikor-cli: Begrenzungsrahmen ohne Breite und Höhe in DIR/empty.eps\n0 Dateien "
            "verarbeitet\n" },
        TExitCase { "TheOutputCannotBeCreated", { "-d", "DIR", "-o", "missing/out.ps", "a.eps" }, 1,
            "mosaikor-cli: Fehler beim Öffnen von DIR/missing/out.ps\n"
            "Die Datei oder der Ordner wurde nicht gefunden.\n" },
        TExitCase { "NoRoomForACell",
            { "-d", "DIR", "-o", "out.ps", "--columns", "10", "--distance", "2.5", "a.eps" }, 1,
            "mosaikor-cli: Kein Platz für die Bilder: Seitenränder, Abstand und Anzahl lassen "
            "keine "
            "Zelle übrig\n" }),
    [](const testing::TestParamInfo<TExitCase>& param) { return param.param.Name; });

// Mistakes in the command line itself end with status 2. The parser's wording has its own tests;
// here the program must print it with its name in front and a line end behind. Help and version
// ask for no job, so they end with 0 and leave standard error empty.
INSTANTIATE_TEST_SUITE_P(Usage, CliExitTest,
    testing::Values(
        TExitCase { "RowsOutOfRange", { "-d", "DIR", "-o", "out.ps", "--rows", "11", "a.eps" }, 2,
            "mosaikor-cli: ungültiger Wert „11“ für --rows: erlaubt ist eine ganze Zahl von 1 bis "
            "10\n" },
        TExitCase { "CommaInANumber", { "-d", "DIR", "-o", "out.ps", "--distance", "0,5", "a.eps" },
            2,
            "mosaikor-cli: ungültiger Wert „0,5“ für --distance: erlaubt ist eine Zahl in cm von 0 "
            "bis "
            "10, z. B. 1.0\n" },
        TExitCase { "NoTarget", { "-d", "DIR", "a.eps" }, 2,
            "mosaikor-cli: eine der Optionen --output DATEI, --port N (1 bis 4) oder --printer "
            "WARTESCHLANGE ist nötig\n" },
        TExitCase { "TwoTargets", { "-d", "DIR", "-o", "out.ps", "-p", "1", "a.eps" }, 2,
            "mosaikor-cli: --output, --port und --printer schließen einander aus\n" },
        TExitCase { "NoNames", { "-d", "DIR", "-o", "out.ps" }, 2,
            "mosaikor-cli: kein Dateiname und kein Muster angegeben (z. B. '*.eps')\n" },
        TExitCase { "AnEmptyName", { "-d", "DIR", "-o", "out.ps", "a.eps", "" }, 2,
            "mosaikor-cli: leerer Dateiname oder leeres Muster „“: ein Name oder Muster ist nötig "
            "(z. B. '*.eps')\n" },
        TExitCase { "OnlySemicolons", { "-d", "DIR", "-o", "out.ps", ";;" }, 2,
            "mosaikor-cli: leerer Dateiname oder leeres Muster „;;“: ein Name oder Muster ist "
            "nötig (z. B. '*.eps')\n" },
        TExitCase { "UnknownOption", { "-d", "DIR", "-o", "out.ps", "--color", "a.eps" }, 2,
            "mosaikor-cli: unbekannte Option „--color“ (Hilfe: mosaikor-cli --help)\n" },
        TExitCase { "Help", { "--help" }, 0, "" }, TExitCase { "Version", { "--version" }, 0, "" }),
    [](const testing::TestParamInfo<TExitCase>& param) { return param.param.Name; });

TEST(CliEndToEndTest, AnEmptyNameLeavesAnOldDocumentAndADanglingLinkIsNamed)
{
    TTempDir dir;
    testutil::WriteFileBytes(dir.File("a.eps"), Eps("0 0 100 100"));
    testutil::WriteFileBytes(dir.File("old.ps"), "an old document");
    // The empty name must be refused before the output is opened. Opening it for writing first
    // would already have emptied the old document when the error is reported.
    const TProcessResult empty = Cli({ "-d", dir.Path(), "-o", "old.ps", "" });
    EXPECT_EQ(empty.ExitCode, 2);
    EXPECT_EQ(testutil::ReadFileBytes(dir.File("old.ps")), "an old document");

    // gone.eps is never made, so the link stands in the folder but leads nowhere. It is reported
    // like a name that finds nothing, with a warning, and not as a file that failed to be read.
    std::filesystem::create_symlink(dir.File("gone.eps"), dir.File("link.eps"));
    const TProcessResult link = Cli({ "-d", dir.Path(), "-o", "old.ps", "link.eps", "a.eps" });
    EXPECT_EQ(link.ExitCode, 3);
    EXPECT_EQ(link.Err,
        "mosaikor-cli: Warnung: keine Datei gefunden für „link.eps“\n1 Dateien verarbeitet\n");
    // The old text holds no %%EOF, so finding it shows that a new document took its place.
    EXPECT_THAT(testutil::ReadFileBytes(dir.File("old.ps")), HasSubstr("%%EOF"));
}

// The print system's library (and the two dozen behind it) is loaded only for a print queue, and
// libqpdf (with gnutls behind it) only to merge a PDF of several Ghostscript processes: a run
// that writes a PostScript file starts without either. The dynamic loader names every library it
// loads.
TEST(CliEndToEndTest, AFileJobDoesNotLoadThePrintSystemNorThePdfMerge)
{
    TTempDir dir;
    testutil::WriteFileBytes(dir.File("a.eps"), Eps("0 0 100 100"));
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LD_DEBUG", "files");
    process.setProcessEnvironment(environment);
    process.start(
        MOSAIKOR_CLI, { "-q", "-d", QString::fromStdString(dir.Path()), "-o", "out.ps", "a.eps" });
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0);
    const std::string loaded = process.readAllStandardError().toStdString();
    // Guards the checks below: with a loader that ignores LD_DEBUG the trace would be empty, and
    // the absence of the other names would prove nothing.
    EXPECT_THAT(loaded, HasSubstr("libc.so.6")) << "the loader said nothing";
    EXPECT_THAT(loaded, Not(HasSubstr("libcups")));
    EXPECT_THAT(loaded, Not(HasSubstr("libqpdf")));
    EXPECT_THAT(loaded, Not(HasSubstr("libgnutls")));
    EXPECT_THAT(loaded, Not(HasSubstr("mosaikor-pdfmerge")));
    // Shows that the job was really done: a run that gave up early would not have loaded the
    // libraries either.
    EXPECT_TRUE(Exists(dir.File("out.ps")));
}

TEST(CliEndToEndTest, HelpAndVersionGoToStandardOutput)
{
    const TProcessResult help = Cli({ "-h" });
    EXPECT_EQ(help.ExitCode, 0);
    EXPECT_THAT(help.Out, StartsWith("Aufruf: mosaikor-cli [Optionen] NAME-ODER-MUSTER...\n"));
    const TProcessResult version = Cli({ "--version" });
    EXPECT_EQ(version.Out, "mosaikor-cli " MOSAIKOR_VERSION "\n");
}

TEST(CliEndToEndTest, TheOutputIsRelativeToTheDirectoryUnlessAbsolute)
{
    TTempDir dir;
    TTempDir elsewhere;
    testutil::WriteFileBytes(dir.File("a.eps"), Eps("0 0 100 100"));
    EXPECT_EQ(Cli({ "-q", "-d", dir.Path(), "-o", "rel.ps", "a.eps" }).ExitCode, 0);
    EXPECT_TRUE(Exists(dir.File("rel.ps")));
    // An absolute output path is not joined to the folder given with "-d". The last check catches
    // a program that would keep just the file's name and write into dir.
    EXPECT_EQ(Cli({ "-q", "-d", dir.Path(), "-o", elsewhere.File("abs.ps"), "a.eps" }).ExitCode, 0);
    EXPECT_TRUE(Exists(elsewhere.File("abs.ps")));
    EXPECT_FALSE(Exists(dir.File("abs.ps")));
}

// Standard output must be a complete document from its first line to its last, with the count on
// standard error. A stray message in between would spoil what the next program in a pipe reads.
TEST(CliEndToEndTest, DashWritesTheDocumentToStandardOutput)
{
    TTempDir dir;
    testutil::WriteFileBytes(dir.File("a.eps"), Eps("0 0 100 100"));
    const TProcessResult run = Cli({ "-d", dir.Path(), "-o", "-", "a.eps" });
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Err, "1 Dateien verarbeitet\n");
    const TLines lines = SplitCrLf(run.Out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "%!PS-Adobe");
    EXPECT_EQ(lines.back(), "%%EOF");
    EXPECT_EQ(Matching(lines, ") show"), TLines { "(a.eps) show" });
    EXPECT_FALSE(Exists(dir.File("-")));
}

TEST(CliEndToEndTest, StandardOutputRedirectedIntoTheDirectoryIsNotRead)
{
    // "mosaikor-cli -o - '*.ps' > out.ps" in the folder itself: out.ps exists, matches, and is
    // the document being written.
    TTempDir dir;
    testutil::WriteFileBytes(dir.File("a.ps"), Eps("0 0 100 100"));
    QProcess process;
    // Does what the shell's ">" does: out.ps is created before the program starts, so it is
    // already in the folder when "*.ps" is looked up.
    process.setStandardOutputFile(QString::fromStdString(dir.File("out.ps")));
    process.start(MOSAIKOR_CLI, { "-d", QString::fromStdString(dir.Path()), "-o", "-", "*.ps" });
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_EQ(process.readAllStandardError().toStdString(), "1 Dateien verarbeitet\n");
    const TLines lines = SplitCrLf(testutil::ReadFileBytes(dir.File("out.ps")));
    EXPECT_EQ(Matching(lines, ") show"), TLines { "(a.ps) show" });
}

TEST(CliEndToEndTest, ProgressShowsOnlyOnATerminal)
{
    // script(1) gives the program a terminal; its transcript holds what the terminal got.
    const QString script = QStandardPaths::findExecutable("script");
    if (script.isEmpty())
        GTEST_SKIP() << "script(1) is not installed";
    TTempDir dir;
    testutil::WriteFileBytes(dir.File("a.eps"), Eps("0 0 100 100"));
    testutil::WriteFileBytes(dir.File("b.eps"), Eps("0 0 100 100"));
    // script hands the command to a shell, so the pattern is quoted to reach the program
    // unexpanded and the folder's name to stay one word.
    const std::string command =
        std::string(MOSAIKOR_CLI) + " -d '" + dir.Path() + "' -o out.ps '*.eps'";
    // "\r" returns to the start of the line and ESC [K clears the rest, so the second name
    // overwrites the first. The result line removes the last name in the same way.
    const std::string progress = "\r\x1b[K1 " + dir.File("a.eps") + "\r\x1b[K2 " + dir.File("b.eps")
        + "\r\x1b[K2 Dateien verarbeitet";
    struct TCase
    {
        const char* Name;
        const char* Option;
        testing::Matcher<const std::string&> Progress;
    };
    for (const TCase& c : { TCase { "with progress", "", HasSubstr(progress) },
             TCase { "quiet", " -q", Not(HasSubstr(progress)) } }) {
        SCOPED_TRACE(c.Name);
        // "-e" makes script return the status of the command instead of its own. Without "-a" the
        // transcript starts afresh, so the quiet run does not find the progress of the run before
        // it.
        const TProcessResult run = testutil::RunProcess(
            script.toStdString(), { "-qec", command + c.Option, dir.File("typescript") });
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        const std::string screen = testutil::ReadFileBytes(dir.File("typescript"));
        EXPECT_THAT(screen, c.Progress);
        EXPECT_THAT(screen, HasSubstr("2 Dateien verarbeitet"));
    }
}

// A file name may hold any byte but "/": on a terminal its control characters show as "?",
// so that a name cannot colour, move or clear the screen; in a pipe the name stays exact.
TEST(CliEndToEndTest, ControlCharactersOfNamesDoNotReachTheTerminal)
{
    const QString script = QStandardPaths::findExecutable("script");
    if (script.isEmpty())
        GTEST_SKIP() << "script(1) is not installed";
    TTempDir dir;
    // One sequence that clears the screen and one that sets the window's title and ends with a
    // bell. They hold three control characters, so three question marks are expected; the
    // printable rest stays.
    const std::string name = "a\x1b[2J\x1b]0;x\x07.eps";
    testutil::WriteFileBytes(dir.File(name), Eps("0 0 100 100"));
    testutil::WriteFileBytes(dir.File("text\x1b[31m.eps"), "plain text, no PostScript\n");
    const std::string command =
        std::string(MOSAIKOR_CLI) + " -d '" + dir.Path() + "' -o out.ps '*.eps'";
    const TProcessResult run =
        testutil::RunProcess(script.toStdString(), { "-qec", command, dir.File("typescript") });
    EXPECT_EQ(run.ExitCode, 3) << run.Err;
    const std::string screen = testutil::ReadFileBytes(dir.File("typescript"));
    EXPECT_THAT(screen, HasSubstr("\r\x1b[K1 " + dir.File("a?[2J?]0;x?.eps")));
    EXPECT_THAT(
        screen, HasSubstr("mosaikor-cli: Fehler beim Lesen von " + dir.File("text?[31m.eps")));
    // Looks for the sequences of the names and not for ESC as such, because the progress itself
    // uses ESC [K.
    EXPECT_THAT(screen, Not(HasSubstr("\x1b[2J")));
    EXPECT_THAT(screen, Not(HasSubstr("\x1b[31m")));

    const TProcessResult piped = Cli({ "-d", dir.Path(), "-o", "out.ps", "*.eps" });
    EXPECT_EQ(piped.Err,
        "mosaikor-cli: Fehler beim Lesen von " + dir.File("text\x1b[31m.eps")
            + "\n1 Dateien verarbeitet\n");
}

TEST(CliEndToEndTest, AFailedWriteEndsWithTheTargetName)
{
    TTempDir dir;
    // An empty result means that the node could not be made here. The target can be opened but
    // takes no data, so the message speaks of writing and not of opening.
    const std::string full = testutil::MakeCharDevice(dir, "full", testutil::FullDevice);
    if (full.empty())
        GTEST_SKIP() << "no device node can be made here (mknod)";
    testutil::WriteFileBytes(dir.File("a.eps"), Eps("0 0 100 100"));
    const TProcessResult run = Cli({ "-d", dir.Path(), "-o", full, "a.eps" });
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Err, "mosaikor-cli: Fehler beim Schreiben nach " + full + "\n");
}

TEST(CliEndToEndTest, APortWithoutItsDeviceIsNotOpened)
{
    if (Exists("/dev/lp1"))
        GTEST_SKIP() << "this machine has a parallel port /dev/lp1";
    TTempDir dir;
    testutil::WriteFileBytes(dir.File("a.eps"), Eps("0 0 100 100"));
    // Ports count from 1 and the devices from 0: "-p 2" is LPT2 and /dev/lp1.
    const TProcessResult run = Cli({ "-d", dir.Path(), "-p", "2", "a.eps" });
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Err,
        "mosaikor-cli: Fehler beim Öffnen von LPT2\n"
        "/dev/lp1: Die Datei oder der Ordner wurde nicht gefunden.\n");
    // The missing device must not be created: run as root, that would leave an ordinary file in
    // /dev.
    EXPECT_FALSE(Exists("/dev/lp1"));
}

// An EPS file that is there but cannot be opened (no read permission) is passed over with the
// reason; the job goes on with the next file and the document is complete. Root reads every
// file, so as root the program runs as the user nobody.
TEST(CliEndToEndTest, AnEpsFileThatCannotBeOpenedIsPassedOver)
{
    TTempDir dir;
    testutil::WriteFileBytes(dir.File("a.eps"), Eps("0 0 100 100"));
    testutil::WriteFileBytes(dir.File("b.eps"), Eps("0 0 100 100"));
    testutil::WriteFileBytes(dir.File("c.eps"), Eps("0 0 100 100"));
    fs::permissions(dir.File("b.eps"), fs::perms::none);
    // The user nobody does not own the folder but has to write out.ps into it.
    fs::permissions(dir.Path(), fs::perms::all);
    TArgs args { MOSAIKOR_CLI, "-d", dir.Path(), "--columns", "3", "-o", "out.ps", "*.eps" };
    std::string program = MOSAIKOR_CLI;
    if (::geteuid() == 0) {
        program = "setpriv";
        // setpriv expects the command after its own options, which is why args begins with the
        // program's path. "--" keeps it from reading the program's options as its own. The
        // supplementary groups are dropped too, since one of them might still give access.
        args.insert(args.begin(), { "--reuid=65534", "--regid=65534", "--clear-groups", "--" });
    } else {
        // RunProcess gets the program's path separately, so it must not come again as the first
        // argument.
        args.erase(args.begin());
    }
    const TProcessResult run = testutil::RunProcess(program, args);
    EXPECT_EQ(run.ExitCode, 3) << run.Err;
    EXPECT_EQ(run.Err,
        "mosaikor-cli: Fehler beim Lesen von " + dir.File("b.eps")
            + "\nZugriff verweigert.\n2 Dateien verarbeitet\n");
    const TLines lines = SplitCrLf(testutil::ReadFileBytes(dir.File("out.ps")));
    EXPECT_EQ(Matching(lines, ") show"), (TLines { "(a.eps) show", "(c.eps) show" }));
    // The file passed over leaves no hole: c.eps takes the second cell, at 0.5 + 6 + 1 = 7.5 cm.
    EXPECT_EQ(Matching(lines, " cm translate"),
        (TLines { "0.5 cm 23.1 cm translate", "7.5 cm 23.1 cm translate" }));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "%%EOF");
}

} // namespace
