// The job's target on real folders: names and opening (files, locks, ports).
#include "job/targets/OutputTarget.h"

#include "job/targets/ByteSink.h"
#include "lib/Errors.h"
#include "platform/PlatformFile.h"

#include "PortPipe.h"
#include "testutil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using testing::AllOf;
using testing::HasSubstr;
using testing::Property;
using testutil::ReadFileBytes;
using testutil::TTempDir;
using testutil::WriteFileBytes;

// The rows show the order of the choice: a printer other than 0 wins at once and gives "LPT" with
// its number, whatever the folder and file say. With printer 0 a file name that is absolute in the
// row's style stands alone, and any other is joined to the directory.
TEST(OutputTargetTest, TargetName)
{
    struct TCase
    {
        int Printer;
        std::string Directory;
        std::string PrintFile;
        // Decides the separator and which names count as absolute, so Windows rows can be checked
        // on a system whose own paths use slashes.
        TPathStyle Style;
        std::string Expected;
    };
    // Edges of the joining: "/eps/" gets no second slash, and an empty directory adds none at all,
    // since "/PPS.PS" would point to the root instead of a relative file.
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
    EXPECT_EQ(OutputPath("C:\\eps", "PPS.PS", TPathStyle::Windows), "C:\\eps\\PPS.PS");
    EXPECT_EQ(OutputPath("/eps", "PPS.PS"), "/eps/PPS.PS");
}

TEST(OutputTargetTest, DefaultPortsAreTheParallelPrinterDevices)
{
    EXPECT_EQ(
        DefaultPortDevices(), (TPortDevices { "/dev/lp0", "/dev/lp1", "/dev/lp2", "/dev/lp3" }));
}

// Sets just the fields that choose a target; the others keep the defaults of JobSettings. Printer
// 0 means the file, 1 and up a port.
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
    // Longer than the line written below (17 bytes against 12), so a file that was not emptied
    // would show its old tail.
    WriteFileBytes(dir.File("PPS.PS"), "an older document");
    auto target = OpenTarget(Target(0, dir.Path(), "PPS.PS"), {});
    EXPECT_EQ(target->Name(), dir.File("PPS.PS"));
    // Read before anything is written: the opening itself empties the file, not the first write.
    EXPECT_EQ(ReadFileBytes(dir.File("PPS.PS")), "");
    TSinkLines(*target).WriteAnsiStringLine("%!PS-Adobe");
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
    // 3 << 20 is 3,145,728 bytes, three times what is expected in the file further down.
    first->Write(text.data(), text.size());
    // The same file is tried under two spellings, folder plus name and an absolute name without a
    // folder. Both must fail, so the hold is on the file and not on the settings' text.
    EXPECT_THROW(OpenTarget(Target(0, dir.Path(), "out.ps"), {}), EFCreateError);
    EXPECT_THROW(OpenTarget(Target(0, "", dir.File("out.ps")), {}), EFCreateError);
    // Read while the first job is still unfinished, so the exact length is open: at least 1 MiB
    // must be there, and it must be the beginning of the text.
    const std::string part = ReadFileBytes(dir.File("out.ps"));
    EXPECT_GE(part.size(), std::size_t { 1 } << 20);
    EXPECT_TRUE(part == text.substr(0, part.size()));
    first->Finish();
    EXPECT_TRUE(ReadFileBytes(dir.File("out.ps")) == text);
    // The first target still exists here but is finished, and that is enough to let the file be
    // opened, and emptied, again.
    auto second = OpenTarget(Target(0, dir.Path(), "out.ps"), {});
    second->Finish();
    EXPECT_EQ(ReadFileBytes(dir.File("out.ps")), "");
}

TEST(OutputTargetTest, APortOpensItsDeviceAndNeverCreatesIt)
{
    TTempDir dir;
    testutil::TPortPipe printer(dir.File("lp1"));
    const TTargetOptions ports {
        { dir.File("lp0"), dir.File("lp1"), dir.File("lp2"), dir.File("lp3") }, false, {}, {}
    };

    auto port = OpenTarget(Target(2, dir.Path(), "ignored.ps"), ports);
    EXPECT_EQ(port->Name(), "LPT2");
    TSinkLines(*port).WriteAnsiStringLine("%!PS-Adobe");
    port->Finish();
    port.reset();
    EXPECT_EQ(printer.Arrived(), "%!PS-Adobe\r\n");
    EXPECT_FALSE(fs::exists(dir.File("ignored.ps")));

    EXPECT_THROW_THAT(OpenTarget(Target(3, dir.Path(), "ignored.ps"), ports), EFOpenError,
        AllOf(Property("what", &EFOpenError::what, HasSubstr("LPT3")),
            Property("Detail", &EFOpenError::Detail,
                dir.File("lp2") + ": Die Datei oder der Ordner wurde nicht gefunden.")));
    EXPECT_FALSE(fs::exists(dir.File("lp2")));
    EXPECT_THROW(OpenTarget(Target(5, dir.Path(), "ignored.ps"), ports), EFOpenError);
    EXPECT_FALSE(fs::exists(dir.File("ignored.ps")));
}

