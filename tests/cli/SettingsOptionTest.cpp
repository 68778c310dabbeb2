// mosaikor-cli --settings FILE: the window's settings file drives the job, options override it,
// and the file is only ever read.
#include "job/settings/SettingsFile.h"

#include "PortPipe.h"
#include "testutil.h"

#include <QDir>
#include <QFileInfo>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

using testing::HasSubstr;
using testutil::ReadFileBytes;
using testutil::TProcessResult;
using testutil::TTempDir;
using testutil::WriteFileBytes;
using TArgs = std::vector<std::string>;

TProcessResult Cli(const TArgs& Args) { return testutil::RunProcess(MOSAIKOR_CLI, Args); }

bool Exists(const std::string& Path) { return QFileInfo::exists(QString::fromStdString(Path)); }

std::string Eps(const std::string& Box)
{
    return "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: " + Box
        + "\nnewpath 0 0 moveto 10 10 lineto stroke\nshowpage\n%%EOF\n";
}

// A folder of EPS files and a settings file of the window beside it, in a folder of its own.
struct TSetup
{
    TTempDir Dir;
    TTempDir Config;
    std::string Eps = Dir.Path();
    std::string Ini = Config.File("mosaikor.ini");

    TSetup()
    {
        WriteFileBytes(Dir.File("a.eps"), ::Eps("0 0 100 100"));
        WriteFileBytes(Dir.File("b.eps"), ::Eps("0 0 200 100"));
        WriteFileBytes(Dir.File("c.eps"), ::Eps("0 0 50 150"));
    }

    // Settings as the window writes them at its end, with the test process's locale, which the
    // program inherits.
    TWindowSettings Window() const
    {
        TWindowSettings s;
        s.Layout = 1;
        s.LayoutCount = 3;
        s.Duplex = 1;
        s.Printer = 0;
        s.PrintFile = "sheet.ps";
        s.Landscape = true;
        s.PapSize = { 20.0, 28.0 };
        s.Rand = { 1.0, 1.5, 0.75, 2.0 };
        s.Distance = 0.8;
        s.TextFont = { 2, 12, 0, 3, 0 };
        s.Directories.Items = { Eps, "/nowhere" };
        s.Files.Items = { "a.eps;b.eps", "c.eps" };
        return s;
    }
};

// The same job through options alone.
const TArgs SameAsWindow = { "--columns", "3", "--duplex", "--landscape", "--paper", "20x28",
    "--margins", "1,1.5,0.75,2", "--distance", "0.8", "--font", "courier", "--bold", "--italic",
    "--font-size", "12" };

TArgs With(TArgs Args, const TArgs& More)
{
    Args.insert(Args.end(), More.begin(), More.end());
    return Args;
}

TEST(SettingsOptionTest, TheFileGivesTheTargetTheDirectoryAndTheNames)
{
    TSetup setup;
    WriteWindowSettings(setup.Ini, setup.Window());
    const std::string before = ReadFileBytes(setup.Ini);

    const TProcessResult run = Cli({ "--settings", setup.Ini });
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Err, "2 Dateien verarbeitet\n");
    ASSERT_TRUE(Exists(setup.Dir.File("sheet.ps")));

    const TProcessResult same =
        Cli(With(SameAsWindow, { "-d", setup.Eps, "-o", "same.ps", "a.eps;b.eps" }));
    ASSERT_EQ(same.ExitCode, 0) << same.Err;
    EXPECT_EQ(ReadFileBytes(setup.Dir.File("sheet.ps")), ReadFileBytes(setup.Dir.File("same.ps")));

    // Read, never written: same bytes, and nothing else appeared beside it.
    EXPECT_EQ(ReadFileBytes(setup.Ini), before);
    EXPECT_EQ(
        QDir(QString::fromStdString(setup.Config.Path())).entryList(QDir::Files | QDir::Hidden),
        QStringList { "mosaikor.ini" });
}

