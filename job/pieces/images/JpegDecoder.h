#pragma once

#include "job/pieces/images/DecodedImage.h"

#include <string>

// The decoders of JPEG data that PostScript cannot read as it stands, with libjpeg. Each works
// on the file's bytes in memory and returns false with Failure set (a German reason for the
// message) when the data cannot be read.

// A JPEG that is not baseline (progressive, arithmetic, extended) transcoded losslessly to
// baseline: libjpeg's coefficients copied, no pixel changed.
bool TranscodeJpegToBaseline(const std::string& Bytes, std::string& Baseline, std::string& Failure);

// A JPEG decoded with libjpeg to grey, RGB or CMYK as ink (Adobe's inverted samples turned
// back), at the smallest of libjpeg's scales 1/1, 1/2, 1/4 and 1/8 whose longer side still
// reaches MinLongSide.
bool DecodeJpeg(
    const std::string& Bytes, int MinLongSide, TDecodedImage& Image, std::string& Failure);