// A port stands for a device, a named pipe or a print queue. A regular file behind it was
// written over from its beginning with its old tail left behind, and a relative name was
// looked up wherever the program ran: both are refused, and the file stays as it was.
TEST(OutputTargetTest, APortIsNeverARegularFileOrARelativeName)
{
    TTempDir dir;
    const std::string notes = dir.File("notes.txt");
    const std::string text = "Notizen, die länger sind als der Anfang eines Dokuments\n";
    WriteFileBytes(notes, text);
    const std::string what = " Ein Anschluss ist ein Gerät, eine benannte Pipe (FIFO) oder eine "
                             "Warteschlange des Drucksystems (cups:NAME).";
    struct TCase
    {
        std::string Device;
        std::string Reason;
    };
    for (const TCase& c : { TCase { notes, notes + ": Das ist eine gewöhnliche Datei." + what },
             TCase { "Buero", "Buero: Das ist kein absoluter Pfad." + what },
             TCase { "notes.txt", "notes.txt: Das ist kein absoluter Pfad." + what } }) {
        SCOPED_TRACE(c.Device);
        const TTargetOptions ports { { c.Device, "/dev/lp1", "/dev/lp2", "/dev/lp3" }, false, {},
            {} };
        EXPECT_THROW_THAT(OpenTarget(Target(1, dir.Path(), "ignored.ps"), ports), EFOpenError,
            Property("Detail", &EFOpenError::Detail, c.Reason));
    }
    EXPECT_EQ(ReadFileBytes(notes), text);
}

// The job passes over its own output among the names it finds: a file target's file by its
// path and, by status, by another spelling or a link; a port's device is nothing of it.
TEST(OutputTargetTest, AFileTargetKnowsItsOwnFileAndAPortHasNone)
{
    TTempDir dir;
    WriteFileBytes(dir.File("bild.eps"), "x");
    auto file = OpenTarget(Target(0, dir.Path(), "out.ps"), {});
    fs::create_symlink(dir.File("out.ps"), dir.File("verweis.ps"));
    file->LookUpOwnFiles();
    EXPECT_TRUE(file->IsOwnName(dir.File("out.ps")));
    EXPECT_FALSE(file->IsOwnName(dir.Path() + "/./out.ps"));
    EXPECT_TRUE(file->IsOwnFile(*FileStatus(dir.Path() + "/./out.ps")));
    EXPECT_TRUE(file->IsOwnFile(*FileStatus(dir.File("verweis.ps"))));
    EXPECT_FALSE(file->IsOwnName(dir.File("bild.eps")));
    EXPECT_FALSE(file->IsOwnFile(*FileStatus(dir.File("bild.eps"))));
    file->Finish();

    testutil::TPortPipe printer(dir.File("lp0"));
    const TTargetOptions ports {
        { dir.File("lp0"), dir.File("lp1"), dir.File("lp2"), dir.File("lp3") }, false, {}, {}
    };
    auto port = OpenTarget(Target(1, dir.Path(), "out.ps"), ports);
    port->LookUpOwnFiles();
    EXPECT_FALSE(port->IsOwnName(dir.File("out.ps")));
    EXPECT_FALSE(port->IsOwnFile(*FileStatus(dir.File("lp0"))));
    port->Finish();
}

TEST(OutputTargetTest, AMissingOutputDirectoryIsACreateError)
{
    TTempDir dir;
    EXPECT_THROW_THAT(OpenTarget(Target(0, dir.File("missing"), "out.ps"), {}), EFCreateError,
        Property(
            "Detail", &EFCreateError::Detail, "Die Datei oder der Ordner wurde nicht gefunden."));
    // A missing folder is reported and not made on the way.
    EXPECT_FALSE(fs::exists(dir.File("missing")));
}

TEST(OutputTargetTest, StandardOutputIsNamedSo)
{
    const JobSettings settings = Target(0, "/eps", "out.ps");
    EXPECT_EQ(
        TargetDisplayName(settings, { DefaultPortDevices(), true, {}, {} }), "Standardausgabe");
    EXPECT_EQ(TargetDisplayName(settings, {}), "/eps/out.ps");
    EXPECT_EQ(TargetDisplayName(Target(3, "/eps", "out.ps"), {}), "LPT3");
}

} // namespace
