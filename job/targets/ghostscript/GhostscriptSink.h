#pragma once

#include "job/targets/ByteSink.h"
#include "job/targets/ghostscript/GhostscriptTarget.h"
// The names of the PNG pages belong to the target's interface: its callers name the pages.
#include "job/targets/ghostscript/PngPageSet.h"

#include <memory>

/**
 * A sink that streams the PostScript document through a pipe into Ghostscript (Target.Program,
 * with the switches of Ghostscript.h, -dSAFER among them), which writes PDF or PNG. No temporary
 * PostScript file is made, and no path of ours reaches Ghostscript: it writes to its standard
 * output and the sink puts that into the target's files, which it opens as the PostScript file
 * target opens its file (created or emptied under a lock, a named pipe without a reader refused at
 * once). Ghostscript gets an empty temporary folder of its own, the one folder its -dSAFER leaves
 * to the document's PostScript, and dies with our program.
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
