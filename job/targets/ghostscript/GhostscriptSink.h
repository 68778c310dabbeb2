#pragma once

#include "job/settings/JobSettings.h"
#include "job/targets/ByteSink.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

// The name of page Page (from 1) of the PNG target Path: "a/b.png" gives "a/b-1.png".
std::string PngPageName(const std::string& Path, int Page);

// The number of the page that Candidate names when it is spelled exactly as PngPageName(Path,
// n) for some n from 1 ("a/b-12.png" of "a/b.png" gives 12; "a/b-012.png" and "a/./b-1.png"
// give nothing); nothing for any other name.
std::optional<int> PngPageNumber(const std::string& Path, const std::string& Candidate);

// A page of a PNG target that is in the target's folder: its path there and its number.
struct TPngPage
{
    std::string Path;
    int Number = 0;
};

// The pages of the PNG target Path that are in its folder now, of this job or an earlier one,
// in no particular order: regular files named as PngPageName names them (a link or anything
// else under such a name is no page of the target, which neither follows nor removes it).
std::vector<TPngPage> PngPagesPresent(const std::string& Path);

/**
 * A sink that streams the PostScript document through a pipe into Ghostscript (run with
 * -dSAFER, looked up in PATH), which writes PDF or PNG. No temporary PostScript file is made,
 * and no path of ours reaches Ghostscript: it writes to its standard output and the sink puts
 * that into the target's files, which it opens as the PostScript file target opens its file
 * (created or emptied under a lock, a named pipe without a reader refused at once). Ghostscript
 * gets an empty temporary folder of its own, the one folder its -dSAFER leaves to the
 * document's PostScript, and dies with our program.
 *
 * Finish waits for Ghostscript and checks its exit status, what it wrote to standard error,
 * that it read the document to its end and made the pages told by ExpectPages (the PNG files
 * among them); a Ghostscript that fails or ends early, and a failed write of the files, throw
 * ETargetFailure whose Detail() is the reason ("Ghostscript meldet: ...", "Ghostscript hat vor
 * dem Ende des Dokuments aufgehört, beim Lesen von FILE", a page's name and the system's
 * reason), and the files it made are removed, since a cut-off PDF or page is no
 * sheet; only regular files this sink made or emptied, and only while their names still lead
 * to them. Abort kills Ghostscript and removes the files as well. Waits throw EJobCancelled
 * once CancelRequested says so.
 *
 * The PNG pages are one target: the first page stays locked until the end, so a second sink
 * for the same name is refused at its open as for a locked file, and once it is done the pages
 * of the name are exactly this sink's (higher pages of an earlier job are removed).
 *
 * Opening throws EFCreateError when the first output file cannot be made, EFOpenError when
 * Ghostscript cannot be started (its message names the package "ghostscript" when it is not
 * installed), naming Target.Name, with the reason alone as Detail().
 *
 *     auto sink = OpenGhostscriptSink({ TGhostscriptDevice::Pdf, "sheet.pdf", "sheet.pdf" });
 *     sink->Write(document.data(), document.size());
 *     sink->Finish();
 */
std::unique_ptr<TByteSink> OpenGhostscriptSink(const TGhostscriptTarget& Target);
