/*
 * Tests reading and writing the window's INI file, mostly by putting exact bytes on disk, reading
 * them into window settings, and comparing either those or the bytes a later write leaves. Reading
 * is expected to be forgiving: missing or unusable values give defaults, and some numbers are
 * brought into range. Writing is expected to keep foreign keys and comments, and to leave the old
 * file whole when it fails. Lengths use the system locale's decimal separator, so expected texts
 * are adapted to it, and the fixture's round trips are run under C and German settings as well.
 */
#include "job/settings/SettingsFile.h"

#include "lib/IniFile.h"

#include "FileSystemTraps.h"
#include "LocaleChild.h"
#include "testutil.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;
using testutil::ReadFileBytes;
using testutil::WriteFileBytes;
using Items = std::vector<std::string>;

bool Exists(const std::string& Path) { return QFileInfo::exists(QString::fromStdString(Path)); }

// The example written with a decimal comma, in the locale's own separator.
std::string Localized(std::string Text)
{
    const std::string point = QLocale::system().decimalPoint().toStdString();
    // Each comma in the text is replaced, so an example may hold commas only as decimal
    // separators. The search goes on behind the inserted separator; otherwise a locale whose
    // separator is itself a comma would find the same one forever.
    for (std::size_t i = Text.find(','); i != std::string::npos; i = Text.find(',', i + 1)) {
        Text.replace(i, 1, point);
        i += point.size() - 1;
    }
    return Text;
}

void ExpectDefaults(const TWindowSettings& s) { EXPECT_EQ(s, TWindowSettings {}); }

TEST(SettingsFileTest, NoFileGivesTheDefaultsAndCreatesNone)
{
    testutil::TTempDir dir;
    const std::string path = dir.File("mosaikor.ini");
    // Compares the whole record, so a setting whose default differs between the reader and the
    // plain constructor shows up here.
    ExpectDefaults(ReadWindowSettings(path));
    EXPECT_FALSE(Exists(path));

    const JobSettings job = ToJobSettings(ReadWindowSettings(path));
    EXPECT_EQ(job.Directory, "");
    EXPECT_EQ(job.Files, "");
    EXPECT_EQ(job.Printer, 3);
    EXPECT_EQ(job.PrintFile, "PPS.PS");
    EXPECT_EQ(job.Copies, 1);
}

// A value with a NUL byte would be one value to a reader that stops at the NUL and another to
// one that takes it whole; each such key reads as missing, and the warning names them. The
// window's own missing file is no cause for a warning: it is the first start.
TEST(SettingsFileTest, ValuesHoldingANulByteGiveTheirDefaults)
{
    testutil::TTempDir dir;
    const std::string path = dir.File("mosaikor.ini");
    // Built by count, because a string made from a literal such as "\0x" would end at the NUL.
    const std::string nul(1, '\0');
    WriteFileBytes(path,
        "[Config]\nPrinter=0" + nul + "1\nPrintFile=sheet.ps" + nul
            + ".pdf\n[Ports]\nLPT2=/dev/usb/lp0" + nul + "x\n[Files]\nHistory0=a" + nul
            + "b.eps\nHistory1=c.eps\n");
    std::string warning;
    const TWindowSettings s = ReadWindowSettings(path, &warning);
    EXPECT_EQ(s.Printer, 3);
    EXPECT_EQ(s.PrintFile, "PPS.PS");
    EXPECT_EQ(s.Ports[1], "/dev/lp1");
    // The refused History0 leaves no empty entry behind: History1 moves up to the first place.
    EXPECT_EQ(s.Files.Items, Items { "c.eps" });
    EXPECT_EQ(warning,
        "Warnung: In der Einstellungsdatei " + path
            + " sind Werte ungültig (NUL-Zeichen): Config/Printer, Config/PrintFile, Ports/LPT2, "
              "Files/History0. Für sie gelten die Vorgaben.");
    // The separate reader of the ports alone applies the same rule.
    EXPECT_EQ(ReadPortDevices(path)[1], "/dev/lp1");

    // The string still holds the warning of the earlier call, so this also shows that a read
    // without problems clears it.
    ReadWindowSettings(dir.File("fehlt.ini"), &warning);
    EXPECT_EQ(warning, "");
}

