#pragma once

#include "job/settings/JobSettings.h"

#include <functional>
#include <string>

// What Ghostscript makes of the document.
enum class TGhostscriptDevice {
    Pdf, // one PDF file
    Png, // one PNG file per page: NAME-1.png, NAME-2.png, ...
};

// Where the pages go and how they look.
struct TGhostscriptTarget
{
    TGhostscriptDevice Device = TGhostscriptDevice::Pdf;
    // The output file. For PNG "DIR/NAME.png" names the pages DIR/NAME-1.png, DIR/NAME-2.png,
    // ... Empty: the process's standard output (PDF only; PNG needs a name per page).
    std::string Path;
    std::string Name; // the target's name in messages
    TFPoint PapSize { 21.0, 29.6 }; // the page in cm, as for portrait
    int Resolution = 150; // dots per inch of PNG pages
    bool SmoothGraphics = true; // smoothed edges of lines and shapes on PNG pages
    std::function<bool()> CancelRequested; // asked while the sink waits; may be empty
    // Ghostscript processes that share the pages, page k going to process k mod Processes;
    // 0: one per core. Never more are started than the document has pages.
    int Processes = 0;
    // PNG, for one of several processes: the number of the page that comes after Begun pages
    // of this process. Empty: Begun + 1.
    std::function<int(int Begun)> PageNumber;
    // The program that is run, and the module that merges the PDF parts of several processes.
    std::string Program = "gs";
    std::string PdfMergeModule;
};

// The reason of a write to a Ghostscript target after its Finish or Abort.
inline constexpr const char* GhostscriptTargetClosed = "Die Ausgabe ist schon geschlossen.";
