// The layers of the source tree, read from its includes: the window and the command line over
// the job, the job over its targets, all of them over the library and the platform layer, and
// the window's features in folders that never include each other both ways. A new folder must
// be given its place here before it builds in.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each source folder and what it may include besides itself: folders, or single headers where
// a layer may use one unit of a layer above it.
const std::map<std::string, std::set<std::string>> MayInclude = {
    { "platform", {} },
    { "lib", { "platform" } },
    { "lib/widgets", { "lib", "platform" } },
    // The settings records, their check and their file: the records every other part of the
    // job reads.
    { "job/settings", { "lib", "platform" } },
    // The targets carry the document away and know nothing of the sheet's writers nor of the
    // pieces: of the job only its settings records.
    { "job/targets",
        { "job/settings", "job/targets/cups", "job/targets/ghostscript", "lib", "platform" } },
    { "job/targets/cups", { "job/targets", "job/settings", "lib", "platform" } },
    { "job/targets/ghostscript", { "job/targets", "job/settings", "lib", "platform" } },
    // What a file becomes: the open source file, its kind and the piece, over one folder per
    // family of kinds. The pieces know the settings records, nothing of the sheet or the
    // targets.
    { "job/pieces",
        { "job/pieces/eps", "job/pieces/images", "job/pieces/drawings", "job/settings", "lib",
            "platform" } },
    { "job/pieces/eps",
        { "job/pieces/CellPiece.h", "job/pieces/ContentKind.h", "job/pieces/SourceFile.h",
            "job/settings", "lib", "platform" } },
    { "job/pieces/images",
        { "job/pieces/CellPiece.h", "job/pieces/ContentKind.h", "job/pieces/SourceFile.h", "lib",
            "platform" } },
    // The drawings run Ghostscript as the PDF and PNG targets do: the one unit that says how.
    { "job/pieces/drawings",
        { "job/pieces/CellPiece.h", "job/pieces/ContentKind.h", "job/pieces/SourceFile.h",
            "job/settings", "job/targets/ghostscript/Ghostscript.h", "lib", "platform" } },
    // The sheet: the job, its layout and the writers of its cells and captions, over the
    // pieces and the targets. Of the pieces it knows the seam alone (the piece source, the open
    // file, the piece), not one kind; of the targets the byte sink and how one is opened.
    { "job/sheet", { "job/pieces", "job/settings", "job/targets", "lib", "platform" } },
    // The callers of the job: its settings, the sheet, the targets and their print queues and
    // PNG pages, and the kinds of file the sheet takes.
    { "cli",
        { "job/settings", "job/sheet", "job/targets", "job/targets/cups", "job/targets/ghostscript",
            "job/pieces/ContentKind.h", "lib", "platform" } },
    { "ui/dialogs",
        { "job/settings", "job/sheet", "job/targets", "job/targets/cups", "job/targets/ghostscript",
            "job/pieces/ContentKind.h", "lib/widgets", "lib", "platform" } },
    { "ui/jobs",
        { "ui/dialogs", "job/settings", "job/sheet", "job/targets", "job/targets/cups",
            "job/targets/ghostscript", "job/pieces/ContentKind.h", "lib/widgets", "lib",
            "platform" } },
    { "ui/chooser",
        { "ui/dialogs", "job/settings", "job/sheet", "job/targets", "job/targets/cups",
            "job/targets/ghostscript", "job/pieces/ContentKind.h", "lib/widgets", "lib",
            "platform" } },
    { "ui/preview",
        { "ui/jobs", "ui/dialogs", "job/settings", "job/sheet", "job/targets", "job/targets/cups",
            "job/targets/ghostscript", "job/pieces/ContentKind.h", "lib/widgets", "lib",
            "platform" } },
    { "ui/main",
        { "ui/preview", "ui/chooser", "ui/jobs", "ui/dialogs", "job/settings", "job/sheet",
            "job/targets", "job/pieces/ContentKind.h", "lib/widgets", "lib", "platform" } },
    // The window program fills in the tools of its jobs from its own place.
    { "app", { "ui/main", "job/settings/JobTools.h", "lib/widgets", "lib", "platform" } },
    // The renderer runs on its own, with poppler, cairo and librsvg and no Qt.
    { "render", { "lib", "platform" } },
};

// The system's own headers (POSIX and Linux) belong to the platform layer, which gives the
// layers above it what they need of the system; nothing else includes one, but for these,
// each with its reason.
const std::map<std::string, std::string> MayIncludeSystemHeaders = {
    { "platform", "the layer of the system's interfaces" },
    { "render",
        "a small program of its own, run by the job as a child, that links poppler, cairo and "
        "librsvg and nothing of the core: it reads its input and writes its output itself" },
};

