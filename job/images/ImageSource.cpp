#include "job/images/ImageSource.h"

#include "job/images/FileBytes.h"
#include "job/images/JpegReader.h"

namespace {

bool DescribeJpeg(TFileBytes& File, TImageDescription& Image)
{
    TJpegInfo info;
    if (!ReadJpegInfo(File, info) || !JpegIsVerbatim(info))
        return false;
    // The whole file goes in: DCTDecode ends at the end marker, and whatever follows it is
    // skipped by the piece.
    Image = JpegImage(info, { TPieceSegment::FromFile(0, File.Size()) });
    return true;
}

} // namespace

bool DescribeImage(TContentKind Kind, TEpsFile& File, TImageDescription& Image)
{
    TFileBytes bytes(File);
    switch (Kind) {
    case TContentKind::Jpeg:
        return DescribeJpeg(bytes, Image);
    default:
        return false;
    }
}