TEST(SettingsOptionTest, OptionsAndNamesOverrideTheFile)
{
    TSetup setup;
    WriteWindowSettings(setup.Ini, setup.Window());

    // Options before or after --settings override it alike.
    const TProcessResult run =
        Cli({ "--rows", "2", "--settings", setup.Ini, "--copies", "2", "-o", "other.ps", "c.eps" });
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Err, "2 Dateien verarbeitet\n"); // c.eps once per copy
    EXPECT_FALSE(Exists(setup.Dir.File("sheet.ps")));

    TArgs same = SameAsWindow;
    same[0] = "--rows";
    same[1] = "2";
    const TProcessResult expected =
        Cli(With(same, { "--copies", "2", "-d", setup.Eps, "-o", "expected.ps", "c.eps" }));
    ASSERT_EQ(expected.ExitCode, 0) << expected.Err;
    EXPECT_EQ(
        ReadFileBytes(setup.Dir.File("other.ps")), ReadFileBytes(setup.Dir.File("expected.ps")));

    // A directory of its own with -d; the names still come from the file's history, and b.eps,
    // which is not there, matches nothing and is named.
    TTempDir elsewhere;
    WriteFileBytes(elsewhere.File("a.eps"), Eps("0 0 100 100"));
    const TProcessResult moved = Cli({ "--settings", setup.Ini, "-d", elsewhere.Path() });
    EXPECT_EQ(moved.ExitCode, 3) << moved.Err;
    EXPECT_EQ(moved.Err,
        "mosaikor-cli: Warnung: keine Datei gefunden für „b.eps“\n1 Dateien verarbeitet\n");
    EXPECT_TRUE(Exists(elsewhere.File("sheet.ps")));
}

TEST(SettingsOptionTest, AMissingFileGivesTheWindowsDefaults)
{
    TSetup setup;
    const std::string missing = setup.Config.File("missing.ini");
    const TProcessResult run =
        Cli({ "--settings", missing, "-d", setup.Eps, "-o", "out.ps", "a.eps" });
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    // Named but not there: that is worth a warning.
    const std::string warning = "mosaikor-cli: Warnung: Die Einstellungsdatei " + missing
        + " wird nicht gelesen: Die Datei oder der Ordner wurde nicht gefunden. Es gelten die "
          "Vorgaben.\n";
    EXPECT_EQ(run.Err, warning + "1 Dateien verarbeitet\n");
    const TProcessResult defaults = Cli({ "-d", setup.Eps, "-o", "defaults.ps", "a.eps" });
    ASSERT_EQ(defaults.ExitCode, 0) << defaults.Err;
    EXPECT_EQ(
        ReadFileBytes(setup.Dir.File("out.ps")), ReadFileBytes(setup.Dir.File("defaults.ps")));
    EXPECT_FALSE(Exists(missing));

    // The window's default target is LPT3, the device /dev/lp2.
    if (Exists("/dev/lp2"))
        GTEST_SKIP() << "this machine has a parallel port /dev/lp2";
    const TProcessResult port = Cli({ "--settings", missing, "-d", setup.Eps, "a.eps" });
    EXPECT_EQ(port.ExitCode, 1);
    EXPECT_EQ(port.Err,
        warning
            + "mosaikor-cli: Fehler beim Öffnen von LPT3\n"
              "/dev/lp2: Die Datei oder der Ordner wurde nicht gefunden.\n");
    EXPECT_FALSE(Exists(missing));
}

