#pragma once

#include <string>
#include <vector>

class TChildProcess;

// How a Ghostscript process takes its PostScript.
enum class TGhostscriptInput {
    // Files named on the command line, read to their end; it ends after the last (-dBATCH).
    Document,
    // Statements on standard input, run one at a time by its interactive executive, for as
    // long as the input stays open.
    Statements,
};

/**
 * What every run of Ghostscript has in common: the switches it starts with, the reason when it
 * cannot start, and the line of its output that says what went wrong. The program itself comes
 * from the job's tools (TJobTools::Ghostscript). Throws nothing but std::bad_alloc.
 *
 *     child.Start(tools.Ghostscript, GhostscriptArguments(TGhostscriptInput::Document,
 *         { "-sDEVICE=pdfwrite", "-sOutputFile=-", "/dev/stdin" }), put, cancel);
 */

// The switches of Input, followed by Rest. Every run is quiet and -dSAFER: the PostScript it
// reads comes from outside (the EPS files, the pieces, the pages) and must not reach files or
// programs; it never waits for a key between pages.
std::vector<std::string> GhostscriptArguments(
    TGhostscriptInput Input, const std::vector<std::string>& Rest);

// The reason given when the program is not there: the package that brings it.
inline constexpr const char* GhostscriptMissing =
    "Ghostscript ist nicht installiert (Paket „ghostscript“).";

// How the reason begins when a target's Ghostscript cannot be started (its folder, its pipes,
// the program); the system's reason follows.
inline constexpr const char* GhostscriptCannotStart = "Ghostscript kann nicht gestartet werden: ";

// Why Child, a Ghostscript, could not be started: GhostscriptMissing when the program is not
// there, otherwise the system's reason.
std::string GhostscriptStartFailure(const TChildProcess& Child);

// The line of Ghostscript's output that says what went wrong: the first line that names an
// error ("Error: /undefined in x", "   **** Error: ..."), without the blanks at its end;
// without one, the last line that is not empty; empty for no output.
std::string GhostscriptErrorLine(const std::string& Output);