TEST(SettingsFileTest, NamesComeFromTheExecutable)
{
    // Only the last dot of the file name starts an extension: "two.dots.exe" gives "two.dots", and
    // the dot in the folder "v2.1" does not count.
    struct
    {
        const char* Path;
        const char* PrgName;
    } cases[] = {
        { "/usr/bin/mosaikor", "mosaikor" },
        { "/opt/win/Mosaikor.exe", "Mosaikor" },
        { "/opt/other/Bilder.exe", "Bilder" },
        { "/opt/two.dots.exe", "two.dots" },
        { "/opt/v2.1/mosaikor", "mosaikor" },
        { "mosaikor-cli", "mosaikor-cli" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(PrgNameFromPath(c.Path), c.PrgName) << c.Path;
    // This test program is an executable too.
    EXPECT_EQ(PrgName(), "SettingsFileTest");

    testutil::TTempDir dir;
    // The environment belongs to the whole process, so the old value is put back at the end. The
    // checks in between are EXPECT, not ASSERT, so that a failing one does not return before that.
    const QByteArray old = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(dir.Path()));
    EXPECT_EQ(IniName("mosaikor"), dir.Path() + "/mosaikor.ini");
    EXPECT_EQ(IniName("Bilder"), dir.Path() + "/Bilder.ini");
    EXPECT_EQ(IniName("two.dots"), dir.Path() + "/two.dots"); // a dot of its own: no extension
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(dir.File("missing")));
    EXPECT_EQ(IniName("mosaikor"), "mosaikor.ini"); // no folder: the name alone
    qputenv("XDG_CONFIG_HOME", old);
}

