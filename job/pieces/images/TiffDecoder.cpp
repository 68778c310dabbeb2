/*
 * Decodes the first page of a TIFF held in memory with libtiff, through callbacks that make a
 * string and a position look like a file. DecodeTiffRows does the shared work: it opens the data,
 * fills in the shape, decodes band by band and passes each row, already on white, to a callback.
 * DecodeTiff collects the rows in a string, while DecodeTiffDeflated feeds them to a TRowDeflater.
 * Both callbacks depend on the shape being complete before the first row arrives, and either can
 * end the decoding by returning false.
 */
#include "job/pieces/images/TiffDecoder.h"

#include "job/pieces/images/RowDeflater.h"

#include <cstdio>
#include <cstring>
#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace {

// The handle passed to libtiff: the caller's string, not owned, and the current position.
struct TTiffSource
{
    const std::string* Bytes;
    toff_t At = 0;
};

// Gives as many bytes as are left, none from a position past the end; libtiff takes the short
// count as a failed read.
tmsize_t TiffRead(thandle_t Handle, void* Data, tmsize_t Size)
{
    auto* source = static_cast<TTiffSource*>(Handle);
    const toff_t left = source->At < source->Bytes->size() ? source->Bytes->size() - source->At : 0;
    const auto count = static_cast<tmsize_t>(std::min<toff_t>(left, static_cast<toff_t>(Size)));
    std::memcpy(Data, source->Bytes->data() + source->At, static_cast<std::size_t>(count));
    source->At += static_cast<toff_t>(count);
    return count;
}
// Nothing is written in read mode, but TIFFClientOpen refuses a null write procedure.
tmsize_t TiffWrite(thandle_t, void*, tmsize_t) { return 0; }
// toff_t is unsigned, so a negative offset arrives as a huge number and the addition wraps round
// to the right place. A position past the end is accepted here and shows only when TiffRead finds
// nothing left.
toff_t TiffSeek(thandle_t Handle, toff_t Offset, int Whence)
{
    auto* source = static_cast<TTiffSource*>(Handle);
    if (Whence == SEEK_SET)
        source->At = Offset;
    else if (Whence == SEEK_CUR)
        source->At += Offset;
    else
        source->At = source->Bytes->size() + Offset;
    return source->At;
}
// The source belongs to DecodeTiffRows and outlives the TIFF, so there is nothing to close.
int TiffClose(thandle_t) { return 0; }
toff_t TiffSize(thandle_t Handle) { return static_cast<TTiffSource*>(Handle)->Bytes->size(); }
// 0 says that no mapping is available; libtiff then reads through TiffRead.
int TiffMap(thandle_t, void**, toff_t*) { return 0; }
void TiffUnmap(thandle_t, void*, toff_t) { }

// libtiff reports through handlers of the whole process: they stay silent, the readers give
// their own messages.
void SilenceLibtiff()
{
    // The handlers are global, so they are set once even when several threads decode at the same
    // time.
    static std::once_flag once;
    std::call_once(once, []() {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
    });
}

