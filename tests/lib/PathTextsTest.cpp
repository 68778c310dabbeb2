// Path texts in both styles: the Windows rules with their own examples, the native ones with
// "/" and a leading "/" as the mark of an absolute name.
#include "lib/PathTexts.h"

#include <QString>

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr TPathStyle Win = TPathStyle::Windows;
constexpr TPathStyle Native = TPathStyle::Native;

int Characters(const std::string& Utf8)
{
    return static_cast<int>(QString::fromStdString(Utf8).toStdU32String().size());
}

struct TUnaryCase
{
    std::string Path;
    TPathStyle Style;
    std::string Expected;
};

TEST(PathTextsTest, AddPathDelimiter)
{
    const TUnaryCase cases[] = {
        { "", Win, "" },
        { "C:", Win, "C:\\" },
        { "C:\\eps", Win, "C:\\eps\\" },
        { "C:\\eps\\", Win, "C:\\eps\\" },
        { "C:/eps", Win, "C:/eps\\" },
        { "", Native, "" },
        { "/", Native, "/" },
        { "/home/eps", Native, "/home/eps/" },
        { "/home/eps/", Native, "/home/eps/" },
        { "eps\\", Native, "eps\\/" },
    };
    for (const auto& row : cases)
        EXPECT_EQ(AddPathDelimiter(row.Path, row.Style), row.Expected) << row.Path;
}

TEST(PathTextsTest, RemoveExtension)
{
    const TUnaryCase cases[] = {
        { "C:\\Programme\\Mosaikor.exe", Win, "C:\\Programme\\Mosaikor" },
        { "C:\\eps\\a.tar.gz", Win, "C:\\eps\\a.tar" },
        { "C:\\eps.d\\readme", Win, "C:\\eps.d\\readme" },
        { "C:\\eps\\.hidden", Win, "C:\\eps\\" },
        { "name", Win, "name" },
        { "", Win, "" },
        { "/usr/bin/mosaikor.bin", Native, "/usr/bin/mosaikor" },
        { "/home/u/a.tar.gz", Native, "/home/u/a.tar" },
        { "/home/u/eps.d/readme", Native, "/home/u/eps.d/readme" },
        { "/home/u/.profile", Native, "/home/u/" },
        // A backslash is an ordinary character of a native name.
        { "/home/a.b\\c", Native, "/home/a" },
    };
    for (const auto& row : cases)
        EXPECT_EQ(RemoveExtension(row.Path, row.Style), row.Expected) << row.Path;
}

TEST(PathTextsTest, JoinPath)
{
    struct TJoinCase
    {
        std::string Dir;
        std::string Name;
        std::string Ext;
        TPathStyle Style;
        std::string Expected;
    };
    const TJoinCase cases[] = {
        // The job's examples, with an empty default extension.
        { "C:\\eps", "a.eps", "", Win, "C:\\eps\\a.eps" },
        { "C:\\eps\\", "*.eps", "", Win, "C:\\eps\\*.eps" },
        { "C:\\eps", "D:\\out.ps", "", Win, "D:\\out.ps" },
        { "C:\\eps", "\\\\srv\\x.ps", "", Win, "\\\\srv\\x.ps" },
        { "C:\\eps", "PPS.PS", "", Win, "C:\\eps\\PPS.PS" },
        { "", "a.eps", "", Win, "a.eps" },
        // The default extension: added to a name without any dot, with or without its dot.
        { "C:\\cfg", "Mosaikor", "ini", Win, "C:\\cfg\\Mosaikor.ini" },
        { "C:\\cfg", "Mosaikor", ".ini", Win, "C:\\cfg\\Mosaikor.ini" },
        { "C:\\cfg", "Mosaikor.cfg", "ini", Win, "C:\\cfg\\Mosaikor.cfg" },
        { "C:\\cfg", "D:Mosaikor", "ini", Win, "D:Mosaikor.ini" },
        { "C:\\cfg", "\\Mosaikor", "ini", Win, "\\Mosaikor.ini" },
        // Native: only a leading "/" is absolute; colons and backslashes are plain characters.
        { "/eps", "a.eps", "", Native, "/eps/a.eps" },
        { "/eps/", "*.eps", "", Native, "/eps/*.eps" },
        { "/eps", "/out/job.ps", "", Native, "/out/job.ps" },
        { "/eps", "sub/b.eps", "", Native, "/eps/sub/b.eps" },
        { "/eps", "C:x.ps", "", Native, "/eps/C:x.ps" },
        { "/eps", "\\x.ps", "", Native, "/eps/\\x.ps" },
        { "", "a.eps", "", Native, "a.eps" },
        { "/cfg", "Mosaikor", "ini", Native, "/cfg/Mosaikor.ini" },
        { "/cfg", "/etc/Mosaikor", "ini", Native, "/etc/Mosaikor.ini" },
        // A dot anywhere in the name, also in a directory part, means "has an extension".
        { "/cfg", "v1.2/Mosaikor", "ini", Native, "/cfg/v1.2/Mosaikor" },
    };
    for (const auto& row : cases)
        EXPECT_EQ(JoinPath(row.Dir, row.Name, row.Ext, row.Style), row.Expected)
            << row.Dir << " + " << row.Name;
}

