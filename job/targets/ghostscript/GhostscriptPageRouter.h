#pragma once

#include <atomic>
#include <vector>

// What one process must make of the document, known once the writer has finished it.
struct TProcessEnd
{
    int SetPages = -1; // the pages of the whole document (the PNG set), -1 unknown
    int ExpectedPages = -1; // the pages this process must make, -1 unknown
    bool Unused = false; // started for pages that did not come: it makes nothing
    bool IntoMerge = false; // its PDF goes into the merge once it is made
    bool HoldsSet = false; // PNG: it makes page 1, whose lock holds the set of pages

    bool operator==(const TProcessEnd&) const = default;
};

/**
 * Who gets which part of the document when several Ghostscript processes share its pages:
 * every process gets the header (what comes before the first page) and the trailer, page k
 * (from 0) goes to process k mod Processes, and process k starts with page k, so never more
 * processes are needed than the document has pages. A writer that marks no pages gives the
 * whole document to the first process. Nothing here runs Ghostscript or touches a file; the
 * writer's thread tells the marks, and PageNumber may be asked from any thread. Throws nothing
 * but std::bad_alloc.
 *
 *     TGhostscriptPageRouter router(4);
 *     const int process = router.BeginPage(); // 0, then 1, 2, 3, 0, ...
 *     if (router.ToEveryProcess()) ... else Send(router.Current(), bytes);
 */
class TGhostscriptPageRouter
{
public:
    explicit TGhostscriptPageRouter(int Processes);

    int Processes() const { return FProcesses; }
    // The writer's marks: a page begins (the process that gets it), the trailer begins.
    int BeginPage();
    void BeginTrailer();

    // Whether the bytes written now go to every process (the header, the trailer), else to
    // Current() alone.
    bool ToEveryProcess() const { return FInHeader || FInTrailer; }
    bool InHeader() const { return FInHeader; }
    int Current() const { return FCurrent; }
    bool Marked() const { return FMarked.load(); }
    int Pages() const { return FPages; }
    int PagesOf(int Process) const;

    // How many processes a document of Pages pages needs.
    int ProcessesFor(int Pages) const;
    // PNG: the number (from 1) of the page in the document that Process makes after Begun
    // pages of its own. Before the first mark a process's pages follow one another.
    int PageNumber(int Process, int Begun) const;

    // PNG: whether Process makes page 1, whose lock holds the set of pages for the target.
    bool HoldsSet(int Process, bool Pdf) const { return !Pdf && Process == 0; }
    // What each of the Started processes must make, once the document is complete and
    // ExpectedPages (-1 unknown) is the writer's count; Pdf: whether parts are merged.
    TProcessEnd EndOf(int Process, int Started, bool Pdf, int ExpectedPages) const;
    // Whether the writer's count agrees with the pages it marked.
    bool PagesAgree(int ExpectedPages) const;
    // The processes whose PDFs make the document, in its order: those that got a page (they
    // come first, since page k went to the k-th), the first alone without marks.
    std::vector<int> Parts(int Started) const;

private:
    int FProcesses;
    std::vector<int> FPagesOf; // pages given to each process
    int FCurrent = -1;
    int FPages = 0;
    bool FInHeader = true;
    bool FInTrailer = false;
    std::atomic<bool> FMarked { false };
};
