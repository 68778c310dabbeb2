#include "job/targets/ghostscript/PngPageSplitter.h"

#include "testutil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testutil::ReadFileBytes;
using testutil::RunProcess;
using testutil::TTempDir;

// Three pages as Ghostscript's png16m device writes them, one after another on standard output,
// and the same pages as files of their own: the stream and where each page ends in it. The pages
// differ in size (an empty one, a grey one, a striped one), so their ends lie at odd offsets.
struct TPngStream
{
    std::string Bytes;
    std::vector<std::size_t> PageEnds;
};

const TPngStream& GhostscriptStream()
{
    static const TPngStream stream = [] {
        TPngStream made;
        TTempDir dir;
        const std::string document = "%!PS\n"
                                     "showpage\n"
                                     ".5 setgray 0 0 30 30 rectfill showpage\n"
                                     "0 4 40 { 0 exch 40 2 rectfill } for showpage\n";
        const std::vector<std::string> common { "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE",
            "-sDEVICE=png16m", "-r20", "-dDEVICEWIDTHPOINTS=40", "-dDEVICEHEIGHTPOINTS=40",
            "-dFIXEDMEDIA" };
        std::vector<std::string> toStream = common;
        toStream.insert(toStream.end(), { "-sOutputFile=-", "-" });
        const testutil::TProcessResult run = RunProcess("gs", toStream, document);
        EXPECT_EQ(run.ExitCode, 0) << run.Err;
        made.Bytes = run.Out;
        std::vector<std::string> toFiles = common;
        toFiles.insert(toFiles.end(), { "-sOutputFile=" + dir.File("p%d.png"), "-" });
        EXPECT_EQ(RunProcess("gs", toFiles, document).ExitCode, 0);
        std::string joined;
        for (int page = 1; page <= 3; ++page) {
            joined += ReadFileBytes(dir.File("p" + std::to_string(page) + ".png"));
            made.PageEnds.push_back(joined.size());
        }
        EXPECT_EQ(joined, made.Bytes) << "the stream is the pages one after another";
        return made;
    }();
    return stream;
}

// Where the splitter says the pages end when the stream comes in pieces of the sizes Cuts gives
// (the last size repeats), each page begun only after the one before was complete.
std::vector<std::size_t> SplitEnds(const std::string& Bytes, const std::vector<std::size_t>& Cuts)
{
    TPngPageSplitter splitter;
    std::vector<std::size_t> ends;
    std::size_t at = 0;
    std::size_t piece = 0;
    while (at < Bytes.size()) {
        const std::size_t size =
            std::min(Cuts[std::min(piece, Cuts.size() - 1)], Bytes.size() - at);
        ++piece;
        std::size_t used = 0;
        while (used < size) {
            const std::size_t taken = splitter.Take(Bytes.data() + at + used, size - used);
            used += taken;
            if (splitter.PageComplete()) {
                ends.push_back(at + used);
                splitter.NextPage();
            } else if (taken == 0) {
                ADD_FAILURE() << "no progress at " << at + used;
                return ends;
            }
        }
        at += size;
    }
    if (splitter.PageBegun())
        ends.push_back(0); // an unfinished page at the end
    return ends;
}

TEST(PngPageSplitterTest, FindsEveryPageEndWhereverTheStreamIsCut)
{
    SKIP_WITHOUT_GHOSTSCRIPT();
    const TPngStream& stream = GhostscriptStream();
    ASSERT_EQ(stream.PageEnds.size(), 3u);
    // One cut at every offset: inside the signature, a chunk's length, its type, its data, its
    // check sum, between two pages.
    for (std::size_t cut = 1; cut < stream.Bytes.size(); ++cut) {
        ASSERT_EQ(SplitEnds(stream.Bytes, { cut, stream.Bytes.size() }), stream.PageEnds)
            << "cut at " << cut;
    }
    // Pieces of steady sizes, around those of the signature and a chunk's header.
    const std::vector<std::vector<std::size_t>> pieces { { 1 }, { 2 }, { 3 }, { 4 }, { 7 }, { 8 },
        { 9 }, { 12 }, { 13 }, { 4096 }, { 5, 3 }, { stream.Bytes.size() } };
    for (const std::vector<std::size_t>& cuts : pieces)
        EXPECT_EQ(SplitEnds(stream.Bytes, cuts), stream.PageEnds) << "pieces of " << cuts.front();
}

TEST(PngPageSplitterTest, AStreamCutOffInsideAPageLeavesItUnfinished)
{
    SKIP_WITHOUT_GHOSTSCRIPT();
    const TPngStream& stream = GhostscriptStream();
    // Every length that ends inside the second page: one page whole, the second begun.
    for (std::size_t length = stream.PageEnds[0] + 1; length < stream.PageEnds[1]; ++length) {
        const std::vector<std::size_t> expected { stream.PageEnds[0], 0 };
        ASSERT_EQ(SplitEnds(stream.Bytes.substr(0, length), { 5 }), expected) << length;
    }
}

TEST(PngPageSplitterTest, TakesNothingMoreOnceThePageIsComplete)
{
    SKIP_WITHOUT_GHOSTSCRIPT();
    const TPngStream& stream = GhostscriptStream();
    TPngPageSplitter splitter;
    EXPECT_FALSE(splitter.PageBegun());
    EXPECT_EQ(splitter.Take(stream.Bytes.data(), stream.Bytes.size()), stream.PageEnds[0]);
    EXPECT_TRUE(splitter.PageComplete());
    EXPECT_EQ(splitter.Take(stream.Bytes.data() + stream.PageEnds[0], 10), 0u);
    splitter.NextPage();
    EXPECT_FALSE(splitter.PageComplete());
    EXPECT_FALSE(splitter.PageBegun());
}

} // namespace