struct TShortenCase
{
    std::string Path;
    int Max;
    TPathStyle Style;
    std::string Expected;
};

TEST(PathTextsTest, ShortenPath)
{
    // 55 characters, five directories.
    const std::string longWin = "C:\\Programme\\Grafik\\Mosaikor\\Beispiele\\Bilder\\test1.eps";
    ASSERT_EQ(longWin.size(), 55u);
    const TShortenCase cases[] = {
        // Dropping Bilder, then Beispiele, is not enough; without Mosaikor too it fits.
        { longWin, 40, Win, "C:\\Programme\\Grafik\\...\\test1.eps" },
        { longWin, 52, Win, "C:\\Programme\\Grafik\\Mosaikor\\Beispiele\\...\\test1.eps" },
        { longWin, 51, Win, "C:\\Programme\\Grafik\\Mosaikor\\...\\test1.eps" },
        { longWin, 56, Win, longWin },
        // Exactly Max characters is shortened like a longer path.
        { longWin, 55, Win, "C:\\Programme\\Grafik\\Mosaikor\\Beispiele\\...\\test1.eps" },
        { "C:\\ab\\c\\de", 10, Win, "C:\\...\\de" },
        // A trailing delimiter belongs to the tail.
        { "C:\\aaaa\\bbbb\\cccc\\", 17, Win, "C:\\aaaa\\...\\cccc\\" },
        { "C:\\aaaa\\bbbb\\cccc\\", 16, Win, "C:\\...\\cccc\\" },
        // Nothing fits, or no delimiter before the last part: "..." and the path's end.
        { "C:\\Verzeichnis\\ein_sehr_langer_dateiname.eps", 20, Win, "...ger_dateiname.eps" },
        { "ein_sehr_langer_dateiname.eps", 12, Win, "...iname.eps" },
        { "abc", 2, Win, "..." },
        { "/home/jürgen/Bilder/Urlaub/strand.eps", 30, Native, "/home/jürgen/.../strand.eps" },
        { "/home/jürgen/Bilder/Urlaub/strand.eps", 37, Native,
            "/home/jürgen/Bilder/.../strand.eps" },
        { "/verzeichnis/ein_sehr_langer_name.eps", 15, Native, "...ger_name.eps" },
        { "/x.eps", 4, Native, "...s" },
    };
    for (const auto& row : cases) {
        const std::string result = ShortenPath(row.Path, row.Max, row.Style);
        EXPECT_EQ(result, row.Expected) << row.Path << " max " << row.Max;
        EXPECT_LE(Characters(result), std::max(row.Max, 3)) << result;
    }
}

// Characters, not bytes: umlauts take two bytes each but count once, and a shortened path is
// never cut inside a character.
TEST(PathTextsTest, ShortenPathCountsCharacters)
{
    const std::string umlauts = "/äöü/ÄÖÜ/ßäöü/äöüß.eps"; // 22 characters, 35 bytes
    ASSERT_EQ(Characters(umlauts), 22);
    EXPECT_EQ(ShortenPath(umlauts, 23), umlauts);
    EXPECT_EQ(ShortenPath(umlauts, 21), "/äöü/ÄÖÜ/.../äöüß.eps");
    EXPECT_EQ(ShortenPath(umlauts, 20), "/äöü/.../äöüß.eps");
    EXPECT_EQ(ShortenPath("/ääääääääääää", 8), "...äääää");
}

} // namespace
