/*
 * Runs TIniProfile through real files in temporary folders: text is loaded, looked up or changed
 * in memory, saved, and the bytes on disk are compared. Lookups ignore case and use the first of
 * several sections with one name, while a save leaves untouched lines as they were. Loads refuse
 * what is not a regular file or is too large, and leave the profile empty. Failed saves must leave
 * the old file whole and no other file beside it. Tests that need a device node, a locked folder
 * or a tiny file system skip themselves where these cannot be had.
 */
#include "platform/IniProfile.h"

#include "FileSystemTraps.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

#include <string>

namespace {

using testutil::ReadFileBytes;
using testutil::WriteFileBytes;

// Shared by the lookup and the rewrite test, so a change here must be followed in both. It holds
// blanks around an equals sign and after a value, a quoted value, a lone quote, a line without a
// key and a second Config section in other case.
const char* const HandEdited = "; written by hand\n"
                               "[Config]\n"
                               "Printer = 3 \n"
                               "PrintFile=\"  my file.ps  \"\n"
                               "Empty=\n"
                               "Quote=\"\n"
                               "Inner=a \"b\" c\n"
                               "\n"
                               "[Unknown]\n"
                               "Colour=blue\n"
                               "no equals sign here\n"
                               "[config]\n"
                               "Printer=9\n";

TEST(IniProfileTest, ReadsLikeTheProfileFunctions)
{
    testutil::TTempDir dir;
    const std::string path = dir.File("a.ini");
    WriteFileBytes(path, HandEdited);
    TIniProfile ini;
    ASSERT_TRUE(ini.Load(path));

    struct
    {
        const char* Section;
        const char* Key;
        const char* Expected; // nullptr: missing
    } cases[] = {
        { "Config", "Printer", "3" }, // trimmed; the first of two equal sections counts
        { "CONFIG", "printer", "3" },
        { " Config ", "Printer", nullptr }, // names are not trimmed when asked for
        { "Config", "PrintFile", "  my file.ps  " }, // one pair of quotes removed, inside kept
        { "Config", "Empty", "" },
        { "Config", "Quote", "\"" }, // a single quote is no pair
        { "Config", "Inner", "a \"b\" c" },
        { "unknown", "COLOUR", "blue" },
        { "Unknown", "no equals sign here", nullptr },
        { "Config", "Colour", nullptr },
        { "Nowhere", "Printer", nullptr },
    };
    for (const auto& c : cases) {
        const auto value = ini.Value(c.Section, c.Key);
        // A missing key and an empty value are different answers: Empty= yields an empty string,
        // an unknown key yields no value at all.
        if (c.Expected == nullptr) {
            EXPECT_FALSE(value.has_value()) << c.Section << "/" << c.Key;
        } else {
            // Stops the test here, because the next line dereferences the value.
            ASSERT_TRUE(value.has_value()) << c.Section << "/" << c.Key;
            EXPECT_EQ(*value, c.Expected) << c.Section << "/" << c.Key;
        }
    }
    EXPECT_TRUE(ini.HasKeys("unknown"));
    EXPECT_FALSE(ini.HasKeys("Nowhere"));
    // Keys come in file order and from the first Config section alone, so Printer appears once
    // although the second section has it too.
    EXPECT_EQ(ini.Keys("Config"),
        (std::vector<std::string> { "Printer", "PrintFile", "Empty", "Quote", "Inner" }));
}

TEST(IniProfileTest, RewriteKeepsEverythingItDoesNotChange)
{
    testutil::TTempDir dir;
    const std::string path = dir.File("a.ini");
    WriteFileBytes(path, HandEdited);
    TIniProfile ini;
    ASSERT_TRUE(ini.Load(path));
    // Only the first Config section changes, and Printer=9 in the second stays. The changed line
    // is written anew as Printer=0, without the blanks that stood around the equals sign and after
    // the 3.
    ini.SetValue("config", "PRINTER", "0"); // keeps its line and its spelling
    // It lands behind Inner and before the blank line, which keeps separating the section from the
    // next one.
    ini.SetValue("Config", "Landscape", "1"); // goes after the section's last key
    ini.SetValue("Font", "FontSize", "12"); // a new section at the end
    ASSERT_TRUE(ini.Save(path)) << ini.ErrorString();

    EXPECT_EQ(ReadFileBytes(path),
        "; written by hand\n"
        "[Config]\n"
        "Printer=0\n"
        "PrintFile=\"  my file.ps  \"\n"
        "Empty=\n"
        "Quote=\"\n"
        "Inner=a \"b\" c\n"
        "Landscape=1\n"
        "\n"
        "[Unknown]\n"
        "Colour=blue\n"
        "no equals sign here\n"
        "[config]\n"
        "Printer=9\n"
        "[Font]\n"
        "FontSize=12\n");
}

TEST(IniProfileTest, KeepsWindowsLineEndsAndDropsAByteOrderMark)
{
    testutil::TTempDir dir;
    const std::string path = dir.File("a.ini");
    // The first three bytes are the UTF-8 byte order mark. Were they kept as text, the first line
    // would not begin with a bracket and the section would not be found.
    WriteFileBytes(path, "\xEF\xBB\xBF[Config]\r\nPrinter=3\r\n");
    TIniProfile ini;
    ASSERT_TRUE(ini.Load(path));
    EXPECT_EQ(ini.Value("Config", "Printer").value_or("?"), "3");
    ini.SetValue("Config", "Duplex", "1");
    ASSERT_TRUE(ini.Save(path));
    // The added line ends in CR LF like the loaded ones, so the file does not get mixed line ends.
    EXPECT_EQ(ReadFileBytes(path), "[Config]\r\nPrinter=3\r\nDuplex=1\r\n");
}

TEST(IniProfileTest, ValuesReadBackAsWritten)
{
    // Each of these could be misread as plain text: outer blanks would be trimmed, outer quotes
    // removed as a pair, and the rest could pass for a comment, a section or a second equals sign.
    const char* values[] = { "plain", "  leading and trailing  ", "\"quoted\"", "", "a=b",
        "; not a comment", "[not a section]", "Grüße µ", "\"" };
    TIniProfile ini;
    for (const char* value : values) {
        // The same key is overwritten each time, which checks the round trip in memory, before a
        // file is involved.
        ini.SetValue("S", "K", value);
        EXPECT_EQ(ini.Value("S", "K").value_or("<missing>"), value);
    }

    testutil::TTempDir dir;
    const std::string path = dir.File("a.ini");
    int index = 0;
    // Nine values go to K0 to K8, so one save and one load cover them all.
    for (const char* value : values)
        ini.SetValue("S", "K" + std::to_string(index++), value);
    ASSERT_TRUE(ini.Save(path));
    // A fresh object, so that the values must come from the file and not from what ini still
    // holds.
    TIniProfile again;
    ASSERT_TRUE(again.Load(path));
    // Starts over so that each value meets the key it was written under.
    index = 0;
    for (const char* value : values)
        EXPECT_EQ(again.Value("S", "K" + std::to_string(index++)).value_or("<missing>"), value);
}

TEST(IniProfileTest, LineBreaksInAValueCannotAddKeys)
{
    TIniProfile ini;
    ini.SetValue("Directories", "History0", "/eps\n[Config]\nPrinter=0");
    // Both line feeds have become blanks. Written as they were, the second line would open a
    // Config section and the third would set its Printer.
    EXPECT_EQ(ini.Text(), "[Directories]\nHistory0=/eps [Config] Printer=0\n");
    EXPECT_FALSE(ini.Value("Config", "Printer").has_value());
}

TEST(IniProfileTest, EraseSectionRemovesEveryCopyWithItsLines)
{
    TIniProfile ini;
    testutil::TTempDir dir;
    // Two Files sections in different case, with a comment between the keys of the first and
    // comments behind the last key of each.
    WriteFileBytes(dir.File("a.ini"),
        "[Files]\nHistory0=a.eps\n; a comment among the keys\nHistory1=b.eps\n"
        "\n; the devices of this machine\n[Ports]\nLPT1=/dev/usb/lp0\n[FILES]\nHistory1=b\n"
        "; the end\n");
    ASSERT_TRUE(ini.Load(dir.File("a.ini")));
    ini.EraseSection("files");
    // What stands after a section's last key heads what follows, and stays.
    EXPECT_EQ(
        ini.Text(), "\n; the devices of this machine\n[Ports]\nLPT1=/dev/usb/lp0\n; the end\n");
    // Erasing a section that does not exist changes nothing.
    ini.EraseSection("Nowhere");
    EXPECT_EQ(
        ini.Text(), "\n; the devices of this machine\n[Ports]\nLPT1=/dev/usb/lp0\n; the end\n");
}

TEST(IniProfileTest, MissingFileIsEmptyAndAFolderIsUnreadable)
{
    testutil::TTempDir dir;
    TIniProfile ini;
    // A missing file counts as a successful load of an empty profile, so a first start needs no
    // special case.
    EXPECT_TRUE(ini.Load(dir.File("missing.ini")));
    EXPECT_EQ(ini.Text(), "");
    EXPECT_FALSE(ini.Load(dir.Path())); // a folder where the file should be
    EXPECT_EQ(ini.Text(), "");
}

TEST(IniProfileTest, OnlyARegularFileOfASaneSizeIsRead)
{
    testutil::TTempDir dir;
    // Made first because the whole test is skipped without it, the FIFO and size checks included.
    const std::string zero = testutil::MakeCharDevice(dir, "zero", testutil::ZeroDevice);
    if (zero.empty())
        GTEST_SKIP() << "no device node can be made here (mknod)";
    TIniProfile ini;
    // A FIFO without a writer would block the open for ever; nothing is waited for.
    const std::string fifo = dir.File("fifo.ini");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(ini.Load(fifo));
    EXPECT_EQ(ini.ErrorString(), "Das ist keine gewöhnliche Datei.");
    // A device that never ends is not read at all.
    EXPECT_FALSE(ini.Load(zero));
    EXPECT_EQ(ini.ErrorString(), "Das ist keine gewöhnliche Datei.");
    EXPECT_EQ(ini.Text(), "");
    EXPECT_FALSE(ini.Load(dir.Path()));
    EXPECT_EQ(ini.ErrorString(), "Das ist ein Ordner, keine Datei.");

    // 16 MiB are read; one byte more is not.
    const std::string large = dir.File("large.ini");
    testutil::WriteFileBytes(large, "[Config]\nPrinter=2\n");
    // The file grows by zero bytes behind the two lines, so the key at its start can still be read
    // at exactly the limit.
    std::filesystem::resize_file(large, TIniProfile::MaxFileSize);
    EXPECT_TRUE(ini.Load(large));
    EXPECT_EQ(ini.Value("Config", "Printer"), "2");
    std::filesystem::resize_file(large, TIniProfile::MaxFileSize + 1);
    EXPECT_FALSE(ini.Load(large));
    EXPECT_EQ(ini.ErrorString(), "Die Datei ist größer als 16 MiB.");
    // The value 2 from the load before is gone: a refused load does not leave old content behind.
    EXPECT_EQ(ini.Value("Config", "Printer"), std::nullopt);
}

TEST(IniProfileTest, SaveGoesThroughALinkToItsTarget)
{
    testutil::TTempDir dir;
    WriteFileBytes(dir.File("real.ini"), "[A]\nB=1\n");
    ASSERT_TRUE(QFile::link(QString::fromStdString(dir.File("real.ini")),
        QString::fromStdString(dir.File("link.ini"))));
    TIniProfile ini;
    ASSERT_TRUE(ini.Load(dir.File("link.ini")));
    ini.SetValue("A", "B", "2");
    ASSERT_TRUE(ini.Save(dir.File("link.ini")));
    // Renaming a new file onto the link's own name would have replaced the link and left real.ini
    // with the old value.
    EXPECT_TRUE(QFileInfo(QString::fromStdString(dir.File("link.ini"))).isSymLink());
    EXPECT_EQ(ReadFileBytes(dir.File("real.ini")), "[A]\nB=2\n");
}

TEST(IniProfileTest, FailedSaveIntoAnUnwritableFolderLeavesTheOldFile)
{
    testutil::TTempDir dir;
    const std::string folder = dir.File("conf");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    const std::string path = folder + "/a.ini";
    WriteFileBytes(path, "[Config]\nPrinter=3\n");
    TIniProfile ini;
    ASSERT_TRUE(ini.Load(path));
    // Loaded and changed before the folder is locked, so that saving is the one step left to fail.
    ini.SetValue("Config", "Printer", "0");

    testutil::TUnchangeablePath locked(folder);
    if (!locked.Ok())
        GTEST_SKIP() << locked.Reason();
    EXPECT_FALSE(ini.Save(path));
    EXPECT_FALSE(ini.ErrorString().empty());
    EXPECT_EQ(ReadFileBytes(path), "[Config]\nPrinter=3\n");
    // Hidden files are listed too, so a temporary file left behind under a dotted name would be
    // noticed.
    EXPECT_EQ(QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden),
        QStringList { "a.ini" });
}

TEST(IniProfileTest, FailedSaveOnAFullDiskLeavesTheOldFile)
{
    testutil::TTinyFileSystem fs(64);
    if (!fs.Ok())
        GTEST_SKIP() << fs.Reason();
    const std::string path = fs.Path() + "/a.ini";
    WriteFileBytes(path, "[Config]\nPrinter=3\n");
    TIniProfile ini;
    ASSERT_TRUE(ini.Load(path));
    ini.SetValue("Files", "History0", std::string(200000, 'x')); // more than the disk holds
    // The old file is written before the disk is filled, since afterwards there would be no room
    // for it.
    ASSERT_TRUE(fs.Fill());

    EXPECT_FALSE(ini.Save(path));
    EXPECT_FALSE(ini.ErrorString().empty());
    EXPECT_EQ(ReadFileBytes(path), "[Config]\nPrinter=3\n");
    // The filler file is the test's own; anything else beside a.ini would be a leftover of the
    // failed save.
    EXPECT_EQ(QDir(QString::fromStdString(fs.Path())).entryList(QDir::Files | QDir::Hidden),
        (QStringList { "a.ini", "filler" }));
}

} // namespace
