#pragma once

#include "job/pieces/images/ImagePiece.h"

#include <string>

// Samples the program decoded: 8 bits, Channels of them a pixel (1 grey, 3 RGB, 4 CMYK), row 0
// at the top, alpha already composited onto white.
struct TDecodedImage
{
    int Width = 0;
    int Height = 0;
    int Channels = 0;
    std::string Samples;
    double XPoints = 1.0;
    double YPoints = 1.0;
    int Orientation = 1;
};

/**
 * The decoders of the images whose data PostScript cannot read as it stands. Each works on the
 * file's bytes in memory and returns false with Failure set (a German reason for the message)
 * when the data cannot be read.
 */

// A JPEG that is not baseline (progressive, arithmetic, extended) transcoded losslessly to
// baseline: libjpeg's coefficients copied, no pixel changed.
bool TranscodeJpegToBaseline(const std::string& Bytes, std::string& Baseline, std::string& Failure);

// A PNG decoded with libpng: interlacing undone, 16 bits reduced to 8, every kind of
// transparency composited onto white.
bool DecodePng(const std::string& Bytes, TDecodedImage& Image, std::string& Failure);

// The same, deflated row by row as it is decoded: of a non-interlaced file only a row is held
// decoded at a time.
bool DecodePngDeflated(const std::string& Bytes, TImageDescription& Image, std::string& Failure);

// The first page of a TIFF decoded with libtiff (JPEG, CCITT, tiles, planes, 16 bits, alpha).
bool DecodeTiff(const std::string& Bytes, TDecodedImage& Image, std::string& Failure);

// The same, deflated as it is decoded: of a file whose rows lie top first, only a band of one
// strip or tile row is held decoded.
bool DecodeTiffDeflated(const std::string& Bytes, TImageDescription& Image, std::string& Failure);

// A JPEG decoded with libjpeg to grey, RGB or CMYK as ink (Adobe's inverted samples turned
// back), at the smallest of libjpeg's scales 1/1, 1/2, 1/4 and 1/8 whose longer side still
// reaches MinLongSide.
bool DecodeJpeg(
    const std::string& Bytes, int MinLongSide, TDecodedImage& Image, std::string& Failure);

// Image reduced by averaging so that its longer side is at most MaxLongSide; its size in
// points stays.
void ReduceImage(TDecodedImage& Image, int MaxLongSide);

// The image that reads Image's samples deflated by the program, through FlateDecode with the
// PNG predictors.
TImageDescription DeflatedImage(const TDecodedImage& Image);

// The description of an image of Shape's size and samples whose data Deflated holds, made by
// the program's deflater (PNG predictors).
TImageDescription DeflatedDescription(const TDecodedImage& Shape, std::string Deflated);
