#pragma once

#include "job/JobSettings.h"

#include <string>

/**
 * Reads the header of an EPS file: true when the file is to be placed, with Origin (lower-left
 * corner) and Extent (width, height) of its bounding box in cm. False when the file does not
 * exist or does not begin with "%!"; the caller reports that. A file without a bounding-box
 * comment gets the paper: Origin (0, 0), Extent PapSize.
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
