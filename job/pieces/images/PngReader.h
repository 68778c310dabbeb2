#pragma once

#include "job/pieces/images/ImagePiece.h"

#include <cstdint>
#include <string>
#include <vector>

class TFileBytes;

// What the chunks of a PNG file say, and where its compressed data lies.
struct TPngInfo
{
    int Width = 0;
    int Height = 0;
    int BitDepth = 0;
    int ColorType = 0; // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGB and alpha
    int Interlace = 0;
    std::string Palette; // RGB triples
    std::string Transparency; // the tRNS chunk's bytes
    double XDotsPerInch = 0.0; // from pHYs in metres; 0 when not given
    double YDotsPerInch = 0.0;
    std::vector<TPieceSegment> Data; // the IDAT chunks' data, in order
};

// Reads the chunks up to IEND (or the end of the file after the data); false when they are
// broken, the header is not one PNG allows, or a palette image has no palette.
bool ReadPngInfo(TFileBytes& File, TPngInfo& Info);

// Whether PostScript reads the data as it stands: not interlaced, grey, RGB or palette of at
// most 8 bits.
bool PngIsVerbatim(const TPngInfo& Info);

// The image that reads the IDAT data through FlateDecode with the PNG predictors; a palette
// as an Indexed colour space with its transparency composited onto white, a colour key as a
// masked image.
TImageDescription PngImage(const TPngInfo& Info);
