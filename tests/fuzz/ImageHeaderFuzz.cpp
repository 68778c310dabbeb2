// The readers of JPEG markers, PNG chunks and TIFF directories on any file, and the piece made
// from what they give: whatever the bytes, the readers end, and every range of the file that a
// piece would copy lies inside the file. The decoders are not run here: libjpeg, libpng and
// libtiff have fuzzers of their own, and a header may ask them for any size.

#include "FuzzInput.h"

#include "job/pieces/SourceFile.h"
#include "job/pieces/images/FileBytes.h"
#include "job/pieces/images/ImagePiece.h"
#include "job/pieces/images/JpegReader.h"
#include "job/pieces/images/PngReader.h"
#include "job/pieces/images/TiffReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const std::string bytes = fuzzinput::Text(Data, Size);
    const std::string path = fuzzinput::WriteFile("input.img", bytes);
    TSourceFile file;
    if (!file.Open(path))
        fuzzinput::Fail("the file just written cannot be opened");
    TFileBytes in(file);

    std::vector<TImageDescription> images;
    TJpegInfo jpeg;
    if (ReadJpegInfo(in, jpeg) && JpegIsVerbatim(jpeg))
        images.push_back(JpegImage(jpeg, { TPieceSegment::FromFile(0, file.Size()) }));
    TPngInfo png;
    if (ReadPngInfo(in, png) && PngIsVerbatim(png))
        images.push_back(PngImage(png));
    TTiffInfo tiff;
    if (ReadTiffInfo(in, tiff) && TiffIsVerbatim(tiff, in))
        images.push_back(TiffImage(tiff));

    for (const TImageDescription& image : images) {
        if (image.Width <= 0 || image.Height <= 0 || image.Streams.empty())
            fuzzinput::Fail("an image without size or data");
        const TCellPiece piece = MakeImagePiece(image, "input.img", file.Handle(), path);
        for (const TPieceSegment& segment : piece.Segments) {
            if (!segment.IsText()
                && (segment.Offset < 0 || segment.Length < 0
                    || segment.Offset + segment.Length > file.Size()))
                fuzzinput::Fail("a range outside the file");
        }
    }
    return 0;
}
