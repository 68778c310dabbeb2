#include "job/pieces/images/ImagePiece.h"

#include "lib/PSNumbers.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace {

std::string Number(double Value) { return FormatFixed(Value, 12, 6, '.'); }

std::int64_t StreamSize(const TImageStream& Stream)
{
    std::int64_t size = 0;
    for (const TPieceSegment& segment : Stream.Segments)
        size += segment.Size();
    return size;
}

bool Turned(int Orientation) { return Orientation >= 5 && Orientation <= 8; }

} // namespace

void SetDeviceColour(TImageDescription& Image, int Components, bool Inverted)
{
    Image.ColorSpace = Components == 1 ? "/DeviceGray"
        : Components == 4              ? "/DeviceCMYK"
                                       : "/DeviceRGB";
    Image.Decode = "[";
    for (int c = 0; c < Components; ++c)
        Image.Decode += std::string(c == 0 ? "" : " ") + (Inverted ? "1 0" : "0 1");
    Image.Decode += "]";
}

double PointsPerPixel(double DotsPerInch) { return DotsPerInch > 0.0 ? 72.0 / DotsPerInch : 1.0; }

TImageExtent DrawnExtent(const TImageDescription& Image)
{
    const double width = Image.Width * Image.XPoints;
    const double height = Image.Height * Image.YPoints;
    if (Turned(Image.Orientation))
        return { height, width };
    return { width, height };
}

std::string OrientedImageMatrix(int Width, int Height, int Orientation)
{
    // The matrix takes the unit square of user space to the samples: (X, Y) with Y up to the
    // column and row of the stored image. For each orientation the stored image's column and
    // row, as fractions, follow from where they are drawn.
    const std::string w = FormatInteger(Width);
    const std::string h = FormatInteger(Height);
    switch (Orientation) {
    case 2: // mirrored left to right
        return "[-" + w + " 0 0 -" + h + " " + w + " " + h + "]";
    case 3: // turned half round
        return "[-" + w + " 0 0 " + h + " " + w + " 0]";
    case 4: // mirrored top to bottom
        return "[" + w + " 0 0 " + h + " 0 0]";
    case 5: // mirrored along the falling diagonal
        return "[0 " + h + " -" + w + " 0 " + w + " 0]";
    case 6: // turned a quarter clockwise
        return "[0 -" + h + " -" + w + " 0 " + w + " " + h + "]";
    case 7: // mirrored along the rising diagonal
        return "[0 -" + h + " " + w + " 0 0 " + h + "]";
    case 8: // turned a quarter counter-clockwise
        return "[0 " + h + " " + w + " 0 0 0]";
    default:
        return "[" + w + " 0 0 -" + h + " 0 " + h + "]";
    }
}

TCellPiece MakeImagePiece(const TImageDescription& Image, const std::string& DocumentName, int Fd,
    const std::string& SourceName)
{
    TCellPiece piece { DocumentName, Fd, SourceName, {}, false };
    if (!Image.Broken.empty()) {
        // An error of PostScript's own, so that every interpreter marks the cell; the reason
        // stays in a comment.
        std::string reason = Image.Broken;
        std::replace_if(
            reason.begin(), reason.end(), [](char C) { return C == '\r' || C == '\n'; }, ' ');
        piece.AddText("% " + reason + "\n1 0 idiv\n");
        return piece;
    }
    const TImageExtent extent = DrawnExtent(Image);

    std::string dict = "<< /ImageType " + std::string(Image.MaskColor.empty() ? "1" : "4")
        + " /Width " + FormatInteger(Image.Width) + " /Height " + FormatInteger(Image.Height)
        + " /BitsPerComponent " + FormatInteger(Image.BitsPerComponent) + " /Decode " + Image.Decode
        + " /ImageMatrix " + OrientedImageMatrix(Image.Width, Image.Height, Image.Orientation);
    if (!Image.MaskColor.empty())
        dict += " /MaskColor " + Image.MaskColor;

    // The procedure is scanned whole before it runs, so that the data may follow it directly
    // and what the filters leave of it ("currentfile flushfile" at the end) is never scanned.
    std::string procedure = "{ " + Image.ColorSpace + " setcolorspace " + Number(extent.Width) + " "
        + Number(extent.Height) + " scale\n";
    if (Image.Streams.size() == 1) {
        const TImageStream& stream = Image.Streams.front();
        procedure += "currentfile " + FormatInteger(static_cast<long long>(StreamSize(stream)))
            + " () /SubFileDecode filter " + stream.Filters + "\n" + dict
            + " >>\ndup /DataSource 4 -1 roll put image currentfile flushfile } bind exec\n";
    } else {
        // Each stream through filters of its own: the data source moves on to the next one when
        // a stream ends, after skipping what its filters left.
        std::string lengths;
        for (const TImageStream& stream : Image.Streams)
            lengths += " " + FormatInteger(static_cast<long long>(StreamSize(stream)));
        const std::string filters = Image.Streams.empty() ? "" : Image.Streams.front().Filters;
        procedure += "8 dict begin /L [" + lengths
            + " ] def /I 0 def /B 65536 string def\n"
              "/N { /R currentfile L I get () /SubFileDecode filter def /F R "
            + filters
            + " def } def N\n"
              "/S { { F B readstring { exit } if dup length 0 gt { exit } if pop R flushfile\n"
              "/I I 1 add def I L length ge { () exit } if N } loop } def\n"
            + dict + " /DataSource /S load >> image end currentfile flushfile } bind exec\n";
    }
    piece.AddText(std::move(procedure));
    for (const TImageStream& stream : Image.Streams) {
        for (const TPieceSegment& segment : stream.Segments)
            piece.Add(segment);
    }
    return piece;
}
