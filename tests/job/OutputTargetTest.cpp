// The job's target and file list on real folders: names, opening (files, locks, ports) and
// the expansion of items into sorted lists of regular files.
#include "job/OutputTarget.h"

#include "job/ByteSink.h"
#include "lib/Errors.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testutil::ReadFileBytes;
using testutil::TTempDir;
using testutil::WriteFileBytes;

using TNames = std::vector<std::string>;

// A printer number above 0 wins over directory and file name and gives "LPT" plus the number. With
// 0 the two names are joined, unless the print file is absolute and stands alone: "/eps/" and
// "PPS.PS" give "/eps/PPS.PS" with no doubled slash, while "/out/job.ps" ignores "/eps".
TEST(OutputTargetTest, TargetName)
{
    struct TCase
    {
        int Printer;
        std::string Directory;
        std::string PrintFile;
        // The style is passed in, so the rules for backslashes, drive letters and server names can
        // be checked on a system with native paths of another form.
        TPathStyle Style;
        std::string Expected;
    };
    const TCase cases[] = {
        { 3, "C:\\eps", "PPS.PS", TPathStyle::Windows, "LPT3" },
        { 0, "C:\\eps", "PPS.PS", TPathStyle::Windows, "C:\\eps\\PPS.PS" },
        { 0, "C:\\eps", "D:\\out\\job.ps", TPathStyle::Windows, "D:\\out\\job.ps" },
        { 0, "C:\\eps", "\\\\srv\\x.ps", TPathStyle::Windows, "\\\\srv\\x.ps" },
        { 1, "/eps", "PPS.PS", TPathStyle::Native, "LPT1" },
        { 4, "/eps", "PPS.PS", TPathStyle::Native, "LPT4" },
        { 0, "/eps", "PPS.PS", TPathStyle::Native, "/eps/PPS.PS" },
        { 0, "/eps/", "PPS.PS", TPathStyle::Native, "/eps/PPS.PS" },
        { 0, "/eps", "/out/job.ps", TPathStyle::Native, "/out/job.ps" },
        { 0, "/eps", "out/job.ps", TPathStyle::Native, "/eps/out/job.ps" },
        { 0, "", "PPS.PS", TPathStyle::Native, "PPS.PS" },
        { 0, "/eps", "-", TPathStyle::Native, "/eps/-" }, // just a name: -o - is the job's
    };
    for (const auto& row : cases) {
        EXPECT_EQ(TargetName(row.Printer, row.Directory, row.PrintFile, row.Style), row.Expected)
            << row.Printer << " " << row.Directory << " " << row.PrintFile;
    }
    // OutputPath joins in the same way but knows nothing of a printer number; the style may be
    // left out and is then the native one.
    EXPECT_EQ(OutputPath("C:\\eps", "PPS.PS", TPathStyle::Windows), "C:\\eps\\PPS.PS");
    EXPECT_EQ(OutputPath("/eps", "PPS.PS"), "/eps/PPS.PS");
}

// Each call takes one item and its separator off the front of the text it is given, changing that
// text in place. ";a.eps" first yields an empty item and leaves "a.eps"; "a.eps;" yields "a.eps"
// and leaves nothing, so a separator at the end adds no empty item.
TEST(OutputTargetTest, CutFirstItemCutsUntilTheTextIsEmpty)
{
    const std::vector<std::pair<std::string, TNames>> cases = {
        { "a.eps;b.eps", { "a.eps", "b.eps" } },
        { "a.eps; b.eps", { "a.eps", " b.eps" } }, // items are not trimmed
        { "a.eps;", { "a.eps" } },
        { ";a.eps", { "", "a.eps" } },
        { ";;", { "", "" } },
        { "*.eps", { "*.eps" } },
    };
    for (const auto& [files, expected] : cases) {
        std::string text = files;
        TNames items;
        // The loop has to test the remaining text and not the item: in ";;" both items are empty,
        // and stopping at the first would lose the second.
        while (!text.empty())
            items.push_back(CutFirstItem(text, ';'));
        EXPECT_EQ(items, expected) << files;
    }
    std::string empty;
    // Cutting from an empty text is allowed and changes nothing, so the item returned cannot tell
    // a caller that the end is reached.
    EXPECT_EQ(CutFirstItem(empty, ';'), "");
    EXPECT_EQ(empty, "");
    std::string rest = "a|b";
    EXPECT_EQ(CutFirstItem(rest, '|'), "a");
    EXPECT_EQ(rest, "b");
}

