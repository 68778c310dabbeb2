#pragma once

#include "job/pieces/images/ImagePiece.h"

#include <cstddef>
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

// The reasons the decoders give when an image does not fit: no room was left, or the image
// asks for more than a decoder may hold whole.
inline constexpr const char* ImageOutOfMemory = "Zu wenig Speicher für das Bild.";
inline constexpr const char* TooLargeToHold =
    "Das Bild ist zu groß, um es ganz im Speicher zu halten.";

// What a decoder may hold of one image at once where it must hold it whole (an interlaced PNG,
// an image to be reduced), as the bands of a TIFF file are bounded: a file of a megabyte can ask
// for gigabytes of samples, and is refused rather than let it exhaust the memory. Whether Rows
// of RowBytes stay within it.
bool FitsWhole(std::size_t RowBytes, std::size_t Rows);

// The points of a pixel from a resolution in dots per inch (0 or less: one point).
double PointsFromDpi(double Dpi);

// Image reduced by averaging so that its longer side is at most MaxLongSide; its size in
// points stays.
void ReduceImage(TDecodedImage& Image, int MaxLongSide);

// The image that reads Image's samples deflated by the program, through FlateDecode with the
// PNG predictors.
TImageDescription DeflatedImage(const TDecodedImage& Image);

// The description of an image of Shape's size and samples whose data Deflated holds, made by
// the program's deflater (PNG predictors).
TImageDescription DeflatedDescription(const TDecodedImage& Shape, std::string Deflated);
