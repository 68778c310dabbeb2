/*
 * Pins how TIniFile turns stored texts into typed values and when its changes reach the disk. The
 * tests put raw bytes into a temporary folder and read them through the object, or change the
 * object and compare the bytes afterwards. Changes stay in memory until UpdateFile, which raises
 * EIniWriteError on failure, whereas the single-key writers act on a path at once and answer with
 * a bool. Float texts depend on the system's decimal separator, so those cases sit in a fixture
 * that the last test runs under both C and German settings.
 */
#include "lib/IniFile.h"

#include "FileSystemTraps.h"
#include "LocaleChild.h"
#include "testutil.h"

#include <QLocale>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using testing::HasSubstr;
using testutil::ReadFileBytes;
using testutil::WriteFileBytes;

bool Exists(const std::string& Path) { return QFileInfo::exists(QString::fromStdString(Path)); }

TEST(IniFileTest, ReadIntegerTakesDecimalAndHexadecimalNumbers)
{
    // An expected -99 means the text was refused, because -99 is the default handed to ReadInteger
    // and no row stores that number. Eight hexadecimal digits are taken as a 32-bit pattern, so
    // $FFFFFFFF is -1, while decimal 2147483648 is one past the largest int and is refused.
    struct
    {
        const char* Stored;
        int Expected;
    } cases[] = {
        { "12", 12 },
        { "-5", -5 },
        { "+7", 7 },
        { "  8  ", 8 },
        { "0x1F", 31 },
        { "0X1f", 31 },
        { "$1f", 31 },
        { "$FFFFFFFF", -1 },
        { "-$10", -16 },
        { "2147483647", 2147483647 },
        { "-2147483648", -2147483647 - 1 },
        { "2147483648", -99 },
        { "$100000000", -99 },
        { "12a", -99 },
        { "1.5", -99 },
        { "1,5", -99 },
        { "yes", -99 },
        { "", -99 },
        { "0x", -99 },
        { "$", -99 },
        { "-", -99 },
        { "1 2", -99 },
        { "0xG", -99 },
    };
    testutil::TTempDir dir;
    std::string text = "[S]\n";
    for (std::size_t i = 0; i < std::size(cases); ++i)
        text += "K" + std::to_string(i) + "=" + cases[i].Stored + "\n";
    WriteFileBytes(dir.File("a.ini"), text);
    const TIniFile ini(dir.File("a.ini"));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(ini.ReadInteger("S", "K" + std::to_string(i), -99), cases[i].Expected)
            << cases[i].Stored;
    EXPECT_EQ(ini.ReadInteger("S", "Missing", 4), 4);
    EXPECT_EQ(ini.ReadInteger("Missing", "K0", 4), 4);
}

TEST(IniFileTest, ReadBoolIsTrueForAnyNumberButZero)
{
    testutil::TTempDir dir;
    WriteFileBytes(dir.File("a.ini"), "[S]\nTwo=2\nZero=0\nYes=yes\nMinus=-1\nHex=$0\n");
    const TIniFile ini(dir.File("a.ini"));
    // In these first four checks the default is the opposite of the expected result, so a stored
    // number that was ignored would be noticed.
    EXPECT_TRUE(ini.ReadBool("S", "Two", false));
    EXPECT_TRUE(ini.ReadBool("S", "Minus", false));
    EXPECT_FALSE(ini.ReadBool("S", "Zero", true));
    EXPECT_FALSE(ini.ReadBool("S", "Hex", true));
    EXPECT_FALSE(ini.ReadBool("S", "Yes", false)); // no number: the default
    EXPECT_TRUE(ini.ReadBool("S", "Yes", true));
    EXPECT_TRUE(ini.ReadBool("S", "Missing", true));
}