TEST(OutputTargetTest, DefaultPortsAreTheParallelPrinterDevices)
{
    // The position in this list is the printer number minus one: LPT1 uses /dev/lp0 and LPT4 uses
    // /dev/lp3.
    EXPECT_EQ(
        DefaultPortDevices(), (TPortDevices { "/dev/lp0", "/dev/lp1", "/dev/lp2", "/dev/lp3" }));
}

// Sets just the three fields that choose a target; the other settings keep their defaults.
JobSettings Target(int Printer, const std::string& Directory, const std::string& PrintFile)
{
    JobSettings s;
    s.Printer = Printer;
    s.Directory = Directory;
    s.PrintFile = PrintFile;
    return s;
}

TEST(OutputTargetTest, OpensTheOutputFileInTheDirectoryAndEmptiesIt)
{
    TTempDir dir;
    WriteFileBytes(dir.File("PPS.PS"), "an older document");
    auto target = OpenTarget(Target(0, dir.Path(), "PPS.PS"), {});
    EXPECT_EQ(target->Name(), dir.File("PPS.PS"));
    // Read before anything is written: it is the opening that empties an older document, not the
    // first write.
    EXPECT_EQ(ReadFileBytes(dir.File("PPS.PS")), "");
    TSinkLines(*target).WriteAnsiStringLine("%!PS-Adobe");
    // The sink may hold bytes back until Finish, so the file is compared only after it. The CR LF
    // in the expected text comes from WriteAnsiStringLine.
    target->Finish();
    EXPECT_EQ(ReadFileBytes(dir.File("PPS.PS")), "%!PS-Adobe\r\n");
}

// Two jobs on one output file: the second fails while the first holds it, and the first's
// document is not emptied under its feet.
TEST(OutputTargetTest, ASecondJobCannotOpenAFileTheFirstHolds)
{
    TTempDir dir;
    auto first = OpenTarget(Target(0, dir.Path(), "out.ps"), {});
    // More than the sink holds back (its buffer and its pipe), so that the first part is in
    // the file.
    const std::string text(3 << 20, 'x');
    // 3 << 20 is 3 MiB, 3145728 bytes.
    first->Write(text.data(), text.size());
    EXPECT_THROW(OpenTarget(Target(0, dir.Path(), "out.ps"), {}), EFCreateError);
    // The same file given by its full path and an empty directory is refused as well.
    EXPECT_THROW(OpenTarget(Target(0, "", dir.File("out.ps")), {}), EFCreateError);
    // The refused openings must leave the content alone, so a job may empty the file only once it
    // has the file to itself. The part read here has to be an unbroken beginning of the text, at
    // least 1 MiB of the 3.
    const std::string part = ReadFileBytes(dir.File("out.ps"));
    EXPECT_GE(part.size(), std::size_t { 1 } << 20);
    EXPECT_TRUE(part == text.substr(0, part.size()));
    first->Finish();
    EXPECT_TRUE(ReadFileBytes(dir.File("out.ps")) == text);
    // Finish gives the file free, although the first target object still exists; the next job can
    // then open and empty it.
    auto second = OpenTarget(Target(0, dir.Path(), "out.ps"), {});
    second->Finish();
    EXPECT_EQ(ReadFileBytes(dir.File("out.ps")), "");
}

