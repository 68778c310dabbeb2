#pragma once

#include "job/JobSettings.h"

#include <string>

/**
 * Reads the header of an EPS file: true when the file is to be placed, with Origin (lower-left
 * corner) and Extent (width, height) of its bounding box in cm. False when the file does not
 * exist or does not begin with "%!"; the caller reports that. Only the first bounding-box comment
 * of the first 100 lines counts; when it says "(atend)", the last comment of the file with a
 * box counts instead. A file without a box gets the paper: Origin (0, 0), Extent PapSize.
 * Of a DOS-binary EPS file only the PostScript section is read.
 * Throws the stream's errors when the file exists but cannot be opened or read.
 *
 *     TFPoint origin, extent;
 *     if (ReadBoundingBox("/eps/a.eps", settings.PapSize, origin, extent)) ...
 */
bool ReadBoundingBox(
    const std::string& FileName, const TFPoint& PapSize, TFPoint& Origin, TFPoint& Extent);

// Cuts the next blank-separated whole number off the front of Text; Default when there is
// none or the token is not a signed 32-bit decimal number.
int NextBoxNumber(std::string& Text, int Default);