TEST(SettingsOptionTest, AFileThatIsNoRegularFileIsNotReadButWarnedOf)
{
    // A FIFO hung the program; a device like /dev/zero made it grow without bound. Neither is
    // read now: the window's defaults stand, with a warning, and the options still count.
    TSetup setup;
    const std::string fifo = setup.Config.File("fifo.ini");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string zero = testutil::MakeCharDevice(setup.Config, "zero", testutil::ZeroDevice);
    if (zero.empty())
        GTEST_SKIP() << "no device node can be made here (mknod)";
    struct TCase
    {
        const char* Name;
        std::string File;
    };
    for (const TCase& c : { TCase { "a named pipe", fifo }, TCase { "an endless device", zero } }) {
        SCOPED_TRACE(c.Name);
        const std::string& file = c.File;
        const TProcessResult run = testutil::RunProcess(MOSAIKOR_CLI,
            { "--settings", file, "-d", setup.Eps, "-o", "out.ps", "a.eps" }, {}, 20000);
        EXPECT_EQ(run.ExitCode, 0);
        EXPECT_EQ(run.Err,
            "mosaikor-cli: Warnung: Die Einstellungsdatei " + file
                + " wird nicht gelesen: Das ist keine gewöhnliche Datei. Es gelten die "
                  "Vorgaben.\n1 Dateien verarbeitet\n");
    }
    const TProcessResult defaults = Cli({ "-d", setup.Eps, "-o", "defaults.ps", "a.eps" });
    EXPECT_EQ(
        ReadFileBytes(setup.Dir.File("out.ps")), ReadFileBytes(setup.Dir.File("defaults.ps")));

    // A settings file beyond 16 MiB is not one the window wrote.
    WriteWindowSettings(setup.Ini, setup.Window());
    std::filesystem::resize_file(setup.Ini, 16 * 1024 * 1024 + 1);
    const TProcessResult large =
        Cli({ "--settings", setup.Ini, "-d", setup.Eps, "-o", "large.ps" });
    EXPECT_EQ(large.ExitCode, 2) << large.Err; // the file's names are not there either
    const TProcessResult named =
        Cli({ "--settings", setup.Ini, "-d", setup.Eps, "-o", "large.ps", "a.eps" });
    EXPECT_EQ(named.ExitCode, 0);
    EXPECT_EQ(named.Err,
        "mosaikor-cli: Warnung: Die Einstellungsdatei " + setup.Ini
            + " wird nicht gelesen: Die Datei ist größer als 16 MiB. Es gelten die Vorgaben.\n"
              "1 Dateien verarbeitet\n");
}

// A NUL byte in a value: the format came from the whole value ("sheet.ps\0.pdf" ends in .pdf)
// and the file from the part before the NUL, so a PDF was written into sheet.ps. Such a value
// is a bad one: the default stands, with a warning.
TEST(SettingsOptionTest, AValueHoldingANulByteGivesTheDefault)
{
    TSetup setup;
    TWindowSettings s = setup.Window();
    s.PrintFile = std::string("sheet.ps\0.pdf", 13);
    WriteWindowSettings(setup.Ini, s);
    const TProcessResult run = Cli({ "--settings", setup.Ini });
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Err,
        "mosaikor-cli: Warnung: In der Einstellungsdatei " + setup.Ini
            + " sind Werte ungültig (NUL-Zeichen): Config/PrintFile. Für sie gelten die "
              "Vorgaben.\n2 Dateien verarbeitet\n");
    EXPECT_FALSE(Exists(setup.Dir.File("sheet.ps")));
    EXPECT_TRUE(ReadFileBytes(setup.Dir.File("PPS.PS")).starts_with("%!PS-Adobe"));
}

TEST(SettingsOptionTest, ThePortsSectionNamesTheDevices)
{
    TSetup setup;
    TWindowSettings s = setup.Window();
    s.Printer = 2;
    const std::string device = setup.Config.File("printer");
    testutil::TPortPipe printer(device); // the document is smaller than a pipe holds
    s.Ports[1] = device;
    WriteWindowSettings(setup.Ini, s);

    const TProcessResult run = Cli({ "--settings", setup.Ini });
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const TProcessResult same =
        Cli(With(SameAsWindow, { "-d", setup.Eps, "-o", "same.ps", "a.eps;b.eps" }));
    ASSERT_EQ(same.ExitCode, 0) << same.Err;
    EXPECT_EQ(printer.Arrived(), ReadFileBytes(setup.Dir.File("same.ps")));
    EXPECT_FALSE(Exists(setup.Dir.File("sheet.ps")));

    // --port picks another port of the same table; its device is never created.
    const std::string lpt4 = setup.Config.File("lpt4");
    s.Ports[3] = lpt4;
    WriteWindowSettings(setup.Ini, s);
    const TProcessResult absent = Cli({ "--settings", setup.Ini, "-p", "4" });
    EXPECT_EQ(absent.ExitCode, 1);
    EXPECT_EQ(absent.Err,
        "mosaikor-cli: Fehler beim Öffnen von LPT4\n" + lpt4
            + ": Die Datei oder der Ordner wurde nicht gefunden.\n");
    EXPECT_FALSE(Exists(lpt4));
}

