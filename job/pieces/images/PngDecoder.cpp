/*
 * Decodes PNG data held in memory with libpng into 8-bit grey or RGB rows on white. PngDecode
 * drives the library: it reads the header, sets the conversions, tells a TRowTarget the shape
 * through Start and then passes it the rows from the top. TCompositingTarget is that target; it
 * removes alpha and either collects the rows or feeds them to a TRowDeflater. Errors inside
 * libpng, and refusals by the target, leave through one longjmp back into PngDecode, which frees
 * what it holds and returns false. The two public functions differ in the target's mode and in
 * what they build from it.
 */
#include "job/pieces/images/PngDecoder.h"

#include "job/pieces/images/RowDeflater.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <png.h>

#include <cstdint>
#include <vector>

namespace {

// Composites one sample onto white, with 127 added so that the division rounds to nearest. Alpha
// 255 gives the sample itself, alpha 0 gives 255; value 100 with alpha 128 gives (12800 + 32385 +
// 127) / 255 = 177.
std::uint8_t OnWhite(unsigned Value, unsigned Alpha)
{
    return static_cast<std::uint8_t>((Value * Alpha + 255 * (255 - Alpha) + 127) / 255);
}

// What libpng's read callback works on: the caller's string, not owned, and the position of the
// next byte.
struct TPngSource
{
    const std::string* Bytes;
    std::size_t At = 0;
};

// libpng expects exactly Length bytes and takes no short count, so too few left is an error;
// png_error does not return, and the copy below is not reached.
void PngRead(png_structp Png, png_bytep Data, png_size_t Length)
{
    auto* source = static_cast<TPngSource*>(png_get_io_ptr(Png));
    if (source->At + Length > source->Bytes->size())
        png_error(Png, "Die PNG-Daten enden zu früh.");
    std::memcpy(Data, source->Bytes->data() + source->At, Length);
    source->At += Length;
}

// Shared by the error handler and PngDecode: where to jump back to, and the text that must outlive
// the jump.
struct TPngFailure
{
    std::jmp_buf Jump;
    char Message[256];
};

// libpng requires that its error handler does not return. The text is copied, cut to 255
// characters, before the jump abandons the frames below PngDecode.
void PngErrorExit(png_structp Png, png_const_charp Text)
{
    auto* failure = static_cast<TPngFailure*>(png_get_error_ptr(Png));
    std::snprintf(failure->Message, sizeof failure->Message, "%s", Text);
    std::longjmp(failure->Jump, 1);
}

// Warnings are dropped: they do not stop the decoding.
void PngQuiet(png_structp, png_const_charp) { }

// Where the decoded rows go: each row once, top first, with Channels samples a pixel (alpha
// last, when there is one). Row returns false when it has no room; it throws nothing.
struct TRowTarget
{
    virtual ~TRowTarget() = default;
    // Called once before the first Row, with the shape after all conversions; false ends the
    // decoding.
    virtual bool Start(int Width, int Height, int Channels) noexcept = 0;
    // Whether it keeps every row of Channels bytes a pixel (else each goes on at once).
    virtual bool KeepsWhole() const noexcept = 0;
    virtual bool Row(const unsigned char* Samples) noexcept = 0;
};

// Decodes row by row into Target (a non-interlaced file holds only one row in memory; an
// interlaced one needs the whole image first); nothing of C++ that a longjmp could skip lives in
// here.
bool PngDecode(
    const std::string& Bytes, TRowTarget* Target, double* Xdpi, double* Ydpi, char* Message)
{
    // Plain C data on purpose: it is read again after the longjmp and needs no destructor.
    TPngFailure failure;
    failure.Message[0] = 0;
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, PngErrorExit, PngQuiet);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    // Both pointers change between setjmp and a possible longjmp, and only volatile locals keep a
    // defined value then. They start as null so that the error branch can free them however far
    // the decoding got.
    unsigned char* volatile buffer = nullptr;
    png_bytep* volatile rows = nullptr;
    // Every later failure lands here, those of PngRead and of the target included, so this is the
    // one place that cleans up after an error.
    if (setjmp(failure.Jump) != 0) {
        // Both arrays hold 256 characters, which a caller's Message must provide too.
        std::strcpy(Message, failure.Message);
        std::free(rows);
        std::free(buffer);
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    TPngSource source { &Bytes, 0 };
    png_set_read_fn(png, &source, PngRead);
    png_read_info(png, info);
    png_set_expand(png); // palette to RGB, low depths to 8 bits, tRNS to alpha
    png_set_scale_16(png);
    // Gives 1 for a file without interlacing and 7 for Adam7; it must be asked for before the info
    // is updated.
    const int passes = png_set_interlace_handling(png);
    // From here on the info describes the converted rows, so the channels and row bytes read below
    // are those that libpng will deliver, not those in the file.
    png_read_update_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    png_uint_32 xppm = 0;
    png_uint_32 yppm = 0;
    int unit = 0;
    // Pixels per metre to pixels per inch: 11811 gives about 300. Without a metric pHYs chunk the
    // caller's values stay as they were.
    if (png_get_pHYs(png, info, &xppm, &yppm, &unit) && unit == PNG_RESOLUTION_METER) {
        *Xdpi = xppm * 0.0254;
        *Ydpi = yppm * 0.0254;
    }
    if (!Target->Start(
            static_cast<int>(width), static_cast<int>(height), png_get_channels(png, info)))
        png_error(png, ImageOutOfMemory);
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    // The later passes of an interlaced image fill gaps in rows already begun, so all rows have to
    // be held until the last pass.
    const png_uint_32 held = passes > 1 ? height : 1;
    // Checked before the allocation. A target that keeps the rows needs room for the full height
    // even when only one row is buffered here.
    if (!FitsWhole(rowBytes, held) || (Target->KeepsWhole() && !FitsWhole(rowBytes, height)))
        png_error(png, TooLargeToHold);
    buffer = static_cast<unsigned char*>(std::malloc(rowBytes * held));
    if (!buffer)
        png_error(png, ImageOutOfMemory);
    if (passes > 1) {
        rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
        if (!rows)
            png_error(png, ImageOutOfMemory);
        // png_read_image wants one pointer per row; all of them point into the single buffer.
        for (png_uint_32 y = 0; y < height; ++y)
            rows[y] = buffer + y * rowBytes;
        png_read_image(png, rows);
        for (png_uint_32 y = 0; y < height; ++y) {
            if (!Target->Row(rows[y]))
                png_error(png, ImageOutOfMemory);
        }
    } else {
        for (png_uint_32 y = 0; y < height; ++y) {
            // The same buffer serves for each row, so the target has to use or copy the samples
            // before Row returns.
            png_read_row(png, buffer, nullptr);
            if (!Target->Row(buffer))
                png_error(png, ImageOutOfMemory);
        }
    }
    // Reads on through the chunks after the image data up to IEND; data that ends before it still
    // fails, though all rows have been handed over.
    png_read_end(png, nullptr);
    std::free(rows);
    std::free(buffer);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// Decoded rows with their alpha composited onto white, kept whole (for reducing) or deflated
// row by row.
class TCompositingTarget : public TRowTarget
{
public:
    explicit TCompositingTarget(bool Deflate)
        : FDeflate(Deflate)
    {
    }
    bool KeepsWhole() const noexcept override { return !FDeflate; }
    bool Start(int Width, int Height, int Channels) noexcept override
    {
        try {
            FWidth = Width;
            FHeight = Height;
            FChannels = Channels;
            // Only 2 (grey and alpha) and 4 (RGB and alpha) channels carry alpha, which comes
            // last: 4 becomes 3 colours, 2 becomes 1, while 1 and 3 stay.
            FColours = Channels == 2 || Channels == 4 ? Channels - 1 : Channels;
            const std::size_t rowBytes =
                static_cast<std::size_t>(Width) * static_cast<std::size_t>(FColours);
            FRow.resize(rowBytes);
            if (FDeflate)
                return FDeflater.Start(rowBytes);
            // Room for the whole image at once, so that lack of memory shows before any row is
            // decoded.
            FSamples.reserve(rowBytes * static_cast<std::size_t>(Height));
            return true;
        } catch (...) {
            return false;
        }
    }
    bool Row(const unsigned char* Samples) noexcept override
    {
        const unsigned char* row = Samples;
        if (FColours != FChannels) {
            // Alpha onto white: exact on white paper.
            std::size_t to = 0;
            for (int x = 0; x < FWidth; ++x) {
                const unsigned char* pixel =
                    Samples + static_cast<std::size_t>(x) * static_cast<std::size_t>(FChannels);
                // Alpha follows the colours, so its index equals their number.
                const unsigned alpha = pixel[FColours];
                for (int c = 0; c < FColours; ++c)
                    FRow[to++] = OnWhite(pixel[c], alpha);
            }
            row = FRow.data();
        }
        if (FDeflate)
            return FDeflater.Add(row);
        try {
            // The row may be libpng's own buffer here; FRow's size still is its length, as without
            // alpha both have the same number of channels.
            FSamples.append(reinterpret_cast<const char*>(row), FRow.size());
        } catch (...) {
            return false;
        }
        return true;
    }

    int FWidth = 0;
    int FHeight = 0;
    int FChannels = 0;
    int FColours = 0;
    bool FDeflate;
    // One composited row; its size is the length of an output row in either case.
    std::vector<unsigned char> FRow;
    std::string FSamples;
    TRowDeflater FDeflater;
};

} // namespace

bool DecodePng(const std::string& Bytes, TDecodedImage& Image, std::string& Failure)
{
    TCompositingTarget target(false);
    double xdpi = 0.0;
    double ydpi = 0.0;
    char message[256] = {};
    if (!PngDecode(Bytes, &target, &xdpi, &ydpi, message)) {
        Failure = std::string("Die PNG-Daten lassen sich nicht lesen: ") + message;
        return false;
    }
    Image.Width = target.FWidth;
    Image.Height = target.FHeight;
    Image.Channels = target.FColours;
    Image.Samples = std::move(target.FSamples);
    Image.XPoints = PointsFromDpi(xdpi);
    Image.YPoints = PointsFromDpi(ydpi);
    return true;
}

bool DecodePngDeflated(const std::string& Bytes, TImageDescription& Image, std::string& Failure)
{
    TCompositingTarget target(true);
    double xdpi = 0.0;
    double ydpi = 0.0;
    char message[256] = {};
    // Finish runs only after a complete decoding and must come before Take, as it writes out what
    // zlib still holds.
    if (!PngDecode(Bytes, &target, &xdpi, &ydpi, message) || !target.FDeflater.Finish()) {
        Failure = std::string("Die PNG-Daten lassen sich nicht lesen: ") + message;
        return false;
    }
    // Carries only the shape and resolution; the samples stay empty, because the deflated data is
    // passed beside it.
    TDecodedImage shape;
    shape.Width = target.FWidth;
    shape.Height = target.FHeight;
    shape.Channels = target.FColours;
    shape.XPoints = PointsFromDpi(xdpi);
    shape.YPoints = PointsFromDpi(ydpi);
    Image = DeflatedDescription(shape, target.FDeflater.Take());
    return true;
}