TEST(OutputTargetTest, APortOpensItsDeviceAndNeverCreatesIt)
{
    TTempDir dir;
    // Ordinary files stand in for the devices. Only lp1 exists, so printer 2 can be opened and
    // printer 3, which maps to lp2, cannot.
    WriteFileBytes(dir.File("lp1"), "");
    const TTargetOptions ports {
        { dir.File("lp0"), dir.File("lp1"), dir.File("lp2"), dir.File("lp3") }, false, {}
    };

    auto port = OpenTarget(Target(2, dir.Path(), "ignored.ps"), ports);
    // A port goes by its LPT name, whereas a file target goes by its path.
    EXPECT_EQ(port->Name(), "LPT2");
    TSinkLines(*port).WriteAnsiStringLine("%!PS-Adobe");
    port->Finish();
    EXPECT_EQ(ReadFileBytes(dir.File("lp1")), "%!PS-Adobe\r\n");
    // With a port chosen, the print file's name is not used and no file of that name appears.
    EXPECT_FALSE(fs::exists(dir.File("ignored.ps")));

    try {
        OpenTarget(Target(3, dir.Path(), "ignored.ps"), ports);
        FAIL() << "opened a missing device";
    } catch (const EFOpenError& error) {
        // The message names the port the user chose, while the reason names the device path behind
        // it, followed by the system's error text in German.
        EXPECT_NE(std::string(error.what()).find("LPT3"), std::string::npos) << error.what();
        EXPECT_EQ(
            error.Reason(), dir.File("lp2") + ": Die Datei oder der Ordner wurde nicht gefunden.");
    }
    // A missing device must stay missing: if opening created it, the job would end up in an
    // ordinary file and seem to have been printed.
    EXPECT_FALSE(fs::exists(dir.File("lp2")));
    // Printer 5 has no entry among the four devices; it must fail with the same error type as a
    // missing device, neither reading past the list nor falling back to the print file.
    EXPECT_THROW(OpenTarget(Target(5, dir.Path(), "ignored.ps"), ports), EFOpenError);
    EXPECT_FALSE(fs::exists(dir.File("ignored.ps")));
}

TEST(OutputTargetTest, AMissingOutputDirectoryIsACreateError)
{
    TTempDir dir;
    try {
        OpenTarget(Target(0, dir.File("missing"), "out.ps"), {});
        FAIL() << "created a file in a missing folder";
    } catch (const EFCreateError& error) {
        // Unlike a port's reason, this one holds the error text alone, without a path.
        EXPECT_EQ(error.Reason(), "Die Datei oder der Ordner wurde nicht gefunden.");
    }
    EXPECT_FALSE(fs::exists(dir.File("missing")));
}

TEST(OutputTargetTest, StandardOutputIsNamedSo)
{
    const JobSettings settings = Target(0, "/eps", "out.ps");
    // The second option selects standard output and takes precedence over the file named in the
    // settings; without it the display name is the path or the port.
    EXPECT_EQ(TargetDisplayName(settings, { DefaultPortDevices(), true, {} }), "Standardausgabe");
    EXPECT_EQ(TargetDisplayName(settings, {}), "/eps/out.ps");
    EXPECT_EQ(TargetDisplayName(Target(3, "/eps", "out.ps"), {}), "LPT3");
}

// ---------------------------------------------------------------------------------------------
// ExpandPattern

class ExpandPatternTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // B.eps and b.eps must be two files, so these tests need a file system that tells letter
        // case apart.
        for (const char* name : { "a.eps", "B.eps", "b.eps", "c.EPS", "Zeta.eps", "_under.eps",
                 "ä.eps", "noext", "x.eps.bak", ".h.eps" })
            WriteFileBytes(Dir.File(name), "%!PS-Adobe-3.0 EPSF-3.0\r\n");
        // Matches "*.eps" by name but is a directory, so a check of the name alone would list it.
        fs::create_directory(Dir.File("x.eps"));
        fs::create_directory(Dir.File("sub"));
        WriteFileBytes(Dir.File("sub/s.eps"), "%!PS\r\n");
        WriteFileBytes(Dir.File("sub/t.ps"), "%!PS\r\n");
        fs::create_symlink(Dir.File("a.eps"), Dir.File("link.eps"));
        // Its target gone.eps is never created. A link counts by what it leads to: link.eps
        // reaches a regular file and is listed under its own name.
        fs::create_symlink(Dir.File("gone.eps"), Dir.File("dangling.eps"));
        fs::create_symlink(Dir.File("sub"), Dir.File("dirlink.eps"));
    }

    // GoogleTest builds a new fixture object for each test, so files that one test adds do not
    // show up in another's lists.
    TTempDir Dir;
};

TEST_F(ExpandPatternTest, ListsRegularFilesInAFixedOrder)
{
    const std::vector<std::pair<std::string, TNames>> cases = {
        // Upper-cased and compared by UTF-16 units: "_" (0x5F) after the letters, "Ä" last;
        // B.eps and b.eps are equal so, and keep their byte order. Left out: the hidden file,
        // the directory, the dangling link, the link to a directory.
        { "*.eps",
            { "a.eps", "B.eps", "b.eps", "c.EPS", "link.eps", "Zeta.eps", "_under.eps", "ä.eps" } },
        { "*.*",
            { "a.eps", "B.eps", "b.eps", "c.EPS", "link.eps", "noext", "x.eps.bak", "Zeta.eps",
                "_under.eps", "ä.eps" } },
        { "*",
            { "a.eps", "B.eps", "b.eps", "c.EPS", "link.eps", "noext", "x.eps.bak", "Zeta.eps",
                "_under.eps", "ä.eps" } },
        { "?.eps", { "a.eps", "B.eps", "b.eps", "c.EPS", "ä.eps" } },
        { "a.eps", { "a.eps" } },
        { "link.eps", { "link.eps" } },
        { "x.eps", {} },
        { "dangling.eps", {} },
        { ".h.eps", {} },
        { "missing.eps", {} },
        { "", {} },
        { " a.eps", {} },
        { "sub/*", { "s.eps", "t.ps" } },
        { "sub/s.eps", { "s.eps" } },
        { "nosuchdir/*.eps", {} },
    };
    for (const auto& [item, expected] : cases)
        EXPECT_EQ(ExpandPattern(Dir.Path(), item), expected) << item;
}

TEST_F(ExpandPatternTest, AnItemWithItsOwnDirectoryIsSearchedThere)
{
    // The item is an absolute path, so the directory passed with it does not matter, even if it
    // does not exist.
    EXPECT_EQ(ExpandPattern("/nonexistent", Dir.File("sub/*.eps")), (TNames { "s.eps" }));
    EXPECT_EQ(ExpandPattern(Dir.File("sub"), "../?.eps"),
        (TNames { "a.eps", "B.eps", "b.eps", "c.EPS", "ä.eps" }));
    // A directory that cannot be searched gives an empty list, just like a pattern without
    // matches.
    EXPECT_EQ(ExpandPattern(Dir.File("missing"), "*.eps"), TNames {});
    EXPECT_EQ(ExpandPattern(Dir.File("a.eps"), "*"), TNames {}); // a file is no directory
    // The Windows style splits at the backslash that JoinPath put in.
    EXPECT_EQ(ExpandPattern(Dir.Path(), "?.eps", TPathStyle::Windows),
        (TNames { "a.eps", "B.eps", "b.eps", "c.EPS", "ä.eps" }));
}