TEST(IniFileTest, ReadStringCutsLongValuesButTheyAreWrittenWhole)
{
    testutil::TTempDir dir;
    const std::string path = dir.File("a.ini");
    // Longer than the 2047 characters a read returns, so the file must hold 3000 letters while
    // ReadString gives back the first 2047.
    const std::string longValue(3000, 'a');
    TIniFile ini(path);
    ini.WriteString("Files", "History0", longValue);
    ini.WriteString("Files", "History1", std::string(2047, 'b'));
    // 2046 ASCII characters and then "ü", two UTF-8 bytes but one character, are not cut.
    ini.WriteString("Files", "History2", std::string(2046, 'c') + "\u00FC");
    ini.UpdateFile();
    EXPECT_THAT(ReadFileBytes(path), HasSubstr("History0=" + longValue + "\n"));

    const TIniFile again(path);
    EXPECT_EQ(again.ReadString("Files", "History0", ""), std::string(2047, 'a'));
    EXPECT_EQ(again.ReadString("Files", "History1", ""), std::string(2047, 'b'));
    EXPECT_EQ(again.ReadString("Files", "History2", ""), std::string(2046, 'c') + "\u00FC");
    EXPECT_EQ(again.ReadString("Files", "Missing", "dflt"), "dflt");
    EXPECT_TRUE(again.SectionExists("FILES"));
    EXPECT_FALSE(again.SectionExists("Config"));
}

TEST(IniFileTest, OpeningAndReadingTouchNoFile)
{
    testutil::TTempDir dir;
    const std::string path = dir.File("a.ini");
    {
        // The object lives in its own block so that its destructor has run before the check; a
        // file made there would be noticed too.
        TIniFile ini(path);
        EXPECT_EQ(ini.ReadInteger("Config", "Printer", 3), 3);
        ini.UpdateFile(); // nothing changed: nothing to write
    }
    EXPECT_FALSE(Exists(path));
    {
        TIniFile ini(path);
        ini.WriteInteger("Config", "Printer", 0);
        // Not given to UpdateFile: dropped with the object.
    }
    EXPECT_FALSE(Exists(path));
}

TEST(IniFileTest, WritesCollectUntilUpdateFile)
{
    testutil::TTempDir dir;
    const std::string path = dir.File("a.ini");
    WriteFileBytes(path, "[Config]\nPrinter=3\n[Other]\nKeep=me\n");
    TIniFile ini(path);
    ini.WriteInteger("Config", "Printer", -1);
    ini.WriteBool("Config", "Landscape", true);
    ini.WriteBool("Config", "Duplex", false);
    ini.WriteString("Config", "PrintFile", "PPS.PS");
    ini.EraseSection("other");
    EXPECT_EQ(ini.ReadInteger("Config", "Printer", 0), -1); // reads see the changes
    EXPECT_EQ(ReadFileBytes(path), "[Config]\nPrinter=3\n[Other]\nKeep=me\n");
    ini.UpdateFile();
    // Printer changes where it stands, new keys follow in the order they were written, and
    // booleans are stored as 1 and 0. [Other] is gone although it was named "other".
    EXPECT_EQ(
        ReadFileBytes(path), "[Config]\nPrinter=-1\nLandscape=1\nDuplex=0\nPrintFile=PPS.PS\n");
}

TEST(IniFileTest, FailedUpdateRaisesTheMessageAndKeepsTheOldFile)
{
    testutil::TTempDir dir;
    const std::string folder = dir.File("conf");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    const std::string path = folder + "/Mosaikor.ini";
    WriteFileBytes(path, "[Config]\nPrinter=3\n");
    TIniFile ini(path);
    ini.WriteInteger("Config", "Printer", 0);

    // The folder is locked only after the old file has been put there, since the test could not
    // create it afterwards.
    testutil::TUnchangeablePath locked(folder);
    if (!locked.Ok())
        GTEST_SKIP() << locked.Reason();
    EXPECT_THROW_MESSAGE(
        ini.UpdateFile(), EIniWriteError, "In " + path + " kann nicht geschrieben werden");
    EXPECT_EQ(ReadFileBytes(path), "[Config]\nPrinter=3\n");
}