TEST(SettingsFileTest, HandEditedValuesAreCheckedAsTheWindowDoes)
{
    struct
    {
        const char* Lines;
        // A plain function pointer is enough, because the lambdas capture nothing.
        void (*Check)(const TWindowSettings&);
    } cases[] = {
        { "[Config]\nLayout=2\nDuplex=2\n",
            [](const TWindowSettings& s) { EXPECT_EQ(s.Layout + s.Duplex, 0); } },
        { "[Config]\nLayout=7\nDuplex=7\n",
            [](const TWindowSettings& s) { EXPECT_EQ(s.Layout + s.Duplex, 0); } },
        { "[Config]\nLayout=-3\nDuplex=-3\n",
            [](const TWindowSettings& s) { EXPECT_EQ(s.Layout + s.Duplex, 0); } },
        { "[Config]\nLayout=-1\n", [](const TWindowSettings& s) { EXPECT_EQ(s.Layout, 0); } },
        { "[Config]\nLayout=1\nDuplex=1\n",
            [](const TWindowSettings& s) { EXPECT_EQ(s.Layout + s.Duplex, 2); } },
        { "[Config]\nLayoutCount=0\n",
            [](const TWindowSettings& s) { EXPECT_EQ(s.LayoutCount, 1); } },
        { "[Config]\nLayoutCount=25\n",
            [](const TWindowSettings& s) { EXPECT_EQ(s.LayoutCount, 10); } },
        { "[Config]\nLayoutCount=-4\n",
            [](const TWindowSettings& s) { EXPECT_EQ(s.LayoutCount, 1); } },
        { "[Font]\nFontSize=65546\nFontType=65537\nFontStyle=-1\n",
            [](const TWindowSettings& s) {
                // The font numbers are cut to 16 bits, not clamped: 65546 - 65536 = 10, 65537 -
                // 65536 = 1, and -1 becomes 0xFFFF.
                EXPECT_EQ(s.TextFont.PSSize, 10);
                EXPECT_EQ(s.TextFont.PSFontTyp, 1);
                EXPECT_EQ(s.TextFont.PSStyle, 0xFFFF);
            } },
        { "[Font]\nFontColor=$00FF8000\n",
            [](const TWindowSettings& s) { EXPECT_EQ(s.TextFont.PSColor, 0x00FF8000u); } },
        { "[Font]\nFontColor=-1\n",
            [](const TWindowSettings& s) { EXPECT_EQ(s.TextFont.PSColor, 0xFFFFFFFFu); } },
        { "[Config]\nLandscape=2\n", [](const TWindowSettings& s) { EXPECT_TRUE(s.Landscape); } },
        { "[Config]\nLandscape=yes\n",
            [](const TWindowSettings& s) { EXPECT_FALSE(s.Landscape); } },
        { "[Config]\nPrinter=7\n", [](const TWindowSettings& s) { EXPECT_EQ(s.Printer, 7); } },
        { "[Config]\nPrinter=-2\n", [](const TWindowSettings& s) { EXPECT_EQ(s.Printer, -2); } },
        { "[Config]\nPrinter=drei\n", [](const TWindowSettings& s) { EXPECT_EQ(s.Printer, 3); } },
        { "[Config]\nPrintFile=\n", [](const TWindowSettings& s) { EXPECT_EQ(s.PrintFile, ""); } },
        { "[config]\nprintfile = \" out.ps \"\n",
            [](const TWindowSettings& s) { EXPECT_EQ(s.PrintFile, " out.ps "); } },
        { "[Config]\nDistance=abc\nTopPos=\nPaperWidth=1.000,5\n",
            [](const TWindowSettings& s) {
                // A text that does not convert as a whole gives the default and not its readable
                // beginning: "1.000,5" is neither 1 nor 1000.5 but the default width 21.
                EXPECT_DOUBLE_EQ(s.Distance, 1.0);
                EXPECT_DOUBLE_EQ(s.TopPos, 0.0);
                EXPECT_DOUBLE_EQ(s.PapSize.X, 21.0);
            } },
        { "[Directories]\nHistory0=/eps\nHistory2=/more\n[Files]\nHistory20=ignored\n",
            [](const TWindowSettings& s) {
                // The missing History1 leaves no gap in the list. History20 lies beyond the
                // numbers that are read, so the files stay empty.
                EXPECT_EQ(s.Directories.Items, (Items { "/eps", "/more" }));
                EXPECT_TRUE(s.Files.Items.empty());
            } },
    };
    testutil::TTempDir dir;
    const std::string path = dir.File("mosaikor.ini");
    for (const auto& c : cases) {
        // The checks run inside lambdas that do not know their case; the trace adds the file text
        // to a failure.
        SCOPED_TRACE(c.Lines);
        WriteFileBytes(path, c.Lines);
        c.Check(ReadWindowSettings(path));
    }
}