// A pattern finds names in any letter case, in the same order as ever; a name without
// wildcards is looked up as it stands, so it finds only the file of exactly that name.
TEST_F(ExpandPatternTest, PatternsIgnoreLetterCaseAndPlainNamesDoNot)
{
    // Sorts between b.eps and c.EPS: upper-cased, "B.EPS" comes before "BILD.EPS" because "."
    // (0x2E) is below "I" (0x49).
    WriteFileBytes(Dir.File("BILD.EPS"), "%!PS\r\n");
    WriteFileBytes(Dir.File("Ärger.Eps"), "%!PS\r\n");
    const std::vector<std::pair<std::string, TNames>> cases = {
        { "*.eps",
            { "a.eps", "B.eps", "b.eps", "BILD.EPS", "c.EPS", "link.eps", "Zeta.eps", "_under.eps",
                "ä.eps", "Ärger.Eps" } },
        { "*.EPS",
            { "a.eps", "B.eps", "b.eps", "BILD.EPS", "c.EPS", "link.eps", "Zeta.eps", "_under.eps",
                "ä.eps", "Ärger.Eps" } },
        { "bild.*", { "BILD.EPS" } },
        { "B*.eps", { "B.eps", "b.eps", "BILD.EPS" } },
        { "ä*", { "ä.eps", "Ärger.Eps" } },
        { "C.EP?", { "c.EPS" } },
        { "SUB/*.EPS", {} }, // the directory part is a path, looked up exactly
        { "sub/S.*", { "s.eps" } },
        { "BILD.EPS", { "BILD.EPS" } },
        { "bild.eps", {} },
        { "C.EPS", {} },
        { "A.eps", {} },
    };
    for (const auto& [item, expected] : cases)
        EXPECT_EQ(ExpandPattern(Dir.Path(), item), expected) << item;
}

TEST(OutputTargetTest, ItemDirectory)
{
    struct TCase
    {
        std::string Directory;
        std::string Item;
        TPathStyle Style;
        std::string Expected;
    };
    const TCase cases[] = {
        { "/eps", "*.eps", TPathStyle::Native, "/eps" },
        { "/eps/", "*.eps", TPathStyle::Native, "/eps" },
        { "/eps", "sub/*.eps", TPathStyle::Native, "/eps/sub" },
        { "/eps", "/other/a.eps", TPathStyle::Native, "/other" },
        { "/eps", "/a.eps", TPathStyle::Native, "/" },
        { "", "a.eps", TPathStyle::Native, "" },
        { "", "sub/a.eps", TPathStyle::Native, "sub" },
        { "C:\\eps", "*.eps", TPathStyle::Windows, "C:\\eps" },
        { "C:\\eps", "D:\\x\\*.eps", TPathStyle::Windows, "D:\\x" },
    };
    for (const auto& row : cases)
        EXPECT_EQ(ItemDirectory(row.Directory, row.Item, row.Style), row.Expected)
            << row.Directory << " + " << row.Item;
}

TEST_F(ExpandPatternTest, AnEmptyDirectoryMeansTheCurrentOne)
{
    // The current directory belongs to the whole process, so it is put back before the results are
    // compared and before the temporary folder goes away.
    const fs::path saved = fs::current_path();
    fs::current_path(Dir.File("sub"));
    const TNames names = ExpandPattern("", "*.eps");
    const TNames plain = ExpandPattern("", "t.ps");
    fs::current_path(saved);
    EXPECT_EQ(names, (TNames { "s.eps" }));
    EXPECT_EQ(plain, (TNames { "t.ps" }));
}

// Every match is listed; nothing is cut at 1000.
TEST(ExpandPatternManyTest, ListsMoreThanAThousandNames)
{
    TTempDir dir;
    // Counting from 10000 gives every name five digits, so the order of the text is also that of
    // the numbers, from f10000 to f11202.
    for (int i = 0; i < 1203; ++i)
        WriteFileBytes(dir.File("f" + std::to_string(10000 + i) + ".eps"), "");
    const TNames names = ExpandPattern(dir.Path(), "*.eps");
    // Has to stop the test on a wrong count, since front and back must not be called on an empty
    // list.
    ASSERT_EQ(names.size(), 1203u);
    EXPECT_EQ(names.front(), "f10000.eps");
    EXPECT_EQ(names.back(), "f11202.eps");
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
}

} // namespace