// Decodes the first page through libtiff's RGBA interface and hands each row to Row in the
// order the file stores them, as grey or RGB samples (Shape says which, the size, the
// resolution and the orientation, which the image matrix applies as for the strips that go in
// as they are). A file whose strips or tiles are at most 1024 rows high is read in bands of one
// strip or tile row, so that only a band is held decoded; any other is read whole.
bool DecodeTiffRows(const std::string& Bytes, TDecodedImage& Shape, std::string& Failure,
    const std::function<bool(const unsigned char*)>& Row)
{
    SilenceLibtiff();
    TTiffSource source { &Bytes, 0 };
    // In the mode, r opens for reading and m turns memory mapping off. The name is only a label
    // for libtiff's messages.
    TIFF* tif = TIFFClientOpen("bild", "rm", &source, TiffRead, TiffWrite, TiffSeek, TiffClose,
        TiffSize, TiffMap, TiffUnmap);
    // Set in advance so that each early return below carries a reason; it is cleared only after
    // the last row.
    Failure = "Die TIFF-Daten lassen sich nicht lesen.";
    if (!tif)
        return false;
    // Closes the file on each way out from here. It is declared after source and therefore
    // destroyed before it, while the callbacks can still use the source.
    struct TClose
    {
        TIFF* File;
        ~TClose() { TIFFClose(File); }
    } close { tif };
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t photometric = 0;
    uint16_t samplesPerPixel = 1;
    uint16_t extra = 0;
    uint16_t* extraTypes = nullptr;
    uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samplesPerPixel);
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extra, &extraTypes);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
    float xres = 0.0f;
    float yres = 0.0f;
    uint16_t unit = RESUNIT_INCH;
    const bool resolution = TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xres)
        && TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yres);
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    // At most 1048576 pixels a side, which keeps the casts to int and the products below in range.
    if (width == 0 || height == 0 || width > (1u << 20) || height > (1u << 20))
        return false;
    // Starts as the whole height and shrinks only when strips or tile rows are low enough. Bands
    // have to match them, or a strip would be decoded again for each band that touches it.
    uint32_t band = height;
    uint32_t tileLength = 0;
    uint32_t rowsPerStrip = 0;
    if (TIFFIsTiled(tif) && TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileLength) && tileLength > 0
        && tileLength <= 1024)
        band = tileLength;
    else if (!TIFFIsTiled(tif) && TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip)
        && rowsPerStrip > 0 && rowsPerStrip <= 1024)
        band = rowsPerStrip;
    band = std::min(band, height);
    // At most 2^28 pixels are held, 1 GiB at four bytes each. 20000 pixels by strips of 16 rows
    // need 320000; the same width read whole fails from 13422 rows on.
    if (static_cast<std::size_t>(width) * band > (std::size_t { 1 } << 28))
        return false;
    // Grey stays grey; libtiff's RGBA samples are premultiplied by their alpha, so white shows
    // through as 255 - alpha.
    const bool grey =
        (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE)
        && samplesPerPixel - extra == 1;
    Shape.Width = static_cast<int>(width);
    Shape.Height = static_cast<int>(height);
    Shape.Channels = grey ? 1 : 3;
    // Values outside 1 to 8 are treated as upright.
    Shape.Orientation = orientation >= 1 && orientation <= 8 ? orientation : 1;
    if (resolution && xres > 0.0f && yres > 0.0f && unit != RESUNIT_NONE) {
        // Dots per centimetre to dots per inch: 118.11 gives 300.
        const double factor = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
        Shape.XPoints = PointsFromDpi(xres * factor);
        Shape.YPoints = PointsFromDpi(yres * factor);
    }
    std::vector<uint32_t> raster;
    std::vector<unsigned char> row;
    try {
        raster.resize(static_cast<std::size_t>(width) * band);
        row.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(Shape.Channels));
    } catch (...) {
        Failure = ImageOutOfMemory;
        return false;
    }
    char message[1024] = {};
    TIFFRGBAImage image;
    // The 0 lets libtiff go on past errors in the data instead of stopping at the first one.
    if (!TIFFRGBAImageOK(tif, message) || !TIFFRGBAImageBegin(&image, tif, 0, message))
        return false;
    // The rows as stored: libtiff turns nothing when asked for the file's own orientation.
    image.req_orientation = static_cast<uint16_t>(Shape.Orientation);
    bool ok = true;
    for (uint32_t top = 0; ok && top < height; top += band) {
        // The last band may be lower: 1000 rows in bands of 300 end with one of 100.
        const uint32_t rows = std::min(band, height - top);
        // Tells libtiff at which row of the image this band starts.
        image.row_offset = static_cast<int>(top);
        image.col_offset = 0;
        ok = TIFFRGBAImageGet(&image, raster.data(), width, rows) == 1;
        for (uint32_t y = 0; ok && y < rows; ++y) {
            const uint32_t* pixels = raster.data() + static_cast<std::size_t>(y) * width;
            std::size_t to = 0;
            for (uint32_t x = 0; x < width; ++x) {
                const uint32_t p = pixels[x];
                const unsigned white = 255 - TIFFGetA(p);
                // A premultiplied 64 at alpha 128 gives 64 + 127 = 191. The cap keeps a sample
                // larger than its alpha from wrapping round. For grey, red stands for all three,
                // as they are equal.
                row[to++] = static_cast<unsigned char>(std::min(255u, TIFFGetR(p) + white));
                if (!grey) {
                    row[to++] = static_cast<unsigned char>(std::min(255u, TIFFGetG(p) + white));
                    row[to++] = static_cast<unsigned char>(std::min(255u, TIFFGetB(p) + white));
                }
            }
            ok = Row(row.data());
        }
    }
    // The loop ends through ok and not by a return, so that this release is reached after a failed
    // band or a refused row too.
    TIFFRGBAImageEnd(&image);
    if (ok)
        Failure.clear();
    return ok;
}

} // namespace

bool DecodeTiff(const std::string& Bytes, TDecodedImage& Image, std::string& Failure)
{
    std::string samples;
    bool tooLarge = false;
    // Image serves as the shape here, so its size and channels are already set when the first row
    // comes.
    const bool ok = DecodeTiffRows(Bytes, Image, Failure, [&](const unsigned char* Row) {
        const std::size_t rowBytes =
            static_cast<std::size_t>(Image.Width) * static_cast<std::size_t>(Image.Channels);
        // Samples are empty only at the first row, so the size is judged once, before anything is
        // stored.
        if (samples.empty() && !FitsWhole(rowBytes, static_cast<std::size_t>(Image.Height))) {
            tooLarge = true;
            return false;
        }
        try {
            samples.append(reinterpret_cast<const char*>(Row),
                static_cast<std::size_t>(Image.Width) * static_cast<std::size_t>(Image.Channels));
        } catch (...) {
            return false;
        }
        return true;
    });
    // Replaces the general reason that the refused row left behind.
    if (tooLarge)
        Failure = std::string("Die TIFF-Daten lassen sich nicht lesen: ") + TooLargeToHold;
    // Moved even after a failure, when it may hold only the first rows; the result tells whether
    // the image is complete.
    Image.Samples = std::move(samples);
    return ok;
}

bool DecodeTiffDeflated(const std::string& Bytes, TImageDescription& Image, std::string& Failure)
{
    TDecodedImage shape;
    TRowDeflater deflater;
    bool started = false;
    const bool ok = DecodeTiffRows(Bytes, shape, Failure, [&](const unsigned char* Row) {
        // The row length is known only once DecodeTiffRows has filled in the shape, so the
        // deflater starts with the first row.
        if (!started) {
            started = true;
            if (!deflater.Start(static_cast<std::size_t>(shape.Width)
                    * static_cast<std::size_t>(shape.Channels)))
                return false;
        }
        return deflater.Add(Row);
    });
    if (!ok || !started || !deflater.Finish()) {
        // A complete decoding clears Failure, so when only Finish fails the reason has to be set
        // again.
        if (Failure.empty())
            Failure = "Die TIFF-Daten lassen sich nicht lesen.";
        return false;
    }
    Image = DeflatedDescription(shape, deflater.Take());
    return true;
}