TEST(SettingsOptionTest, SettingsOutsideTheOptionsRangesEndTheJobBeforeAnythingIsWritten)
{
    // What the options refuse, the file cannot bring in: each of these wrote a document that
    // Ghostscript refused (0 scalefont, limitcheck) or a negative box, and exited 0.
    struct
    {
        std::function<void(TWindowSettings&)> Change;
        std::string Message;
    } const cases[] = {
        { [](TWindowSettings& s) { s.TextFont.PSSize = 0; },
            "Schriftgröße: 0; erlaubt ist eine ganze Zahl von 1 bis 1000 Punkt" },
        { [](TWindowSettings& s) { s.Rand.Left = -1e300; },
            "linker Rand: -1e+300; erlaubt ist eine Zahl von 0 bis 100 cm" },
        { [](TWindowSettings& s) { s.PapSize.X = 1e308; },
            "Papierbreite: 1e+308; erlaubt ist eine Zahl größer als 0 und höchstens 1000 cm" },
        { [](TWindowSettings& s) { s.PapSize.Y = -29.6; },
            "Papierhöhe: -29.6; erlaubt ist eine Zahl größer als 0 und höchstens 1000 cm" },
        { [](TWindowSettings& s) { s.Distance = 11; },
            "Abstand: 11; erlaubt ist eine Zahl von 0 bis 10 cm" },
    };
    for (const auto& test : cases) {
        TSetup setup;
        TWindowSettings s = setup.Window();
        test.Change(s);
        WriteWindowSettings(setup.Ini, s);
        const TProcessResult run = Cli({ "--settings", setup.Ini });
        EXPECT_EQ(run.ExitCode, 1) << test.Message;
        EXPECT_EQ(run.Err, "mosaikor-cli: Ungültige Einstellung " + test.Message + "\n");
        EXPECT_FALSE(Exists(setup.Dir.File("sheet.ps"))) << test.Message;
    }

    // The size is kept in 16 bits: 65536 reads as 0 and is refused as 0.
    TSetup setup;
    WriteWindowSettings(setup.Ini, setup.Window());
    std::string text = ReadFileBytes(setup.Ini);
    const std::size_t size = text.find("FontSize=12");
    ASSERT_NE(size, std::string::npos);
    text.replace(size, 11, "FontSize=65536");
    WriteFileBytes(setup.Ini, text);
    const TProcessResult wrapped = Cli({ "--settings", setup.Ini });
    EXPECT_EQ(wrapped.ExitCode, 1);
    EXPECT_THAT(wrapped.Err, HasSubstr("Schriftgröße: 0;"));
    EXPECT_FALSE(Exists(setup.Dir.File("sheet.ps")));
}

TEST(SettingsOptionTest, WithoutNamesAnywhereItIsAUsageError)
{
    TSetup setup;
    TWindowSettings s = setup.Window();
    s.Files.Items.clear();
    WriteWindowSettings(setup.Ini, s);
    const TProcessResult run = Cli({ "--settings", setup.Ini });
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_EQ(run.Err, "mosaikor-cli: kein Dateiname und kein Muster angegeben (z. B. '*.eps')\n");
    EXPECT_FALSE(Exists(setup.Dir.File("sheet.ps")));

    const TProcessResult empty = Cli({ "--settings=", "-o", "x.ps", "a.eps" });
    EXPECT_EQ(empty.ExitCode, 2);
    EXPECT_THAT(empty.Err, HasSubstr("für --settings"));
}

} // namespace