TEST(SettingsFileTest, LongLengthsAreWrittenInExponentForm)
{
    struct
    {
        double Value;
        // Precision counts significant digits, Decimals the digits behind the separator. 12345.678
        // with 5 and 2 is first rounded to 12346 and then filled up to 12346.00. When the whole
        // part needs more digits than Precision, the exponent form is used: 1234567 with 6 gives
        // 1.23457E6.
        int Precision;
        int Decimals;
        // Written with a dot, which is exchanged for the locale's separator below. A value that
        // rounds to zero loses its sign: -0.004 gives 0.00.
        std::string Expected;
    } cases[] = {
        { 29.6, 6, 1, "29.6" },
        { 21, 6, 1, "21.0" },
        { 0.5, 5, 2, "0.50" },
        { 0.125, 5, 2, "0.13" },
        { -0.004, 5, 2, "0.00" },
        { -1.5, 5, 2, "-1.50" },
        { 123456.7, 6, 1, "123457.0" }, // six significant digits
        { 1234567, 6, 1, "1.23457E6" },
        { 12345.678, 5, 2, "12346.00" },
        { 123456.78, 5, 2, "1.2346E5" },
        { 100000, 5, 2, "1E5" },
        { -1234567, 6, 1, "-1.23457E6" },
        // Precisions beyond a double's digits: the exponent form has the shortest exact digits.
        { 1e300, 60, 2, "1E300" },
        { -1.7976931348623157e308, 80, 1, "-1.7976931348623157E308" },
        { 1.5, 60, 2, "1.50" },
        { 123456.78, 17, 2, "123456.78" },
        { 1e300, 2147483647, 2, "1" + std::string(300, '0') + ".00" },
        { 1e-300, 2147483647, 2, "0.00" },
        { 1e300, 17, 1, "1E300" },
    };
    for (const auto& c : cases) {
        std::string expected = c.Expected;
        const std::string point = QLocale::system().decimalPoint().toStdString();
        // Results such as "1E5" have no separator and are compared as they stand.
        if (const std::size_t dot = expected.find('.'); dot != std::string::npos)
            expected.replace(dot, 1, point);
        EXPECT_EQ(FormatSettingsFloat(c.Value, c.Precision, c.Decimals), expected) << c.Value;
    }
}

TEST(SettingsFileTest, WritingKeepsWhatTheProgramDoesNotKnow)
{
    testutil::TTempDir dir;
    const std::string path = dir.File("mosaikor.ini");
    WriteFileBytes(path,
        "; my notes\n[Ports]\nLPT3=/dev/usb/lp0\n[Config]\nDistance=2\nMine=1\n"
        "[Files]\nHistory0=old.eps\nHistory9=older.eps\n");
    TWindowSettings s = ReadWindowSettings(path);
    // The file held two entries, History0 and History9, and the new list has one. The surplus key
    // must go, or the next read would bring older.eps back.
    s.Files.Items = { "new.eps" };
    WriteWindowSettings(path, s);
    const std::string text = ReadFileBytes(path);
    // The ports are written where they stand; those the file lacked follow the one it had.
    EXPECT_THAT(text,
        StartsWith("; my notes\n[Ports]\nLPT3=/dev/usb/lp0\nLPT1=/dev/lp0\nLPT2=/dev/lp1\n"
                   "LPT4=/dev/lp3\n[Config]\n"));
    // Distance was read as 2 and is written back in its own format on the same line; Mine, which
    // is no setting of the window, keeps its place behind it.
    EXPECT_THAT(text, HasSubstr(Localized("Distance=2,00\nMine=1\n")));
    EXPECT_THAT(text, HasSubstr("[Files]\nHistory0=new.eps\n"));
    EXPECT_THAT(text, Not(HasSubstr("older.eps")));
}

TEST(SettingsFileTest, RewritingTheHistoriesKeepsTheCommentsAfterThem)
{
    testutil::TTempDir dir;
    const std::string path = dir.File("mosaikor.ini");
    WriteFileBytes(path,
        "[Directories]\nHistory0=/eps\n\n; my printer on USB\n[Ports]\nLPT3=/dev/usb/lp0\n"
        "[Files]\nHistory0=a.eps\n; written by hand\n");
    TWindowSettings s = ReadWindowSettings(path);
    // The new entry goes to the front and the others move down, so a.eps changes from History0 to
    // History1. The history keys therefore have to be rewritten, while the comments standing
    // between them and the next section stay.
    AddToHistory(s.Files, "b.eps");
    WriteWindowSettings(path, s);
    const std::string text = ReadFileBytes(path);
    EXPECT_THAT(text, HasSubstr("\n; my printer on USB\n[Ports]\nLPT3=/dev/usb/lp0\n"));
    EXPECT_THAT(text, HasSubstr("; written by hand\n"));
    EXPECT_THAT(text, HasSubstr("[Files]\nHistory0=b.eps\nHistory1=a.eps\n"));
    // The ports count from 0 here, so LPT3 is at index 2.
    EXPECT_EQ(ReadPortDevices(path)[2], "/dev/usb/lp0");
}

