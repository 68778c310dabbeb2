#pragma once

#include "job/pieces/images/ImagePiece.h"

#include <cstdint>
#include <string>
#include <vector>

class TFileBytes;

// What the first directory of a TIFF file says (the first page of a multi-page file).
struct TTiffInfo
{
    bool BigEndian = false;
    int Width = 0;
    int Height = 0;
    std::vector<int> BitsPerSample;
    int SamplesPerPixel = 1;
    int Compression = 1; // 1 none, 5 LZW, 8 or 32946 Deflate, 32773 PackBits, ...
    int Photometric = -1; // 0 min-is-white, 1 min-is-black, 2 RGB, 3 palette, 5 CMYK, ...
    int Planar = 1;
    int Predictor = 1;
    int FillOrder = 1;
    int InkSet = 1;
    int Orientation = 1;
    int ExtraSamples = 0;
    int SampleFormat = 1;
    bool Tiled = false;
    std::int64_t RowsPerStrip = 0; // 0: all rows in one strip
    std::vector<std::int64_t> StripOffsets;
    std::vector<std::int64_t> StripByteCounts;
    std::vector<unsigned> ColorMap; // red, green, blue runs of 16-bit values
    double XResolution = 0.0;
    double YResolution = 0.0;
    int ResolutionUnit = 2; // 1 none, 2 inch, 3 cm
};

// Reads the first directory; false when it is broken or lacks what every image needs.
bool ReadTiffInfo(TFileBytes& File, TTiffInfo& Info);

// Whether PostScript reads the strips as they are: chunky strips of RGB, grey, min-is-white,
// bilevel, CMYK or palette samples of at most 8 bits, uncompressed or through LZW (new style),
// Deflate or PackBits, with or without the horizontal predictor. First shows the first strip's
// first bytes for telling old-style LZW.
bool TiffIsVerbatim(const TTiffInfo& Info, TFileBytes& File);

// The image that reads each strip through its own filters, in order.
TImageDescription TiffImage(const TTiffInfo& Info);
