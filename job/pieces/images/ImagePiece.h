#pragma once

#include "job/pieces/CellPiece.h"

#include <string>
#include <vector>

// One stream of an image's data as it goes into the document: its bytes (ranges of the file,
// or data the program made) and the filters that decode it, as PostScript applies them to the
// file over the stream's exact count ("/DCTDecode filter").
struct TImageStream
{
    std::vector<TPieceSegment> Segments;
    std::string Filters;
};

/**
 * An image as PostScript's "image" reads it: stored Width by Height samples, row 0 at the top,
 * in ColorSpace (a PostScript colour space: "/DeviceRGB", "[/Indexed /DeviceRGB 1 <...>]") with
 * Decode; drawn turned by the EXIF Orientation (1 to 8), each stored pixel XPoints by YPoints
 * points. MaskColor, when set ("[0 255 0]"), makes it a masked image (ImageType 4): samples of
 * that colour leave the paper as it is. The data is one stream, or several (a TIFF file's
 * strips) that follow each other row for row.
 */
struct TImageDescription
{
    int Width = 0;
    int Height = 0;
    int BitsPerComponent = 8;
    std::string ColorSpace = "/DeviceRGB";
    std::string Decode = "[0 1 0 1 0 1]";
    int Orientation = 1;
    double XPoints = 1.0;
    double YPoints = 1.0;
    std::string MaskColor;
    std::vector<TImageStream> Streams;
    // Set when the data cannot be read (its reason): the piece fails as PostScript, and the
    // cell gets the error mark.
    std::string Broken;
};

// Image in DeviceGray, DeviceRGB or DeviceCMYK for 1, 3 or 4 Components, with the decode array
// that reads 0 as none of a component (Inverted: as all of it, min-is-white grey and Adobe's
// inverted CMYK).
void SetDeviceColour(TImageDescription& Image, int Components, bool Inverted = false);

// The points of a pixel from a resolution in dots per inch (0 or less: 72 dpi, one point).
double PointsPerPixel(double DotsPerInch);

// The size of the drawn image in points, after its orientation: width and height.
struct TImageExtent
{
    double Width = 0.0;
    double Height = 0.0;
};
TImageExtent DrawnExtent(const TImageDescription& Image);

/**
 * The piece that draws Image in the unit box of DrawnExtent's size at the origin: a procedure
 * that sets the colour space, scales to the image's size and reads the data through its filters,
 * followed by the data. What the filters leave unread (bytes after a JPEG's end marker) is
 * skipped, never run as PostScript.
 */
TCellPiece MakeImagePiece(const TImageDescription& Image, const std::string& DocumentName, int Fd,
    const std::string& SourceName);

// The image matrix for stored Width by Height samples drawn with the EXIF Orientation into the
// unit square: "[W 0 0 -H 0 H]" for orientation 1.
std::string OrientedImageMatrix(int Width, int Height, int Orientation);