TEST(SettingsFileTest, ThePreviewsPlaceIsKeptOnceItHasOne)
{
    testutil::TTempDir dir;
    const std::string path = dir.File("mosaikor.ini");
    TWindowSettings s;
    WriteWindowSettings(path, s);
    // A width of 0 stands for "no place yet", and then the whole section is left out.
    EXPECT_THAT(ReadFileBytes(path), Not(HasSubstr("[Preview]")));
    EXPECT_EQ(ReadWindowSettings(path).Preview.Width, 0);

    // A monitor left of the primary one has negative coordinates.
    s.Preview = { -1200, 40, 640, 900 };
    WriteWindowSettings(path, s);
    const std::string text = ReadFileBytes(path);
    EXPECT_THAT(text, HasSubstr("[Preview]\nLeft=-1200\nTop=40\nWidth=640\nHeight=900\n"));
    EXPECT_EQ(ReadWindowSettings(path).Preview, s.Preview);

    // A hand-edited size below zero counts as none.
    WriteFileBytes(path, "[Preview]\nLeft=5\nTop=6\nWidth=-7\nHeight=x\n");
    EXPECT_EQ(ReadWindowSettings(path).Preview.Width, 0);
    EXPECT_EQ(ReadWindowSettings(path).Preview.Height, 0);
}

TEST(SettingsFileTest, PortAssignmentsRoundTrip)
{
    testutil::TTempDir dir;
    const std::string path = dir.File("mosaikor.ini");
    WriteFileBytes(path, "[Ports]\nLPT2=\n");
    TWindowSettings s = ReadWindowSettings(path);
    // An empty value thus cannot be used to switch a port off; it reads like a missing key.
    EXPECT_EQ(s.Ports, DefaultPortDevices()); // an empty key is the kernel's device
    // Entry n belongs to LPT n+1. The values mix print queues, one of them without a name, with
    // device paths, and all must come back as plain text.
    s.Ports = { "cups:laser", "cups:", "/dev/usb/lp0", "/dev/lp3" };
    WriteWindowSettings(path, s);
    const std::string text = ReadFileBytes(path);
    // LPT2 comes first because it already stood in the file; the ports that were missing follow it
    // in ascending order.
    EXPECT_THAT(text,
        HasSubstr("[Ports]\nLPT2=cups:\nLPT1=cups:laser\nLPT3=/dev/usb/lp0\nLPT4=/dev/lp3\n"));
    EXPECT_EQ(ReadWindowSettings(path).Ports, s.Ports);
    EXPECT_EQ(ReadPortDevices(path), s.Ports);
}

// Round trips: the file text in the locale's separator, and what reads back.
class SettingsFileLocaleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // An empty answer means that no separator is demanded, and the tests run in whatever
        // locale is set.
        const std::string expected = testutil::ExpectedDecimalPoint();
        if (!expected.empty()) {
            // Without this check, a run meant for German settings could silently pass under
            // another locale. A failed ASSERT in SetUp keeps the test body from running.
            ASSERT_EQ(QLocale::system().decimalPoint().toStdString(), expected);
        }
    }
};

TEST_F(SettingsFileLocaleTest, DefaultsAreWrittenInTheTableFormats)
{
    testutil::TTempDir dir;
    const std::string path = dir.File("mosaikor.ini");
    WriteWindowSettings(path, TWindowSettings {});
    // The exact comparison also fixes what default settings leave out: the preview's place, the
    // number of Ghostscript processes and both empty histories. Paper sizes have one decimal, the
    // other lengths two.
    EXPECT_EQ(ReadFileBytes(path),
        Localized(
            "[Config]\nLayout=0\nLayoutCount=2\nDuplex=0\nPrinter=3\nPrintFile=PPS.PS\n"
            "Landscape=0\nPaperHeight=29,6\nPaperWidth=21,0\nLeftMargin=0,50\n"
            "RightMargin=0,50\nTopMargin=0,50\nBottomMargin=0,50\nTopPos=0,00\n"
            "Distance=1,00\nMaxDpi=0\n[Font]\nFontType=1\nFontSize=10\nFontStyle=0\nFontColor=0\n"
            "[Ports]\nLPT1=/dev/lp0\nLPT2=/dev/lp1\nLPT3=/dev/lp2\nLPT4=/dev/lp3\n"));
    ExpectDefaults(ReadWindowSettings(path));
}

