#pragma once

#include "job/pieces/images/DecodedImage.h"

#include <string>

// The decoders of PNG data that PostScript cannot read as it stands, with libpng. Each works on
// the file's bytes in memory and returns false with Failure set (a German reason for the
// message) when the data cannot be read.

// A PNG decoded with libpng: interlacing undone, 16 bits reduced to 8, every kind of
// transparency composited onto white.
bool DecodePng(const std::string& Bytes, TDecodedImage& Image, std::string& Failure);

// The same, deflated row by row as it is decoded: of a non-interlaced file only a row is held
// decoded at a time.
bool DecodePngDeflated(const std::string& Bytes, TImageDescription& Image, std::string& Failure);
