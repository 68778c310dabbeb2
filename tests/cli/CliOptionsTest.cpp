/*
 * Calls the parser of the command line directly, without starting the program: a list of arguments
 * goes in, and either a TCliOptions comes out or an ECliUsageError is thrown. Good lines are
 * compared with the expected settings, as a whole or field by field. Wrong lines stand mainly in
 * two tables that share one parameterised test, which compares the message. The ranges are also
 * held against the help text, so that the two cannot drift apart unnoticed. One test changes the
 * locale of the process and puts it back; another reads a settings file from a temporary folder.
 */
#include "cli/CliOptions.h"

#include "testutil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

namespace {

using testing::HasSubstr;
using TArgs = std::vector<std::string>;

// Compares the whole settings object and not chosen fields: whatever the line does not mention
// must equal a freshly made JobSettings. A default that the parser changed by itself would show
// here.
TEST(CliOptionsTest, DefaultsAreThoseOfTheSettingsFile)
{
    const TCliOptions o = ParseCliOptions({ "-o", "out.ps", "*.eps" });
    const JobSettings& s = o.Settings;
    EXPECT_EQ(o.Action, TCliAction::Run);
    EXPECT_FALSE(o.Quiet);
    EXPECT_FALSE(o.ToStandardOutput);
    JobSettings expected;
    expected.Files = "*.eps";
    // With "-o" the port number is 0, and PrintFile holds the target.
    expected.Printer = 0;
    expected.PrintFile = "out.ps";
    EXPECT_EQ(s, expected);
}

// Because the whole object is compared, an option that lands in the wrong field fails as surely as
// one that is lost. The line mixes "--port=3" with "--columns 4", and "Courier" shows that a font
// name may begin with a capital.
TEST(CliOptionsTest, EveryOptionReachesItsField)
{
    const TCliOptions o = ParseCliOptions({ "--directory", "/eps", "--port=3", "--columns", "4",
        "--copies", "2", "--duplex", "--landscape", "--paper", "21.0x29.7", "--margins",
        "1,2.5,0.25,0", "--distance", "0.5", "--font", "Courier", "--bold", "--italic",
        "--font-size", "12", "--max-dpi", "300", "-q", "a.eps", "b.eps" });
    const JobSettings& s = o.Settings;
    JobSettings expected;
    expected.Directory = "/eps";
    expected.Printer = 3;
    expected.Layout = 1;
    expected.LayoutCount = 4;
    expected.Copies = 2;
    expected.Duplex = 1;
    expected.Landscape = true;
    expected.PapSize = { 21.0, 29.7 };
    // The four margins keep the order of the option, L,O,R,U.
    expected.Rand = { 1.0, 2.5, 0.25, 0.0 };
    expected.Distance = 0.5;
    expected.TextFont = { 2, 12, 0, 3, 0 };
    expected.MaxDpi = 300;
    // Each argument is one item; an argument holding ";" splits later, as in the window.
    expected.Files = "a.eps;b.eps";
    EXPECT_EQ(s, expected);
    EXPECT_TRUE(o.Quiet);
}

TEST(CliOptionsTest, SpellingsOfValuesAndItems)
{
    EXPECT_EQ(ParseCliOptions({ "-dDIR", "-oout.ps", "x" }).Settings.Directory, "DIR");
    EXPECT_EQ(ParseCliOptions({ "-dDIR", "-oout.ps", "x" }).Settings.PrintFile, "out.ps");
    EXPECT_EQ(ParseCliOptions({ "-p", "1", "x" }).Settings.Printer, 1);
    EXPECT_EQ(ParseCliOptions({ "--rows=7", "-p1", "x" }).Settings.LayoutCount, 7);
    // "--" ends the options, so a name may begin with "-".
    EXPECT_EQ(ParseCliOptions({ "-p1", "--", "-a.eps", "--rows" }).Settings.Files, "-a.eps;--rows");
    // An argument holding ";" and separate arguments end up in the same list, "a;b;c", where the
    // difference no longer shows.
    EXPECT_EQ(ParseCliOptions({ "-p1", "a;b", "c" }).Settings.Files, "a;b;c");
    // An empty name is a mistake of the line, not an item that finds nothing.
    EXPECT_THROW(ParseCliOptions({ "-p1", "" }), ECliUsageError);
    // An empty item beside a name is let through, whereas ";" alone is a usage error.
    EXPECT_EQ(ParseCliOptions({ "-p1", "a;" }).Settings.Files, "a;");
    // The last of a repeated option counts.
    EXPECT_EQ(ParseCliOptions({ "--copies", "2", "--copies", "5", "-p1", "x" }).Settings.Copies, 5);

    const TCliOptions toStdout = ParseCliOptions({ "-o", "-", "x" });
    // Printer is 0 for standard output just as for a file; this flag tells the two apart.
    EXPECT_TRUE(toStdout.ToStandardOutput);
    EXPECT_EQ(toStdout.Settings.Printer, 0);
}

// Neither a target nor a name is given here, which would be a usage error for a job. A request for
// help or the version must get past those checks.
TEST(CliOptionsTest, HelpAndVersionNeedNothingElse)
{
    EXPECT_EQ(ParseCliOptions({ "--help" }).Action, TCliAction::Help);
    EXPECT_EQ(ParseCliOptions({ "-h" }).Action, TCliAction::Help);
    EXPECT_EQ(ParseCliOptions({ "--version" }).Action, TCliAction::Version);
    EXPECT_THAT(CliUsageText(), HasSubstr("--font-size PT"));
}

// The usage line of each numeric option names the range its check enforces.
TEST(CliOptionsTest, TheUsageTextNamesTheRangesTheCheckEnforces)
{
    const struct
    {
        const char* UsageLine; // the start of the option's line, then its range
        const char* Range;
        std::vector<std::string> Lowest;
        std::vector<std::string> Highest;
        // A value outside the range: above it or, for --columns, below it.
        std::vector<std::string> Beyond;
    } cases[] = {
        { "--port N ", "N = 1..4", { "-p", "1" }, { "-p", "4" }, { "-p", "5" } },
        { "--rows N ", "1..10", { "--rows", "1" }, { "--rows", "10" }, { "--rows", "11" } },
        { "--columns N ", "1..10", { "--columns", "1" }, { "--columns", "10" },
            { "--columns", "0" } },
        { "--copies N ", "1..255", { "--copies", "1" }, { "--copies", "255" },
            { "--copies", "256" } },
        { "--margins L,O,R,U ", "je 0..100", { "--margins", "0,0,0,0" },
            { "--margins", "100,100,100,100" }, { "--margins", "0,0,0,100.5" } },
        { "--distance D ", "0..10", { "--distance", "0" }, { "--distance", "10" },
            { "--distance", "10.01" } },
        { "--font-size PT ", "1..1000", { "--font-size", "1" }, { "--font-size", "1000" },
            { "--font-size", "1001" } },
    };
    const std::string usage = CliUsageText();
    for (const auto& c : cases) {
        const std::size_t line = usage.find(c.UsageLine);
        ASSERT_NE(line, std::string::npos) << c.UsageLine;
        // The search starts at the option's own line and must hit before that line ends. A missing
        // range gives npos, the largest size_t, and so fails the comparison, as does a range found
        // further down at another option.
        const std::size_t range = usage.find(c.Range, line);
        EXPECT_LT(range, usage.find('\n', line)) << c.UsageLine;
        for (const auto* args : { &c.Lowest, &c.Highest }) {
            std::vector<std::string> within = *args;
            // A job needs one target and no more. "-p" already is one, so adding "-o" would be an
            // error of its own; the other options would fail without it.
            if (within.front() != "-p")
                within.insert(within.end(), { "-o", "out.ps" });
            within.push_back("x");
            EXPECT_NO_THROW(ParseCliOptions(within)) << within[0] << " " << within[1];
        }
        std::vector<std::string> beyond = c.Beyond;
        if (beyond.front() != "-p")
            beyond.insert(beyond.end(), { "-o", "out.ps" });
        beyond.push_back("x");
        // Target and name were completed as above, so the value out of range is the one thing left
        // to throw for.
        EXPECT_THROW(ParseCliOptions(beyond), ECliUsageError) << beyond[0] << " " << beyond[1];
    }
}

TEST(CliOptionsTest, NumbersUseThePointWhateverTheLocale)
{
    const char* old = std::setlocale(LC_ALL, nullptr);
    // Copied at once, because the next setlocale call may overwrite the string that the pointer
    // refers to.
    const std::string saved = old ? old : "C";
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "no German locale here";
    // In a German locale, functions such as strtod expect a comma and would read "1.5" as 1,
    // stopping at the point. The parser must still give 1.5 and go on refusing "1,5".
    const TCliOptions o = ParseCliOptions({ "--distance", "1.5", "-p1", "x" });
    EXPECT_THROW(ParseCliOptions({ "--distance", "1,5", "-p1", "x" }), ECliUsageError);
    // The locale belongs to the whole process, so it is put back for the tests that follow.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_DOUBLE_EQ(o.Settings.Distance, 1.5);
}

struct TUsageCase
{
    TArgs Args;
    const char* Message; // the whole line the user sees after "mosaikor-cli: "
};

class CliUsageErrorTest : public testing::TestWithParam<TUsageCase>
{
};

// Both tables below run through this one check. They give their cases no names, so googletest
// numbers them by position, and a row put in the middle shifts the numbers after it.
TEST_P(CliUsageErrorTest, NamesTheOptionAndWhatItAllows)
{
    const TUsageCase& c = GetParam();
    EXPECT_THROW_MESSAGE(ParseCliOptions(c.Args), ECliUsageError, c.Message);
}

// Each line would be a valid job but for the one value under test, so no other mistake can be
// reported instead. Some values are refused for their spelling and not their size: "2.0" is not
// written as a whole number, and "1e1" would be 10, within the range of --distance. A bad "-p" is
// reported under its long name, --port.
INSTANTIATE_TEST_SUITE_P(Values, CliUsageErrorTest,
    testing::Values(
        TUsageCase { { "--rows", "0", "-p1", "x" },
            "ungültiger Wert „0“ für --rows: erlaubt ist eine ganze Zahl von 1 bis 10" },
        TUsageCase { { "--columns", "11", "-p1", "x" },
            "ungültiger Wert „11“ für --columns: erlaubt ist eine ganze Zahl von 1 bis 10" },
        TUsageCase { { "--rows", "2.0", "-p1", "x" },
            "ungültiger Wert „2.0“ für --rows: erlaubt ist eine ganze Zahl von 1 bis 10" },
        TUsageCase { { "--copies", "256", "-p1", "x" },
            "ungültiger Wert „256“ für --copies: erlaubt ist eine ganze Zahl von 1 bis 255" },
        TUsageCase { { "--copies", "0", "-p1", "x" },
            "ungültiger Wert „0“ für --copies: erlaubt ist eine ganze Zahl von 1 bis 255" },
        TUsageCase { { "-p", "5", "x" },
            "ungültiger Wert „5“ für --port: erlaubt ist eine ganze Zahl von 1 bis 4" },
        TUsageCase { { "-p", "LPT1", "x" },
            "ungültiger Wert „LPT1“ für --port: erlaubt ist eine ganze Zahl von 1 bis 4" },
        TUsageCase { { "--paper", "21.0", "-p1", "x" },
            "ungültiger Wert „21.0“ für --paper: erlaubt ist Breite x Höhe in cm, je größer als "
            "0 und höchstens 1000, z. B. 21.0x29.7" },
        TUsageCase { { "--paper", "0x29.7", "-p1", "x" },
            "ungültiger Wert „0x29.7“ für --paper: erlaubt ist Breite x Höhe in cm, je größer "
            "als 0 und höchstens 1000, z. B. 21.0x29.7" },
        TUsageCase { { "--margins", "1,1,1", "-p1", "x" },
            "ungültiger Wert „1,1,1“ für --margins: erlaubt ist eine Angabe L,O,R,U aus vier "
            "Zahlen in cm, je von 0 bis 100, z. B. 0.5,0.5,0.5,0.5" },
        TUsageCase { { "--margins", "1,-1,1,1", "-p1", "x" },
            "ungültiger Wert „1,-1,1,1“ für --margins: erlaubt ist eine Angabe L,O,R,U aus vier "
            "Zahlen in cm, je von 0 bis 100, z. B. 0.5,0.5,0.5,0.5" },
        TUsageCase { { "--distance", "1,5", "-p1", "x" },
            "ungültiger Wert „1,5“ für --distance: erlaubt ist eine Zahl in cm von 0 bis 10, z. "
            "B. 1.0" },
        TUsageCase { { "--distance", "nan", "-p1", "x" },
            "ungültiger Wert „nan“ für --distance: erlaubt ist eine Zahl in cm von 0 bis 10, z. "
            "B. 1.0" },
        TUsageCase { { "--distance", "1e1", "-p1", "x" },
            "ungültiger Wert „1e1“ für --distance: erlaubt ist eine Zahl in cm von 0 bis 10, z. "
            "B. 1.0" },
        TUsageCase { { "--font", "arial", "-p1", "x" },
            "ungültiger Wert „arial“ für --font: erlaubt ist times, helvetica, courier oder "
            "symbol" },
        TUsageCase { { "--font-size", "0", "-p1", "x" },
            "ungültiger Wert „0“ für --font-size: erlaubt ist eine ganze Zahl von 1 bis 1000" },
        TUsageCase { { "-o", "", "x" },
            "ungültiger Wert „“ für --output: erlaubt ist ein Dateiname oder \"-\" für die "
            "Standardausgabe" }));

// Mostly mistakes of the line as a whole: options that exclude or need one another, a missing
// value, no name. Two rows turn on how a value is taken: "--printer=" has an empty name, which
// means the default printer, and still clashes with "-o"; "--jobs -1" takes "-1" as its value and
// not as an unknown option, and so reports the range.
INSTANTIATE_TEST_SUITE_P(Line, CliUsageErrorTest,
    testing::Values(TUsageCase { { "--colour", "-p1", "x" },
                        "unbekannte Option „--colour“ (Hilfe: mosaikor-cli --help)" },
        TUsageCase { { "-x", "-p1", "x" }, "unbekannte Option „-x“ (Hilfe: mosaikor-cli --help)" },
        TUsageCase {
            { "-p1", "x", "--rows" }, "--rows verlangt einen Wert: eine ganze Zahl von 1 bis 10" },
        TUsageCase { { "--duplex=yes", "-p1", "x" }, "--duplex nimmt keinen Wert" },
        TUsageCase { { "--rows", "2", "--columns", "3", "-p1", "x" },
            "--rows und --columns schließen einander aus" },
        TUsageCase { { "-o", "a.ps", "-p", "1", "x" },
            "--output, --port und --printer schließen einander aus" },
        TUsageCase { { "-P", "laser", "-p", "1", "x" },
            "--output, --port und --printer schließen einander aus" },
        TUsageCase { { "--printer=", "-o", "a.ps", "x" },
            "--output, --port und --printer schließen einander aus" },
        TUsageCase { { "x" },
            "eine der Optionen --output DATEI, --port N (1 bis 4) oder --printer WARTESCHLANGE "
            "ist nötig" },
        TUsageCase { { "-p", "1", "--format", "pdf", "x" },
            "--format pdf und --format png gelten nur mit --output" },
        TUsageCase { { "-P", "", "--format", "png", "x" },
            "--format pdf und --format png gelten nur mit --output" },
        TUsageCase { { "-o", "-", "--format", "png", "x" },
            "PNG schreibt eine Datei je Seite und braucht --output DATEI.png" },
        TUsageCase { { "-o", "a.pdf", "--format", "eps", "x" },
            "ungültiger Wert „eps“ für --format: erlaubt ist ps, pdf oder png" },
        TUsageCase { { "-o", "a.png", "--resolution", "9", "x" },
            "ungültiger Wert „9“ für --resolution: erlaubt ist eine ganze Zahl von 10 bis 4800" },
        TUsageCase { { "-o", "a.png", "--resolution", "4801", "x" },
            "ungültiger Wert „4801“ für --resolution: erlaubt ist eine ganze Zahl von 10 bis "
            "4800" },
        TUsageCase { { "-o", "a.pdf", "--jobs", "257", "x" },
            "ungültiger Wert „257“ für --jobs: erlaubt ist eine ganze Zahl von 0 bis 256" },
        TUsageCase { { "-o", "a.pdf", "--jobs", "-1", "x" },
            "ungültiger Wert „-1“ für --jobs: erlaubt ist eine ganze Zahl von 0 bis 256" },
        TUsageCase { { "-o", "a.ps", "--max-dpi", "0", "x" },
            "ungültiger Wert „0“ für --max-dpi: erlaubt ist eine ganze Zahl von 10 bis 4800" },
        TUsageCase { { "x", "-P" },
            "--printer verlangt einen Wert: der Name einer Warteschlange, \"\" für den "
            "Standarddrucker" },
        TUsageCase { { "-o", "a.ps" }, "kein Dateiname und kein Muster angegeben (z. B. '*.eps')" },
        TUsageCase { { "-o", "a.ps", "x", "" },
            "leerer Dateiname oder leeres Muster „“: ein Name oder Muster ist nötig (z. B. "
            "'*.eps')" },
        TUsageCase { { "-o", "a.ps", "--", ";" },
            "leerer Dateiname oder leeres Muster „;“: ein Name oder Muster ist nötig (z. B. "
            "'*.eps')" }));

TEST(CliOptionsTest, PrinterFormatAndResolution)
{
    struct TCase
    {
        TArgs Args;
        int Printer;
        // Compared with Ports[0]. A print queue takes the place of the first port, so "-P laser"
        // gives Printer 1 and "cups:laser" here; without a queue the entry remains /dev/lp0.
        std::string Port1;
        TOutputFormat Format;
        int Resolution;
    };
    // An empty queue name is kept as "cups:" and does not count as a missing option. Without
    // --format the format stays ByName, while "--format ps" holds even for a.pdf. "PDF" in
    // capitals is accepted.
    const TCase cases[] = {
        { { "-P", "laser", "x" }, 1, "cups:laser", TOutputFormat::ByName, 150 },
        { { "--printer", "laser", "x" }, 1, "cups:laser", TOutputFormat::ByName, 150 },
        { { "-Plaser", "x" }, 1, "cups:laser", TOutputFormat::ByName, 150 },
        { { "-P", "", "x" }, 1, "cups:", TOutputFormat::ByName, 150 },
        { { "--printer=", "x" }, 1, "cups:", TOutputFormat::ByName, 150 },
        { { "-o", "a.ps", "--format", "PDF", "x" }, 0, "/dev/lp0", TOutputFormat::Pdf, 150 },
        { { "-o", "-", "--format=pdf", "x" }, 0, "/dev/lp0", TOutputFormat::Pdf, 150 },
        { { "-o", "a.png", "--resolution", "72", "x" }, 0, "/dev/lp0", TOutputFormat::ByName, 72 },
        { { "-o", "a.pdf", "--format", "ps", "x" }, 0, "/dev/lp0", TOutputFormat::PostScript, 150 },
    };
    for (const TCase& c : cases) {
        const TCliOptions o = ParseCliOptions(c.Args);
        EXPECT_EQ(o.Settings.Printer, c.Printer) << c.Args[0];
        EXPECT_EQ(o.Ports[0], c.Port1) << c.Args[0];
        EXPECT_EQ(o.Settings.Format, c.Format) << c.Args[0];
        EXPECT_EQ(o.Settings.Resolution, c.Resolution) << c.Args[0];
    }
    EXPECT_EQ(ParseCliOptions({ "--list-printers" }).Action, TCliAction::ListPrinters);
}

TEST(CliOptionsTest, JobsGivesTheGhostscriptProcesses)
{
    const std::pair<TArgs, int> cases[] = {
        { { "-o", "a.pdf", "x" }, 0 },
        { { "-o", "a.pdf", "--jobs", "1", "x" }, 1 },
        { { "-o", "a.png", "--jobs=12", "x" }, 12 },
        { { "-o", "a.pdf", "--jobs", "0", "x" }, 0 },
        { { "-o", "a.pdf", "--jobs", "3", "--jobs", "5", "x" }, 5 },
    };
    // args[2] labels a failure, so each row needs at least three arguments.
    for (const auto& [args, jobs] : cases)
        EXPECT_EQ(ParseCliOptions(args).Settings.Jobs, jobs) << args[2];

    // The settings file's number holds unless --jobs is given, before or after it.
    testutil::TTempDir dir;
    const std::string ini = dir.File("mosaikor.ini");
    testutil::WriteFileBytes(ini, "[Config]\nGhostscriptJobs=3\n");
    EXPECT_EQ(ParseCliOptions({ "--settings", ini, "-o", "a.pdf", "x" }).Settings.Jobs, 3);
    // Here --jobs stands before the settings file and still wins, so reading the file must not
    // simply overwrite what came earlier.
    EXPECT_EQ(
        ParseCliOptions({ "--jobs", "1", "--settings", ini, "-o", "a.pdf", "x" }).Settings.Jobs, 1);
    // 0 is also the result when --jobs is absent, so the parser must tell "0 given" from "not
    // given"; otherwise the file's 3 would hold here.
    EXPECT_EQ(
        ParseCliOptions({ "--settings", ini, "--jobs", "0", "-o", "a.pdf", "x" }).Settings.Jobs, 0);
}

} // namespace