TEST_F(SettingsFileLocaleTest, ChangedSettingsReadBack)
{
    TWindowSettings s;
    s.Layout = 1;
    s.LayoutCount = 7;
    s.Duplex = 1;
    s.Printer = 0;
    s.PrintFile = "Kontaktbogen.ps";
    s.Landscape = true;
    // Width, then height; the file lists the height first.
    s.PapSize = { 42.0, 59.4 };
    // Left, top, right, bottom, while the file has left, right, top, bottom. Four different values
    // reveal a mix-up of the two orders.
    s.Rand = { 1.25, 0.75, 2.0, 0.05 };
    s.TopPos = -0.3;
    s.Distance = 0.8;
    // Type 2, size 12, style 3 and a colour. The third value has no key among the [Font] lines of
    // the defaults test, so it stays 0.
    s.TextFont = { 2, 12, 0, 3, 0x0000FF };
    for (int i = 0; i < 15; ++i)
        s.Directories.Items.push_back("/home/u/EPS " + std::to_string(i));
    // A pattern list with a semicolon is a single history entry and must not be split.
    s.Files.Items = { "*.eps;*.ps", "a.eps" };

    testutil::TTempDir dir;
    const std::string path = dir.File("mosaikor.ini");
    WriteWindowSettings(path, s);
    const std::string text = ReadFileBytes(path);
    EXPECT_THAT(text,
        HasSubstr(Localized("PaperHeight=59,4\nPaperWidth=42,0\nLeftMargin=1,25\n"
                            "RightMargin=2,00\nTopMargin=0,75\nBottomMargin=0,05\n"
                            "TopPos=-0,30\nDistance=0,80\n")));

    const TWindowSettings r = ReadWindowSettings(path);
    // Equality holds only because the lengths above fit the decimals that are written, one for
    // paper and two for the rest. A margin of 0.125 would come back as 0.13.
    EXPECT_EQ(r, s);

    const JobSettings job = ToJobSettings(r);
    // The job takes the first, most recent entry of each history.
    EXPECT_EQ(job.Directory, "/home/u/EPS 0");
    EXPECT_EQ(job.Files, "*.eps;*.ps");
    EXPECT_EQ(job.Layout, 1);
    EXPECT_EQ(job.Printer, 0);
    EXPECT_DOUBLE_EQ(job.Distance, 0.8);
}

TEST_F(SettingsFileLocaleTest, FloatsOfTheOtherSeparatorReadAsDefaults)
{
    const bool comma = QLocale::system().decimalPoint() == ",";
    testutil::TTempDir dir;
    const std::string path = dir.File("mosaikor.ini");
    // Written under the other locale.
    WriteFileBytes(path,
        comma ? "[Config]\nPaperHeight=42.5\nDistance=0.80\nLeftMargin=2\n"
              : "[Config]\nPaperHeight=42,5\nDistance=0,80\nLeftMargin=2\n");
    const TWindowSettings s = ReadWindowSettings(path);
    // The wrong separator makes the whole value unusable: the height is neither 42.5 nor a
    // truncated 42 but the default 29.6.
    EXPECT_DOUBLE_EQ(s.PapSize.Y, 29.6);
    EXPECT_DOUBLE_EQ(s.Distance, 1.0);
    EXPECT_DOUBLE_EQ(s.Rand.Left, 2.0); // a whole number reads under either
}

