#include "job/targets/ghostscript/GhostscriptPageRouter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What the writer does: "h" a line of the header, "p" a page begins, "t" the trailer begins.
// What each process got, as the sequence of what reached it ("h", "1" for the first page ...,
// "t"), and how it ends.
struct TCase
{
    std::string Name;
    int Processes = 1;
    std::string Marks;
    bool Pdf = true;
    int ExpectedPages = -1;
    std::vector<std::string> Received; // per process started
    std::vector<TProcessEnd> Ends;
    std::vector<int> Parts;
    bool PagesAgree = true;
};

std::vector<std::string> Route(TGhostscriptPageRouter& Router, const std::string& Marks)
{
    // A process is started with its first page, and the sink gives it the header then.
    std::vector<std::string> received(1);
    std::string header;
    int page = 0;
    for (const char mark : Marks) {
        std::string what(1, mark);
        if (mark == 'p') {
            const int process = Router.BeginPage();
            if (static_cast<int>(received.size()) <= process)
                received.resize(static_cast<std::size_t>(process) + 1, header);
            what = std::to_string(++page);
        } else if (mark == 't') {
            Router.BeginTrailer();
        }
        if (Router.InHeader())
            header += what;
        if (Router.ToEveryProcess()) {
            for (std::string& got : received)
                got += what;
        } else {
            received[static_cast<std::size_t>(Router.Current())] += what;
        }
    }
    return received;
}

TEST(GhostscriptPageRouterTest, EveryProcessGetsTheHeaderItsPagesAndTheTrailer)
{
    // Ends: { SetPages, ExpectedPages, Unused, IntoMerge, HoldsSet }.
    const TCase cases[] = {
        { "one page, four processes", 4, "hpt", true, 1, { "h1t" }, { { 1, 1, false, false } },
            { 0 } },
        { "pages round robin", 3, "hpppppt", true, 5, { "h14t", "h25t", "h3t" },
            { { 5, 2, false, true }, { 5, 2, false, true }, { 5, 1, false, true } }, { 0, 1, 2 } },
        { "PNG: nothing merged, the first holds the set", 2, "hpppt", false, 3, { "h13t", "h2t" },
            { { 3, 2, false, false, true }, { 3, 1, false, false, false } }, { 0, 1 } },
        { "the writer's count unknown", 2, "hppt", true, -1, { "h1t", "h2t" },
            { { 2, -1, false, true }, { 2, -1, false, true } }, { 0, 1 } },
        { "fewer pages than counted", 2, "hppt", true, 3, { "h1t", "h2t" },
            { { 2, 1, false, true }, { 2, 1, false, true } }, { 0, 1 }, false },
        { "no marks: the first has it all", 4, "hhh", true, 2, { "hhh" },
            { { 2, 2, false, false } }, { 0 } },
    };
    for (const TCase& c : cases) {
        TGhostscriptPageRouter router(c.Processes);
        const std::vector<std::string> received = Route(router, c.Marks);
        EXPECT_EQ(received, c.Received) << c.Name;
        const int started = static_cast<int>(received.size());
        for (int i = 0; i < started && i < static_cast<int>(c.Ends.size()); ++i) {
            const TProcessEnd end = router.EndOf(i, started, c.Pdf, c.ExpectedPages);
            EXPECT_EQ(end, c.Ends[static_cast<std::size_t>(i)]) << c.Name << ", process " << i;
        }
        EXPECT_EQ(router.Parts(started), c.Parts) << c.Name;
        EXPECT_EQ(router.PagesAgree(c.ExpectedPages), c.PagesAgree) << c.Name;
    }
}

// Processes started ahead for the planned pages that then get none make nothing and are no
// parts of the merge.
TEST(GhostscriptPageRouterTest, AProcessStartedForPagesThatDidNotComeIsUnused)
{
    TGhostscriptPageRouter router(4);
    EXPECT_EQ(router.ProcessesFor(3), 3);
    EXPECT_EQ(router.ProcessesFor(9), 4);
    router.BeginPage();
    router.BeginPage();
    router.BeginTrailer();
    const int started = router.ProcessesFor(3);
    EXPECT_TRUE(router.EndOf(2, started, true, 2).Unused);
    EXPECT_FALSE(router.EndOf(2, started, true, 2).IntoMerge);
    EXPECT_FALSE(router.EndOf(1, started, true, 2).Unused);
    EXPECT_EQ(router.Parts(started), (std::vector<int> { 0, 1 }));
}

// A PNG process numbers its pages as they lie in the document once the writer marks pages,
// and one after another before.
TEST(GhostscriptPageRouterTest, APngProcessNumbersItsPagesAsTheyLieInTheDocument)
{
    TGhostscriptPageRouter router(3);
    EXPECT_EQ(router.PageNumber(0, 0), 1);
    EXPECT_EQ(router.PageNumber(0, 1), 2);
    router.BeginPage();
    EXPECT_EQ(router.PageNumber(0, 0), 1);
    EXPECT_EQ(router.PageNumber(0, 1), 4);
    EXPECT_EQ(router.PageNumber(1, 0), 2);
    EXPECT_EQ(router.PageNumber(2, 2), 9);
    EXPECT_TRUE(router.HoldsSet(0, false));
    EXPECT_FALSE(router.HoldsSet(1, false));
    EXPECT_FALSE(router.HoldsSet(0, true));
}

} // namespace
