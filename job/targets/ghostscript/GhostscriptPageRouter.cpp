/*
 * Turns the writer's page marks into each process's share of the document. BeginPage and
 * BeginTrailer move the state on, and EndOf, PagesAgree and Parts read the counts, so their
 * answers are final only after the last mark. FMarked alone is atomic, because PageNumber may run
 * on another thread while the writer counts.
 */
#include "job/targets/ghostscript/GhostscriptPageRouter.h"

#include <algorithm>
#include <cstddef>

// At least one process, since BeginPage divides by this number.
TGhostscriptPageRouter::TGhostscriptPageRouter(int Processes)
    : FProcesses(std::max(1, Processes))
    , FPagesOf(static_cast<std::size_t>(FProcesses), 0)
{
}

int TGhostscriptPageRouter::BeginPage()
{
    FInHeader = false;
    FInTrailer = false;
    FMarked.store(true);
    // With 3 processes, five pages go to 0, 1, 2, 0, 1, which leaves the counts 2, 2, 1.
    FCurrent = FPages % FProcesses;
    ++FPagesOf[static_cast<std::size_t>(FCurrent)];
    ++FPages;
    return FCurrent;
}

void TGhostscriptPageRouter::BeginTrailer()
{
    FInHeader = false;
    FInTrailer = true;
}

int TGhostscriptPageRouter::PagesOf(int Process) const
{
    if (Process < 0 || Process >= FProcesses)
        return 0;
    return FPagesOf[static_cast<std::size_t>(Process)];
}

int TGhostscriptPageRouter::ProcessesFor(int Pages) const { return std::min(FProcesses, Pages); }

// With 4 processes, process 1 makes pages 2, 6, 10 once a mark has come.
int TGhostscriptPageRouter::PageNumber(int Process, int Begun) const
{
    // The first mark comes before any page's bytes, so a process has seen it before it makes
    // its second page.
    return FMarked.load() ? Process + 1 + Begun * FProcesses : Begun + 1;
}

TProcessEnd TGhostscriptPageRouter::EndOf(
    int Process, int Started, bool Pdf, int ExpectedPages) const
{
    const bool marked = Marked();
    int withPages = 0;
    for (int i = 0; i < Started; ++i)
        withPages += PagesOf(i) > 0 ? 1 : 0;
    const int own = PagesOf(Process);
    TProcessEnd end;
    // Without marks the first process had the whole document.
    end.SetPages = marked ? FPages : ExpectedPages;
    // An unknown count stays -1 even when marks gave this process pages.
    end.ExpectedPages = ExpectedPages < 0 ? -1 : marked ? own : ExpectedPages;
    end.Unused = marked && own == 0;
    // A single part with pages needs no merge.
    end.IntoMerge = Pdf && marked && withPages > 1 && own > 0;
    end.HoldsSet = HoldsSet(Process, Pdf);
    return end;
}

bool TGhostscriptPageRouter::PagesAgree(int ExpectedPages) const
{
    return !Marked() || ExpectedPages < 0 || ExpectedPages == FPages;
}

std::vector<int> TGhostscriptPageRouter::Parts(int Started) const
{
    std::vector<int> parts;
    for (int i = 0; i < Started; ++i) {
        if (Marked() ? PagesOf(i) > 0 : i == 0)
            parts.push_back(i);
    }
    return parts;
}
