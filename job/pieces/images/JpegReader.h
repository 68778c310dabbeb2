#pragma once

#include "job/pieces/images/ImagePiece.h"

#include <cstdint>
#include <vector>

class TFileBytes;

// What the markers of a JPEG file before its first scan say.
struct TJpegInfo
{
    int Frame = -1; // the SOF marker's number: 0 baseline, 1 extended, 2 progressive, ...
    int Precision = 8;
    int Width = 0;
    int Height = 0;
    std::vector<int> ComponentIds;
    bool Adobe = false; // an Adobe APP14 marker, with its colour transform
    int AdobeTransform = 0;
    int Orientation = 1; // EXIF, 1 when absent or out of range
    int DensityUnit = 0; // JFIF: 0 aspect ratio only, 1 per inch, 2 per cm
    int XDensity = 0;
    int YDensity = 0;
};

// Reads the markers up to the first scan; false when they are broken or there is no frame.
bool ReadJpegInfo(TFileBytes& File, TJpegInfo& Info);

// Whether PostScript's DCTDecode takes the file as it stands: baseline, 8 bits, 1, 3 or 4
// components. The others are transcoded or decoded.
bool JpegIsVerbatim(const TJpegInfo& Info);

// The image that reads Length bytes of a JPEG stream (the file's own, or one the program made)
// through DCTDecode, in the colour space its markers say, with Data as its bytes.
TImageDescription JpegImage(const TJpegInfo& Info, std::vector<TPieceSegment> Data);
