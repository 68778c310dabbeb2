#pragma once

#include <string>

class TJobFeedback;
class TWriteFileStream;

// Copies the EPS file FileName into Out as a thumbnail block: its PostScript in a saved state,
// with the page operators disabled, moved to the origin (OX, OY) cm and scaled by S.
// When the file cannot be opened it shows "EPS-Datei: ... nicht gefunden!" through Feedback,
// writes nothing and returns false. Throws when a read or a write fails.
bool WriteThumbnail(TWriteFileStream& Out, const std::string& FileName, double OX, double OY,
    double S, TJobFeedback& Feedback);
