// The real-world check: EPS files that no one here wrote, from the documentation packages of
// TeX Live (many producers: Illustrator, Photoshop, dvips, cairo, MATLAB, fig2dev, GIMP,
// Ghostscript, MetaPost, ...), found at run time. Each file is first placed alone, then all
// of them on one sheet: the sheet renders without a PostScript error, and every cell that
// draws alone still draws in the sheet, with no error mark that it did not have alone.

#include "job/pieces/eps/EpsHeader.h"
#include "job/sheet/RunJob.h"

#include "testutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;
using testutil::TTempDir;

namespace {

// Where Debian's TeX Live documentation packages put their files (scripts/packages.txt).
const char* const SearchRoot = "/usr/share/doc/texlive-doc";
const char* const Packages = "texlive-publishers-doc, texlive-science-doc, texlive-humanities-doc, "
                             "texlive-metapost-doc, texlive-latex-recommended-doc";

// More files than this are sampled evenly, so the test stays within a few minutes.
constexpr std::size_t MaxFiles = 150;
constexpr int Resolution = 20;
constexpr double Pt = 28.35;

bool IsEpsName(std::string Name)
{
    std::transform(Name.begin(), Name.end(), Name.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (Name.size() > 3 && Name.ends_with(".gz"))
        Name.resize(Name.size() - 3);
    return Name.ends_with(".eps") || Name.ends_with(".epsi") || Name.ends_with(".epsf");
}

std::vector<std::string> FindEpsFiles()
{
    std::vector<std::string> found;
    std::error_code error;
    for (fs::recursive_directory_iterator
             it(SearchRoot, fs::directory_options::skip_permission_denied, error),
         end;
         !error && it != end; it.increment(error)) {
        if (it->is_regular_file(error) && IsEpsName(it->path().filename().string()))
            found.push_back(it->path().string());
    }
    std::sort(found.begin(), found.end());
    if (found.size() > MaxFiles) {
        std::vector<std::string> sample;
        for (std::size_t i = 0; i < MaxFiles; ++i)
            sample.push_back(found[i * found.size() / MaxFiles]);
        found = sample;
    }
    return found;
}

// Copies the file into Dir under a plain numbered name, unpacking what Debian compressed.
// Returns the name, or nothing when it could not be had.
std::string Fetch(const std::string& Path, std::size_t Number, const TTempDir& Dir)
{
    const std::string name = "real" + std::to_string(1000 + Number).substr(1) + ".eps";
    if (Path.ends_with(".gz")) {
        const testutil::TProcessResult unpacked = testutil::RunProcess("gzip", { "-dc", Path });
        if (unpacked.ExitCode != 0)
            return {};
        testutil::WriteFileBytes(Dir.File(name), unpacked.Out);
    } else {
        std::error_code error;
        fs::copy_file(Path, Dir.File(name), error);
        if (error)
            return {};
    }
    return name;
}

JobSettings Sheet(const TTempDir& Dir, const std::string& Files, const std::string& Output)
{
    JobSettings s;
    s.Directory = Dir.Path();
    s.Files = Files;
    s.PrintFile = Output;
    s.Layout = 1;
    s.LayoutCount = 3;
    s.PapSize = { 21.0, 27.0 }; // fits Ghostscript's default page, A4 or letter
    return s;
}

// Ink inside cell Index of a page (columns of three, nine 6 cm cells a page), clear of the
// cell's edges.
int CellInk(const testutil::TGrayPage& Page, std::size_t Index)
{
    const std::size_t column = Index % 3;
    const std::size_t row = Index / 3;
    const double x = 0.5 + 7.0 * static_cast<double>(column);
    const double y = 20.5 - 7.0 * static_cast<double>(row);
    return Page.InkIn((x + 0.3) * Pt, (y + 0.3) * Pt, (x + 5.7) * Pt, (y + 5.7) * Pt, Resolution);
}

// How many error marks the document shows.
int MarkCount(const std::string& PsPath)
{
    const testutil::TProcessResult text = testutil::RunProcess("gs",
        { "-dSAFER", "-dBATCH", "-dNOPAUSE", "-q", "-sDEVICE=txtwrite", "-sOutputFile=-", PsPath });
    int count = 0;
    for (std::size_t at = text.Out.find("PostScript-Fehler"); at != std::string::npos;
         at = text.Out.find("PostScript-Fehler", at + 1))
        ++count;
    return count;
}

struct TRealFile
{
    std::string Source;
    std::string Name;
    int AloneInk = 0;
    int AloneMarks = 0;
};

TEST(RealEpsSheetTest, SheetOfRealFilesDrawsEveryCellThatDrawsAlone)
{
    SKIP_WITHOUT_GHOSTSCRIPT();
    const std::vector<std::string> sources = FindEpsFiles();
    if (sources.empty())
        GTEST_SKIP() << "No real EPS files under " << SearchRoot << ": install the packages "
                     << Packages << " (scripts/packages.txt, setup.sh) for the real-world check";

    TTempDir dir;
    std::vector<TRealFile> files;
    const TFPoint paper { 21.0, 27.0 };
    for (const std::string& source : sources) {
        const std::string name = Fetch(source, files.size() + 1, dir);
        TFPoint origin, extent;
        // Only what the job places takes a cell; a file that is no PostScript stays out.
        if (name.empty() || !ReadBoundingBox(dir.File(name), paper, origin, extent)
            || std::max(extent.X, extent.Y) == 0.0)
            continue;
        files.push_back({ source, name });
    }
    ASSERT_FALSE(files.empty());

    // Each file alone: it must not break its own document.
    for (TRealFile& file : files) {
        testutil::TRecordingFeedback feedback;
        RunJob(Sheet(dir, file.Name, "alone.ps"), feedback, testutil::BuiltTools());
        std::string output;
        const auto pages = testutil::RenderPages(dir.File("alone.ps"), Resolution, &output);
        ASSERT_EQ(pages.size(), 1u) << file.Source << " alone:\n" << output;
        file.AloneInk = CellInk(pages[0], 0);
        file.AloneMarks = MarkCount(dir.File("alone.ps"));
    }

    std::string names;
    for (const TRealFile& file : files)
        names += (names.empty() ? "" : ";") + file.Name;
    testutil::TRecordingFeedback feedback;
    const TJobResult result =
        RunJob(Sheet(dir, names, "sheet.ps"), feedback, testutil::BuiltTools());
    EXPECT_EQ(result.Placed, files.size());
    EXPECT_TRUE(feedback.Errors.empty());

    const testutil::TGhostscriptResult check = testutil::CheckWithGhostscript(dir.File("sheet.ps"));
    EXPECT_TRUE(check.Ok) << check.Output;
    std::string output;
    const auto pages = testutil::RenderPages(dir.File("sheet.ps"), Resolution, &output);
    ASSERT_EQ(pages.size(), files.size() / 9 + 1) << output;

    int aloneMarks = 0;
    int drawing = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const TRealFile& file = files[i];
        aloneMarks += file.AloneMarks;
        if (file.AloneInk <= 10 || file.AloneMarks > 0)
            continue;
        ++drawing;
        const int ink = CellInk(pages[i / 9], i % 9);
        // The cell lies elsewhere on the raster than alone, so the counts differ a little.
        EXPECT_GE(ink, file.AloneInk / 2) << file.Source << " in cell " << i;
        EXPECT_LE(ink, file.AloneInk * 2 + 20) << file.Source << " in cell " << i;
    }
    EXPECT_EQ(MarkCount(dir.File("sheet.ps")), aloneMarks);
    // The packages' files draw: a check that draws nothing would prove nothing.
    EXPECT_GT(drawing, static_cast<int>(files.size()) / 2);
    std::printf("%zu real EPS files, %d draw alone and in the sheet, %d marked alone\n",
        files.size(), drawing, aloneMarks);
}

} // namespace
