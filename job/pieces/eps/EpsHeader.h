#pragma once

#include "job/settings/JobSettings.h"

#include <string>

class TSourceFile;

/**
 * Reads the header of an EPS file: true when the file is to be placed, with Origin (lower-left
 * corner) and Extent (width, height) of its bounding box in cm. False when the file does not
 * exist or does not begin with "%!"; the caller reports that. Only the first bounding-box comment
 * of the first 100 lines counts; when it says "(atend)", the last comment of the file with a
 * box counts instead. A file without a box gets the paper: Origin (0, 0), Extent PapSize.
 * Of a DOS-binary EPS file only the PostScript section is read.
 * Throws EFOpenError when the file exists but cannot be opened, EReadError when a read fails.
 *
 *     TFPoint origin, extent;
 *     if (ReadBoundingBox("/eps/a.eps", settings.PapSize, origin, extent)) ...
 */
bool ReadBoundingBox(
    const std::string& FileName, const TFPoint& PapSize, TFPoint& Origin, TFPoint& Extent);

// The same for an EPS file the caller has opened, which it goes on using: the scan reads from
// its first block and stops where the box is decided. Throws EReadError when a read fails.
bool ReadBoundingBox(TSourceFile& In, const TFPoint& PapSize, TFPoint& Origin, TFPoint& Extent);

// Cuts the next number off the front of Text: blanks and tabs before it are skipped, the
// token ends at the next blank or tab, and that one separator goes with it. The token is read
// as PostScript writes numbers, an optional sign and digits with at most one decimal point
// ("595", "-10", "27.469999"); Default when there is none, the token is no such number, or it
// lies outside the signed 32-bit range.
double NextBoxNumber(std::string& Text, double Default);