const char* const SourceRoots[] = { "platform", "lib", "job", "cli", "ui", "app", "render" };

bool IsSource(const fs::path& Path)
{
    return Path.extension() == ".h" || Path.extension() == ".cpp";
}

std::string Relative(const fs::path& Path)
{
    return fs::relative(Path, MOSAIKOR_SOURCE_DIR).generic_string();
}

std::vector<fs::path> Sources()
{
    std::vector<fs::path> sources;
    for (const char* root : SourceRoots) {
        for (const auto& entry :
            fs::recursive_directory_iterator(fs::path(MOSAIKOR_SOURCE_DIR) / root)) {
            if (entry.is_regular_file() && IsSource(entry.path()))
                sources.push_back(entry.path());
        }
    }
    std::sort(sources.begin(), sources.end());
    return sources;
}

// The first group of every line of Source that Include matches: the headers it names.
std::vector<std::string> IncludedBy(const fs::path& Source, const std::regex& Include)
{
    std::vector<std::string> found;
    std::ifstream in(Source);
    std::string line;
    std::smatch match;
    while (std::getline(in, line)) {
        if (std::regex_search(line, match, Include))
            found.push_back(match[1]);
    }
    return found;
}

// The system headers Source includes: <unistd.h>, <fcntl.h>, <sys/...> and their like.
std::vector<std::string> SystemIncludes(const fs::path& Source)
{
    static const std::regex include(
        R"(^\s*#\s*include\s*<((unistd|fcntl|dlfcn|poll|signal|dirent|pwd|grp|termios|spawn|)"
        R"(pthread|netdb|mntent|ftw|glob|fnmatch|wordexp|utime|syslog)\.h|)"
        R"((sys|arpa|netinet|linux)/[^>]+)>)");
    return IncludedBy(Source, include);
}

// Whether the source at Relative, or a folder above it, is allowed the system's headers.
bool MaySeeTheSystem(const std::string& Relative)
{
    for (fs::path at = Relative; !at.empty(); at = at.parent_path()) {
        if (MayIncludeSystemHeaders.contains(at.generic_string()))
            return true;
    }
    return false;
}

std::vector<std::string> ProjectIncludes(const fs::path& Source)
{
    static const std::regex include(R"(^\s*#\s*include\s*"([^"]+)\")");
    return IncludedBy(Source, include);
}

TEST(LayeringTest, EverySourceFolderHasItsPlace)
{
    ASSERT_FALSE(Sources().empty());
    for (const fs::path& source : Sources()) {
        const std::string folder = Relative(source.parent_path());
        EXPECT_TRUE(MayInclude.contains(folder))
            << Relative(source) << ": the folder " << folder << " has no place in the layers";
    }
}

TEST(LayeringTest, NoIncludeRunsUpOrAcross)
{
    for (const fs::path& source : Sources()) {
        const std::string folder = Relative(source.parent_path());
        const auto rule = MayInclude.find(folder);
        if (rule == MayInclude.end())
            continue; // reported above
        for (const std::string& header : ProjectIncludes(source)) {
            const std::string headerFolder = fs::path(header).parent_path().generic_string();
            // A header of the same folder, or one of the build (a generated one) without a folder.
            if (headerFolder == folder || headerFolder.empty())
                continue;
            EXPECT_TRUE(rule->second.contains(headerFolder) || rule->second.contains(header))
                << Relative(source) << " includes " << header;
        }
    }
}

TEST(LayeringTest, OnlyThePlatformLayerIncludesTheSystemsHeaders)
{
    for (const fs::path& source : Sources()) {
        const std::string relative = Relative(source);
        if (MaySeeTheSystem(relative))
            continue;
        for (const std::string& header : SystemIncludes(source)) {
            ADD_FAILURE() << relative << " includes <" << header
                          << ">: the platform layer is where the system is called";
        }
    }
}

TEST(LayeringTest, EveryExceptionForTheSystemsHeadersIsThere)
{
    // An exception for a file that has gone, or no longer needs it, would hide the next one.
    for (const auto& [path, reason] : MayIncludeSystemHeaders) {
        EXPECT_TRUE(fs::exists(fs::path(MOSAIKOR_SOURCE_DIR) / path)) << path << ": " << reason;
        if (fs::is_regular_file(fs::path(MOSAIKOR_SOURCE_DIR) / path)) {
            EXPECT_FALSE(SystemIncludes(fs::path(MOSAIKOR_SOURCE_DIR) / path).empty())
                << path << " includes no system header any more";
        }
    }
}

} // namespace
