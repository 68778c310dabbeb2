#pragma once

#include "job/pieces/images/DecodedImage.h"

#include <string>

// The decoders of TIFF data that PostScript cannot read as it stands, with libtiff. Each works
// on the file's bytes in memory and returns false with Failure set (a German reason for the
// message) when the data cannot be read.

// The first page of a TIFF decoded with libtiff (JPEG, CCITT, tiles, planes, 16 bits, alpha).
bool DecodeTiff(const std::string& Bytes, TDecodedImage& Image, std::string& Failure);

// The same, deflated as it is decoded: of a file whose rows lie top first, only a band of one
// strip or tile row is held decoded.
bool DecodeTiffDeflated(const std::string& Bytes, TImageDescription& Image, std::string& Failure);