TEST(SettingsFileLocalesTest, PassUnderCAndGermanSettings)
{
    // The pattern covers the tests of the fixture but not this one, whose suite has a different
    // name, so the run cannot start itself again.
    testutil::ExpectPassesUnderCAndGerman("SettingsFileLocaleTest.*");
}

TEST(SettingsFileTest, AFolderWithoutWriteAccessRaisesAndKeepsTheOldFile)
{
    testutil::TTempDir dir;
    const std::string folder = dir.File("config");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    const std::string path = folder + "/mosaikor.ini";
    const std::string old = "[Config]\nPrinter=1\n[Files]\nHistory0=a.eps\n";
    WriteFileBytes(path, old);
    TWindowSettings s = ReadWindowSettings(path);
    s.Printer = 4;
    s.Files.Items = { "b.eps" };

    // The folder is locked only after the old file has been written and read. If it cannot be
    // locked, the write below would succeed and prove nothing, so the test is skipped.
    testutil::TUnchangeablePath locked(folder);
    if (!locked.Ok())
        GTEST_SKIP() << locked.Reason();
    EXPECT_THROW_MESSAGE(WriteWindowSettings(path, s), EIniWriteError,
        "In " + path + " kann nicht geschrieben werden");
    // Neither the new printer nor the new history may have reached the file, not even in part.
    EXPECT_EQ(ReadFileBytes(path), old);
}

TEST(SettingsFileTest, AFullDiskRaisesAndKeepsTheOldFile)
{
    testutil::TTinyFileSystem fs(32);
    if (!fs.Ok())
        GTEST_SKIP() << fs.Reason();
    const std::string path = fs.Path() + "/mosaikor.ini";
    const std::string old = "[Config]\nPrinter=1\n";
    WriteFileBytes(path, old);
    TWindowSettings s;
    // Fifteen entries of 2000 characters make the new text more than 30000 bytes long, against 19
    // bytes of the old file, so it cannot fit into the space the old one takes.
    for (int i = 0; i < 15; ++i)
        s.Files.Items.push_back(std::string(2000, static_cast<char>('a' + i)));
    // Filled after the old file is in place. This has to be an ASSERT: with space left, the write
    // could succeed and the checks below would mean nothing.
    ASSERT_TRUE(fs.Fill());

    EXPECT_THROW(WriteWindowSettings(path, s), EIniWriteError);
    EXPECT_EQ(ReadFileBytes(path), old);
}

} // namespace

TEST(SettingsFileTest, TheGhostscriptProcessesAreKeptWhenTheyAreNotTheDefault)
{
    testutil::TTempDir dir;
    const std::string path = dir.File("mosaikor.ini");
    TWindowSettings s;
    WriteWindowSettings(path, s);
    // The default 0 writes no key at all, unlike MaxDpi, which is written even when it is 0.
    EXPECT_EQ(ReadFileBytes(path).find("GhostscriptJobs"), std::string::npos);
    EXPECT_EQ(ReadWindowSettings(path).Jobs, 0);

    s.Jobs = 3;
    WriteWindowSettings(path, s);
    EXPECT_NE(ReadFileBytes(path).find("GhostscriptJobs=3\n"), std::string::npos);
    EXPECT_EQ(ReadWindowSettings(path).Jobs, 3);
    EXPECT_EQ(ToJobSettings(ReadWindowSettings(path)).Jobs, 3);

    // Hand-edited numbers outside 0..256 are brought into it; what does not convert is 0.
    const std::pair<const char*, int> edited[] = { { "1", 1 }, { "-4", 0 }, { "100000", 256 },
        { "vier", 0 } };
    for (const auto& [text, jobs] : edited) {
        // Each round replaces the file with this one key. Out-of-range numbers go to the nearer
        // limit, -4 to 0 and 100000 to 256, instead of falling back to the default.
        WriteFileBytes(path, std::string("[Config]\nGhostscriptJobs=") + text + "\n");
        EXPECT_EQ(ReadWindowSettings(path).Jobs, jobs) << text;
    }
}
