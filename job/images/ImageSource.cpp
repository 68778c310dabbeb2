/*
 * Turns an open image file into the description needed to draw it, for JPEG, PNG and TIFF only.
 * DescribeImage picks a helper by kind; the helper reads the file's info, checks that it qualifies
 * as verbatim, and fills Image last, so a false result leaves Image as the caller passed it.
 */
#include "job/images/ImageSource.h"

#include "job/images/FileBytes.h"
#include "job/images/JpegReader.h"
#include "job/images/PngReader.h"
#include "job/images/TiffReader.h"

namespace {

bool DescribeJpeg(TFileBytes& File, TImageDescription& Image)
{
    TJpegInfo info;
    // The order matters: the check needs the info that the read fills in, and || skips it when the
    // read fails.
    if (!ReadJpegInfo(File, info) || !JpegIsVerbatim(info))
        return false;
    // The whole file goes in: DCTDecode ends at the end marker, and whatever follows it is
    // skipped by the piece.
    Image = JpegImage(info, { TPieceSegment::FromFile(0, File.Size()) });
    return true;
}

bool DescribePng(TFileBytes& File, TImageDescription& Image)
{
    TPngInfo info;
    if (!ReadPngInfo(File, info) || !PngIsVerbatim(info))
        return false;
    Image = PngImage(info);
    return true;
}

bool DescribeTiff(TFileBytes& File, TImageDescription& Image)
{
    TTiffInfo info;
    if (!ReadTiffInfo(File, info) || !TiffIsVerbatim(info, File))
        return false;
    Image = TiffImage(info);
    return true;
}

} // namespace

bool DescribeImage(TContentKind Kind, TEpsFile& File, TImageDescription& Image)
{
    TFileBytes bytes(File);
    switch (Kind) {
    case TContentKind::Jpeg:
        return DescribeJpeg(bytes, Image);
    case TContentKind::Png:
        return DescribePng(bytes, Image);
    case TContentKind::Tiff:
        return DescribeTiff(bytes, Image);
    // A kind without a helper gives the same false as an image that fails its check.
    default:
        return false;
    }
}
