#pragma once

#include <string>

/**
 * What a job runs beside its own code: the renderer of PDF pages and SVG drawings, the module
 * that merges the PDF parts of several Ghostscript processes, and Ghostscript. Each program
 * fills the record once from its own place (JobToolsBeside) and hands it to every job it runs;
 * a test names the built renderer and module instead. Nothing of it is a process global, so
 * two jobs of one process may use different tools.
 */
struct TJobTools
{
    std::string Renderer = "mosaikor-render";
    // A renderer that takes longer on one file is ended, and the file's cell is marked.
    int RenderTimeLimitSeconds = 30;
    std::string PdfMergeModule = "mosaikor-pdfmerge.so";
    // Looked up on PATH where it has no folder.
    std::string Ghostscript = "gs";

    bool operator==(const TJobTools&) const = default;
};

// The tools of the program whose full path is Program: mosaikor-render beside it (where the
// build and the packages put it); the merge module beside it (the build tree), else in
// lib/mosaikor/ beside its bin/ (installed: /usr/bin/mosaikor-cli and
// /usr/lib/mosaikor/mosaikor-pdfmerge.so); gs from PATH. The module is only named here: it is
// loaded on the first merge.
TJobTools JobToolsBeside(const std::string& Program);
