#pragma once

#include "job/settings/JobSettings.h"

#include <string>

class TByteSink;
struct TCellPiece;
class TSourceFile;
class TJobFeedback;

// The cell a thumbnail is placed in and the caption font. A file whose PostScript fails gets
// its cell framed and marked "PostScript-Fehler" in that font.
struct TThumbnailCell
{
    double X = 0.0; // lower-left corner, cm
    double Y = 0.0;
    double Side = 0.0; // cm
    TPSFont Font;
};

/**
 * Embeds the EPS file FileName into Out as a thumbnail block: its PostScript runs in a saved
 * state, moved to the origin (OX, OY) cm and scaled by S, with the page operators disabled
 * (showpage, copypage, erasepage, setpagedevice) and clipped to its cell. The file's bytes go in
 * unchanged between
 * "%%BeginDocument: (name)" and "%%EndDocument" (of a DOS-binary file its PostScript section;
 * a run of Ctrl-D at its very end is left out), and run through a filter over their exact
 * count inside "stopped": what the file leaves on the operand stack is removed, the dictionary
 * stack is brought back to the one it found (its own dictionaries ended, ones it ended begun
 * again), and a PostScript error of the file marks its cell instead of ending the document.
 * The file is opened once for the block; when that fails it shows "EPS-Datei: ... nicht
 * gefunden!" through Feedback (three lines, separated by LF), writes nothing and returns false.
 * Throws what the sink throws: EReadError when a read of the file fails, EWriteError when a
 * write fails.
 *
 *     WriteThumbnail(out, "/eps/a.eps", 0.5, 23.1, 0.202, { 0.5, 23.1, 6.0, font }, feedback);
 */
bool WriteThumbnail(TByteSink& Out, const std::string& FileName, double OX, double OY, double S,
    const TThumbnailCell& Cell, TJobFeedback& Feedback);

// The same for an EPS file the caller has opened (and scanned): the block's bytes come from it,
// copied inside the kernel where the sink can. DisplayName, when not empty, is the name that
// "%%BeginDocument:" gives (a rendered piece names the file it was made from).
void WriteThumbnail(TByteSink& Out, TSourceFile& File, double OX, double OY, double S,
    const TThumbnailCell& Cell, const std::string& DisplayName = {});

// The mark of a cell whose piece failed, drawn without a condition: a file that could not be
// rendered in its time gets its cell marked as one whose PostScript failed.
void WriteFailedCell(TByteSink& Out, const TThumbnailCell& Cell);

// The name by which "%%BeginDocument:" names the file at Path: its name without the folder.
std::string DocumentName(const std::string& Path);

/**
 * The block of one cell for any piece (an EPS file's PostScript, an image behind its
 * procedure): the saved state, the disabled page operators, the clip to the cell, the move to
 * (OX, OY) cm and the scale S, the recorded global state, the piece's bytes read through a
 * filter over their exact count inside "stopped", the repairs, "restore", and the error mark
 * of a piece whose PostScript failed. Throws what the sink throws.
 */
void WriteCellPiece(TByteSink& Out, const TCellPiece& Piece, double OX, double OY, double S,
    const TThumbnailCell& Cell);