TEST(IniFileTest, AnUnreadableFileIsReadAsEmptyButNeverOverwritten)
{
    testutil::TTempDir dir;
    const std::string path = dir.File("a.ini");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(path))); // a folder: exists, can't be read
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadInteger("Config", "Printer", 3), 3);
    ini.WriteInteger("Config", "Printer", 0);
    EXPECT_THROW(ini.UpdateFile(), EIniWriteError);
    EXPECT_TRUE(QFileInfo(QString::fromStdString(path)).isDir());
}

TEST(IniFileTest, SingleKeyWritersReportByResult)
{
    testutil::TTempDir dir;
    const std::string path = dir.File("a.ini");
    EXPECT_TRUE(WriteIniString(path, "Config", "PrintFile", "out.ps"));
    EXPECT_TRUE(WriteIniInteger(path, "Config", "Printer", 2));
    EXPECT_TRUE(WriteIniBool(path, "Config", "Landscape", true));
    EXPECT_TRUE(WriteIniString(path, "Files", "History0", "a.eps"));
    // Section and key are found whatever their case, so Printer goes from 2 to 4 in its old place
    // and keeps its old spelling.
    EXPECT_TRUE(WriteIniInteger(path, "config", "printer", 4));
    EXPECT_TRUE(EraseIniSection(path, "FILES"));
    EXPECT_TRUE(FlushIniFile(path));
    EXPECT_EQ(ReadFileBytes(path), "[Config]\nPrintFile=out.ps\nPrinter=4\nLandscape=1\n");

    const std::string folder = dir.File("locked");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    testutil::TUnchangeablePath locked(folder);
    if (!locked.Ok())
        GTEST_SKIP() << locked.Reason();
    // b.ini does not exist and the locked folder lets none be created, so the writers have to
    // report false instead of throwing.
    EXPECT_FALSE(WriteIniString(folder + "/b.ini", "Config", "PrintFile", "out.ps"));
    EXPECT_FALSE(WriteIniInteger(folder + "/b.ini", "Config", "Printer", 1));
    EXPECT_FALSE(WriteIniBool(folder + "/b.ini", "Config", "Landscape", false));
    EXPECT_FALSE(EraseIniSection(folder + "/b.ini", "Config"));
}

// Floats are read with the locale's separator; run once under C and once under German settings.
class IniFileLocaleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // An empty text means that no certain locale was asked for, and the cases run under
        // whatever the process has. Otherwise the check makes sure the requested settings took
        // effect; a fatal failure in SetUp keeps the test body from running.
        const std::string expected = testutil::ExpectedDecimalPoint();
        if (!expected.empty()) {
            ASSERT_EQ(QLocale::system().decimalPoint().toStdString(), expected);
        }
    }
};

TEST_F(IniFileLocaleTest, ReadFloatUsesTheLocaleSeparator)
{
    const bool comma = QLocale::system().decimalPoint() == ",";
    testutil::TTempDir dir;
    WriteFileBytes(dir.File("a.ini"),
        "[S]\nComma=29,6\nPoint=29.6\nWhole=21\nExp=1,5E3\nPointExp=1.5E3\nWord=abc\n"
        "Grouped=1.234,5\nSigned=-0,25\nEmpty=\n");
    const TIniFile ini(dir.File("a.ini"));
    // -1 marks a refused text. With a comma locale "29,6" is 29.6 and "29.6" is refused, with a
    // point locale it is the other way round.
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "Comma", -1), comma ? 29.6 : -1);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "Point", -1), comma ? -1 : 29.6);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "Whole", -1), 21);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "Exp", -1), comma ? 1500 : -1);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "PointExp", -1), comma ? -1 : 1500);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "Signed", -1), comma ? -0.25 : -1);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "Word", -1), -1);
    // Refused in both locales: grouping is not accepted, and with a point as separator the comma
    // is left over.
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "Grouped", -1), -1);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "Empty", -1), -1);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "Missing", 0.5), 0.5);
}

TEST(IniFileLocalesTest, PassUnderCAndGermanSettings)
{
    // The filter must not match this test itself, or each run would start further ones; the
    // fixture is IniFileLocaleTest, without the "s" of this suite's name.
    testutil::ExpectPassesUnderCAndGerman("IniFileLocaleTest.*");
}

} // namespace
