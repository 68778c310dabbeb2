/*
 * Turns JPEG, PNG and TIFF bytes held in memory into plain 8-bit samples or into a deflated image
 * description, and rewrites a JPEG as a baseline one without decoding its pixels. The work on
 * libjpeg and libpng sits in inner functions that keep to plain C data, because a failure there
 * leaves them by longjmp; the outer functions own the strings and word the failure. PNG and TIFF
 * rows go one at a time to a receiver that either collects them or passes them to the row
 * deflater, so a large picture need not be held whole. Both deflating paths and DeflatedImage end
 * in DeflatedDescription, whose filter parameters must match the rows the deflater wrote. A result
 * is to be used only when the function returned true.
 */
#include "job/pieces/images/ImageDecoders.h"

#include "lib/PSNumbers.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <mutex>
#include <new>
#include <vector>

namespace {

// What a decoder may hold of one image at once where it must hold it whole (an interlaced PNG,
// an image to be reduced), as the bands of a TIFF file are bounded: a file of a megabyte can ask
// for gigabytes of samples, and is refused rather than let it exhaust the memory.
constexpr std::size_t WholeImageBytes = std::size_t { 1 } << 30;

// Divides instead of multiplying, so that two huge numbers from a file header cannot overflow into
// a small product. Example: rows of 60000 bytes, 20000 of them: 2^30 / 20000 is 53687, less than
// 60000, so the image is refused. No rows fit in any case, which also keeps the division from
// dividing by zero.
bool FitsWhole(std::size_t RowBytes, std::size_t Rows)
{
    return Rows == 0 || RowBytes <= WholeImageBytes / Rows;
}

constexpr const char* TooLargeToHold = "Das Bild ist zu groß, um es ganz im Speicher zu halten.";

// --- libjpeg --------------------------------------------------------------------------------

// libjpeg's failures come back here instead of ending the program: the message is kept and
// the decoder's frame is left by longjmp (only libjpeg's own C frames lie in between).
struct TJpegError
{
    // Has to stay the first member: libjpeg only knows the address of Manager, and JpegErrorExit
    // casts that address back to the whole TJpegError.
    jpeg_error_mgr Manager;
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
};

// libjpeg does not expect error_exit to return, so this must leave by the jump. The text is
// formatted first, while the error's code and parameters are still at hand in Info.
void JpegErrorExit(j_common_ptr Info)
{
    auto* error = reinterpret_cast<TJpegError*>(Info->err);
    (*Info->err->format_message)(Info, error->Message);
    std::longjmp(error->Jump, 1);
}

// Takes libjpeg's warnings and trace messages and drops them. A warning about damaged data
// therefore does not stop the work; only error_exit does.
void JpegQuiet(j_common_ptr, int) { }

// The transcode itself, with nothing of C++ that a longjmp could skip.
bool Transcode(const std::string& Bytes, unsigned char** Out, unsigned long* OutSize, char* Message)
{
    jpeg_decompress_struct in;
    jpeg_compress_struct out;
    // One error manager for both objects, as jpegtran may: either one's failure ends here.
    TJpegError error;
    // Zeroed before the error manager is entered: err must already be set when the create calls
    // run, since they report through it.
    std::memset(&in, 0, sizeof in);
    std::memset(&out, 0, sizeof out);
    in.err = jpeg_std_error(&error.Manager);
    out.err = &error.Manager;
    error.Manager.error_exit = JpegErrorExit;
    error.Manager.emit_message = JpegQuiet;
    error.Message[0] = 0;
    jpeg_create_decompress(&in);
    jpeg_create_compress(&out);
    // setjmp gives 0 when it is first passed and 1 when JpegErrorExit jumps back, so this block is
    // the single way out for the libjpeg failures that follow. It copies the text before the frame
    // with the TJpegError goes away; Message therefore needs room for JMSG_LENGTH_MAX characters.
    if (setjmp(error.Jump) != 0) {
        std::strcpy(Message, error.Message);
        jpeg_destroy_compress(&out);
        jpeg_destroy_decompress(&in);
        return false;
    }
    // The source manager reads straight from Bytes without copying, so the string must stay
    // unchanged until decompression has ended.
    jpeg_mem_src(&in, reinterpret_cast<const unsigned char*>(Bytes.data()),
        static_cast<unsigned long>(Bytes.size()));
    jpeg_read_header(&in, TRUE);
    // Only the entropy coding is undone here. The quantised DCT coefficients are written again as
    // they are, so the picture loses nothing, unlike a decode followed by a new compression.
    jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&in);
    // Brings over size, colour space, sampling factors and quantisation tables, without which the
    // coefficients would mean something else. Other markers of the source, such as Exif data, are
    // not carried along, as nothing here saves or writes them.
    jpeg_copy_critical_parameters(&in, &out);
    // Sequential Huffman coding with tables made for this image: baseline for every 8-bit file.
    out.optimize_coding = TRUE;
    jpeg_mem_dest(&out, Out, OutSize);
    jpeg_write_coefficients(&out, coefficients);
    // The coefficients belong to the decompressor's memory and are read until the compressor has
    // finished, so the compressor must be finished before the decompressor is.
    jpeg_finish_compress(&out);
    jpeg_finish_decompress(&in);
    jpeg_destroy_compress(&out);
    jpeg_destroy_decompress(&in);
    return true;
}

// The decode, with nothing of C++ that a longjmp could skip; Allocate gives the samples' room.
bool JpegDecode(const std::string& Bytes, int MinLongSide,
    unsigned char* (*Allocate)(void*, std::size_t), void* Owner, int* Width, int* Height,
    int* Channels, bool* Inverted, char* Message)
{
    jpeg_decompress_struct in;
    TJpegError error;
    std::memset(&in, 0, sizeof in);
    in.err = jpeg_std_error(&error.Manager);
    error.Manager.error_exit = JpegErrorExit;
    error.Manager.emit_message = JpegQuiet;
    error.Message[0] = 0;
    jpeg_create_decompress(&in);
    if (setjmp(error.Jump) != 0) {
        std::strcpy(Message, error.Message);
        jpeg_destroy_decompress(&in);
        return false;
    }
    jpeg_mem_src(&in, reinterpret_cast<const unsigned char*>(Bytes.data()),
        static_cast<unsigned long>(Bytes.size()));
    jpeg_read_header(&in, TRUE);
    // Picks the strongest of libjpeg's reductions 1/8, 1/4, 1/2 and 1/1 that leaves the longer
    // side at MinLongSide or more. Example: 4000 pixels with a minimum of 1200 give 500 at 1/8 and
    // 1000 at 1/4, both too few, and 2000 at 1/2, which is taken. An image smaller than the
    // minimum ends at full size; a minimum of 0 ends at 1/8. The division rounds up, as libjpeg
    // does for its output size.
    const unsigned longSide = std::max(in.image_width, in.image_height);
    unsigned denominator = 8;
    while (denominator > 1
        && (longSide + denominator - 1) / denominator < static_cast<unsigned>(MinLongSide))
        denominator /= 2;
    in.scale_num = 1;
    in.scale_denom = denominator;
    // One component stays grey and four become CMYK, which also covers files stored as YCCK;
    // anything else is asked for as RGB. libjpeg reports an error if it has no such conversion.
    in.out_color_space = in.num_components == 1 ? JCS_GRAYSCALE
        : in.num_components == 4                ? JCS_CMYK
                                                : JCS_RGB;
    *Inverted = in.num_components == 4 && in.saw_Adobe_marker;
    // The output size and component count are computed here from the scale and colour space, so
    // those have to be set before, and the size may be read only afterwards.
    jpeg_start_decompress(&in);
    *Width = static_cast<int>(in.output_width);
    *Height = static_cast<int>(in.output_height);
    *Channels = in.output_components;
    const std::size_t rowBytes =
        static_cast<std::size_t>(in.output_width) * static_cast<std::size_t>(in.output_components);
    // The samples' room comes from the caller's object, not from one in this frame, so a later
    // jump skips no destructor and the caller still owns the memory.
    unsigned char* samples = Allocate(Owner, rowBytes * in.output_height);
    if (!samples) {
        std::strcpy(Message, "Zu wenig Speicher für das Bild.");
        jpeg_destroy_decompress(&in);
        return false;
    }
    // jpeg_read_scanlines advances output_scanline itself, which both ends the loop and gives the
    // next row its place in samples.
    while (in.output_scanline < in.output_height) {
        JSAMPROW row = samples + rowBytes * in.output_scanline;
        jpeg_read_scanlines(&in, &row, 1);
    }
    jpeg_finish_decompress(&in);
    jpeg_destroy_decompress(&in);
    return true;
}

// --- libpng ---------------------------------------------------------------------------------

std::uint8_t OnWhite(unsigned Value, unsigned Alpha)
{
    // Weighs the sample and white by alpha; the 127 rounds to the nearest value. Example: value
    // 100 at alpha 128 gives (12800 + 32385 + 127) / 255 = 177. Alpha 0 gives 255 and alpha 255
    // gives the value itself.
    return static_cast<std::uint8_t>((Value * Alpha + 255 * (255 - Alpha) + 127) / 255);
}

struct TPngSource
{
    const std::string* Bytes;
    std::size_t At = 0;
};

// Stands in for libpng's file reading. libpng expects exactly Length bytes, so too few are an
// error, not a short read; png_error does not return, and the copy below is reached only when the
// bytes are there.
void PngRead(png_structp Png, png_bytep Data, png_size_t Length)
{
    auto* source = static_cast<TPngSource*>(png_get_io_ptr(Png));
    if (source->At + Length > source->Bytes->size())
        png_error(Png, "Die PNG-Daten enden zu früh.");
    std::memcpy(Data, source->Bytes->data() + source->At, Length);
    source->At += Length;
}

struct TPngFailure
{
    std::jmp_buf Jump;
    char Message[256];
};

// Like JpegErrorExit it must not return. The text is cut to the 256 characters of Message, the
// size PngDecode's callers provide as well.
void PngErrorExit(png_structp Png, png_const_charp Text)
{
    auto* failure = static_cast<TPngFailure*>(png_get_error_ptr(Png));
    std::snprintf(failure->Message, sizeof failure->Message, "%s", Text);
    std::longjmp(failure->Jump, 1);
}

void PngQuiet(png_structp, png_const_charp) { }

// Where the decoded rows go: each row once, top first, with Channels samples a pixel (alpha
// last, when there is one). Row returns false when it has no room; it throws nothing.
struct TRowTarget
{
    virtual ~TRowTarget() = default;
    // Comes once, before the first Row, with the size after libpng's conversions; Channels counts
    // the alpha. It is noexcept, as Row is, because an exception must not pass through the
    // decoder, whose clean-up hangs on the jump.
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
    TPngFailure failure;
    failure.Message[0] = 0;
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, PngErrorExit, PngQuiet);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    // Both pointers change after setjmp. Without volatile their values would be indeterminate once
    // longjmp has come back, and the clean-up could free the wrong thing. They start as null,
    // which free accepts, so a failure at any stage can use the same block.
    unsigned char* volatile buffer = nullptr;
    png_bytep* volatile rows = nullptr;
    if (setjmp(failure.Jump) != 0) {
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
    // Gives 1 for a plain file and 7 for an interlaced one. It must be asked for before
    // png_read_update_info, which settles the channels and row size read below.
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    png_uint_32 xppm = 0;
    png_uint_32 yppm = 0;
    int unit = 0;
    // Pixels per metre become dots per inch: 11811 * 0.0254 is about 300. With no such chunk, or
    // one that gives only a ratio, the caller's values stay; both callers start with 0, which
    // PointsFromDpi turns into one point a pixel.
    if (png_get_pHYs(png, info, &xppm, &yppm, &unit) && unit == PNG_RESOLUTION_METER) {
        *Xdpi = xppm * 0.0254;
        *Ydpi = yppm * 0.0254;
    }
    // png_error is called here on purpose as the way to the clean-up above: PngErrorExit keeps the
    // text and jumps, so memory is released in one place for libpng's failures and for these.
    if (!Target->Start(
            static_cast<int>(width), static_cast<int>(height), png_get_channels(png, info)))
        png_error(png, "Zu wenig Speicher für das Bild.");
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    // An interlaced picture has its pixels spread over several passes, so no row is complete
    // before the last one and all rows must be held. A plain one needs a single buffer that each
    // row overwrites.
    const png_uint_32 held = passes > 1 ? height : 1;
    if (!FitsWhole(rowBytes, held) || (Target->KeepsWhole() && !FitsWhole(rowBytes, height)))
        png_error(png, TooLargeToHold);
    buffer = static_cast<unsigned char*>(std::malloc(rowBytes * held));
    if (!buffer)
        png_error(png, "Zu wenig Speicher für das Bild.");
    if (passes > 1) {
        rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
        if (!rows)
            png_error(png, "Zu wenig Speicher für das Bild.");
        // png_read_image wants one pointer a row; they all point into the one block, so only the
        // block and the table need freeing.
        for (png_uint_32 y = 0; y < height; ++y)
            rows[y] = buffer + y * rowBytes;
        png_read_image(png, rows);
        for (png_uint_32 y = 0; y < height; ++y) {
            if (!Target->Row(rows[y]))
                png_error(png, "Zu wenig Speicher für das Bild.");
        }
    } else {
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(png, buffer, nullptr);
            if (!Target->Row(buffer))
                png_error(png, "Zu wenig Speicher für das Bild.");
        }
    }
    // Reads on to the end chunk. Data that break off after the last row still fail here although
    // Target has received the whole picture, so rows count only once PngDecode returns true.
    png_read_end(png, nullptr);
    std::free(rows);
    std::free(buffer);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// Rows of 8-bit samples into deflated data behind the PNG "Up" predictor, one row at a time:
// photos deflate far better as differences from the row above.
class TRowDeflater
{
public:
    TRowDeflater() = default;
    ~TRowDeflater()
    {
        if (FStarted)
            deflateEnd(&FStream);
    }
    // A z_stream must not be copied as plain bytes: zlib's inner state belongs to the one stream,
    // and two destructors would end it twice.
    TRowDeflater(const TRowDeflater&) = delete;
    TRowDeflater& operator=(const TRowDeflater&) = delete;

    bool Start(std::size_t RowBytes)
    {
        std::memset(&FStream, 0, sizeof FStream);
        if (deflateInit(&FStream, 6) != Z_OK)
            return false;
        // Set before the vectors are sized, so that the destructor still frees zlib's state if one
        // of them throws.
        FStarted = true;
        // The row above the first one counts as zeros, as the PNG predictors define it, so the
        // first row goes out unchanged.
        FAbove.assign(RowBytes, 0);
        FFiltered.assign(RowBytes + 1, 0);
        return true;
    }
    bool Add(const unsigned char* Row)
    {
        // The leading byte names the predictor of the row, 2 for "Up"; the reader looks for one in
        // front of each row. Differences wrap modulo 256: 200 below 205 is stored as 251, and the
        // reader adds 205 and gets 200 back. FAbove takes the new sample only after the old one
        // has been used.
        FFiltered[0] = 2;
        for (std::size_t i = 0; i < FAbove.size(); ++i) {
            FFiltered[i + 1] = static_cast<unsigned char>(Row[i] - FAbove[i]);
            FAbove[i] = Row[i];
        }
        return Put(FFiltered.data(), FFiltered.size(), Z_NO_FLUSH);
    }
    bool Finish() { return Put(nullptr, 0, Z_FINISH); }
    // Empties the deflater's output, so it is for one call, after Finish; before that the end of
    // the stream would be missing.
    std::string Take() { return std::move(FOut); }

private:
    bool Put(const unsigned char* Data, std::size_t Size, int Flush)
    {
        FStream.next_in = const_cast<Bytef*>(Data);
        FStream.avail_in = static_cast<uInt>(Size);
        // Runs deflate until it has nothing more to give. Room left in the block means that the
        // input is used up; when finishing, only Z_STREAM_END says so. If the block was filled
        // exactly, the next turn may report Z_BUF_ERROR with nothing written, which is harmless,
        // so only Z_STREAM_ERROR counts as a failure.
        for (;;) {
            unsigned char block[65536];
            FStream.next_out = block;
            FStream.avail_out = sizeof block;
            const int result = deflate(&FStream, Flush);
            if (result == Z_STREAM_ERROR)
                return false;
            try {
                // Caught here because Add is reached from TCompositingTarget::Row, which is
                // noexcept: an exception passing through would end the program.
                FOut.append(reinterpret_cast<const char*>(block), sizeof block - FStream.avail_out);
            } catch (...) {
                return false;
            }
            if (Flush == Z_FINISH ? result == Z_STREAM_END : FStream.avail_out != 0)
                return true;
        }
    }

    z_stream FStream {};
    bool FStarted = false;
    std::vector<unsigned char> FAbove;
    std::vector<unsigned char> FFiltered;
    std::string FOut;
};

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
            // Two channels are grey with alpha and four are RGB with alpha, so one is taken off;
            // one and three have no alpha. What goes out has FColours samples a pixel.
            FColours = Channels == 2 || Channels == 4 ? Channels - 1 : Channels;
            const std::size_t rowBytes =
                static_cast<std::size_t>(Width) * static_cast<std::size_t>(FColours);
            // Has the size of an outgoing row even when there is no alpha to composite, as Row
            // takes the number of bytes to append from it.
            FRow.resize(rowBytes);
            if (FDeflate)
                return FDeflater.Start(rowBytes);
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
                const unsigned alpha = pixel[FColours];
                for (int c = 0; c < FColours; ++c)
                    FRow[to++] = OnWhite(pixel[c], alpha);
            }
            row = FRow.data();
        }
        if (FDeflate)
            return FDeflater.Add(row);
        try {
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
    std::vector<unsigned char> FRow;
    std::string FSamples;
    TRowDeflater FDeflater;
};

// The Allocate callback for JpegDecode. An exception becomes null, which JpegDecode reports as
// lack of memory, so nothing is thrown through its frame. The pointer holds only as long as the
// string is not resized.
unsigned char* AllocateInString(void* Owner, std::size_t Size)
{
    auto* samples = static_cast<std::string*>(Owner);
    try {
        samples->resize(Size);
    } catch (...) {
        return nullptr;
    }
    return reinterpret_cast<unsigned char*>(samples->data());
}

// --- libtiff --------------------------------------------------------------------------------

struct TTiffSource
{
    const std::string* Bytes;
    toff_t At = 0;
};

tmsize_t TiffRead(thandle_t Handle, void* Data, tmsize_t Size)
{
    auto* source = static_cast<TTiffSource*>(Handle);
    const toff_t left = source->At < source->Bytes->size() ? source->Bytes->size() - source->At : 0;
    const auto count = static_cast<tmsize_t>(std::min<toff_t>(left, static_cast<toff_t>(Size)));
    std::memcpy(Data, source->Bytes->data() + source->At, static_cast<std::size_t>(count));
    source->At += static_cast<toff_t>(count);
    return count;
}
tmsize_t TiffWrite(thandle_t, void*, tmsize_t) { return 0; }
// Only moves the place and checks nothing; it may lie past the end, where TiffRead finds nothing
// left. toff_t is unsigned, so a negative offset arrives wrapped and the addition wraps it back.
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
// Closing releases nothing, since the source lives in DecodeTiffRows and the bytes belong to its
// caller.
int TiffClose(thandle_t) { return 0; }
toff_t TiffSize(thandle_t Handle) { return static_cast<TTiffSource*>(Handle)->Bytes->size(); }
// Answering 0 means that no mapping is available, so libtiff fetches its data through TiffRead and
// TiffSeek.
int TiffMap(thandle_t, void**, toff_t*) { return 0; }
void TiffUnmap(thandle_t, void*, toff_t) { }

// libtiff reports through handlers of the whole process: they stay silent, the readers give
// their own messages.
void SilenceLibtiff()
{
    static std::once_flag once;
    std::call_once(once, []() {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
    });
}

// There are 72 points to the inch: 300 dpi give 0.24 points a pixel.
double PointsFromDpi(double Dpi) { return Dpi > 0.0 ? 72.0 / Dpi : 1.0; }

} // namespace

bool TranscodeJpegToBaseline(const std::string& Bytes, std::string& Baseline, std::string& Failure)
{
    // Null and 0 tell jpeg_mem_dest to allocate a buffer itself and let it grow; it comes from
    // malloc, hence the free instead of a delete.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    char message[JMSG_LENGTH_MAX] = {};
    const bool ok = Transcode(Bytes, &out, &size, message);
    if (ok)
        Baseline.assign(reinterpret_cast<const char*>(out), size);
    else
        Failure = std::string("Die JPEG-Daten lassen sich nicht lesen: ") + message;
    std::free(out);
    return ok;
}

bool DecodeJpeg(
    const std::string& Bytes, int MinLongSide, TDecodedImage& Image, std::string& Failure)
{
    std::string samples;
    int width = 0;
    int height = 0;
    int channels = 0;
    bool inverted = false;
    char message[JMSG_LENGTH_MAX] = {};
    if (!JpegDecode(Bytes, MinLongSide, AllocateInString, &samples, &width, &height, &channels,
            &inverted, message)) {
        Failure = std::string("Die JPEG-Daten lassen sich nicht lesen: ") + message;
        return false;
    }
    // Undoes Adobe's inversion, so that 255 means full ink for CMYK from any source.
    if (inverted) {
        for (char& c : samples)
            c = static_cast<char>(255 - static_cast<unsigned char>(c));
    }
    // Image is touched only on success. The resolution and orientation are not set here and keep
    // what the caller put in.
    Image.Width = width;
    Image.Height = height;
    Image.Channels = channels;
    Image.Samples = std::move(samples);
    return true;
}

void ReduceImage(TDecodedImage& Image, int MaxLongSide)
{
    const int longSide = std::max(Image.Width, Image.Height);
    if (MaxLongSide <= 0 || longSide <= MaxLongSide)
        return;
    // One factor for both sides keeps the proportions. Example: 4000 by 3000 with a limit of 1000
    // gives 1000 by 750. A very thin image keeps at least one pixel: 5000 by 2 would come to 0
    // rows and gets 1.
    const double factor = static_cast<double>(MaxLongSide) / longSide;
    const int width = std::max(1, static_cast<int>(Image.Width * factor + 0.5));
    const int height = std::max(1, static_cast<int>(Image.Height * factor + 0.5));
    const auto channels = static_cast<std::size_t>(Image.Channels);
    // Each new pixel the average of the old ones whose centres fall into it.
    std::vector<std::uint32_t> sums(static_cast<std::size_t>(width) * channels);
    std::vector<std::uint32_t> counts(static_cast<std::size_t>(width));
    std::vector<int> column(static_cast<std::size_t>(Image.Width));
    // The new column of each old one, worked out once for all rows. Five columns reduced to two
    // give 0, 0, 0, 1, 1. The product is taken in long long because 60000 * 40000 no longer fits
    // an int.
    for (int x = 0; x < Image.Width; ++x)
        column[static_cast<std::size_t>(x)] =
            std::min(width - 1, static_cast<int>(static_cast<long long>(x) * width / Image.Width));
    std::string reduced(
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * channels, '\0');
    const auto* from = reinterpret_cast<const unsigned char*>(Image.Samples.data());
    int y = 0;
    for (int row = 0; row < height; ++row) {
        std::fill(sums.begin(), sums.end(), 0);
        std::fill(counts.begin(), counts.end(), 0);
        // y runs on through all the new rows, so each old row is used once. Five rows reduced to
        // two split at 5 / 2 = 2: rows 0 and 1, then 2 to 4. The last new row takes everything
        // that is left.
        const int end = row + 1 == height
            ? Image.Height
            : static_cast<int>(static_cast<long long>(row + 1) * Image.Height / height);
        for (; y < end; ++y) {
            const unsigned char* line = from
                + static_cast<std::size_t>(y) * static_cast<std::size_t>(Image.Width) * channels;
            for (int x = 0; x < Image.Width; ++x) {
                const auto to = static_cast<std::size_t>(column[static_cast<std::size_t>(x)]);
                ++counts[to];
                for (std::size_t c = 0; c < channels; ++c)
                    sums[to * channels + c] += line[static_cast<std::size_t>(x) * channels + c];
            }
        }
        char* out = reduced.data()
            + static_cast<std::size_t>(row) * static_cast<std::size_t>(width) * channels;
        for (std::size_t x = 0; x < static_cast<std::size_t>(width); ++x) {
            // Keeps the division from dividing by zero if a column received no pixel. Half of n is
            // added for rounding: a sum of 7 over 2 pixels gives 4, not 3.
            const std::uint32_t n = std::max<std::uint32_t>(counts[x], 1);
            for (std::size_t c = 0; c < channels; ++c)
                out[x * channels + c] = static_cast<char>((sums[x * channels + c] + n / 2) / n);
        }
    }
    // Uses the old size, so it must come before Width and Height are replaced. A quarter of the
    // pixels across makes each four times as wide, and the printed size stays.
    Image.XPoints *= static_cast<double>(Image.Width) / width;
    Image.YPoints *= static_cast<double>(Image.Height) / height;
    Image.Width = width;
    Image.Height = height;
    Image.Samples = std::move(reduced);
}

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
    // The deflated data are complete only after Finish, which therefore runs once PngDecode has
    // delivered all the rows.
    if (!PngDecode(Bytes, &target, &xdpi, &ydpi, message) || !target.FDeflater.Finish()) {
        Failure = std::string("Die PNG-Daten lassen sich nicht lesen: ") + message;
        return false;
    }
    // Carries only the size, channels and resolution; its Samples stay empty because the data are
    // already deflated.
    TDecodedImage shape;
    shape.Width = target.FWidth;
    shape.Height = target.FHeight;
    shape.Channels = target.FColours;
    shape.XPoints = PointsFromDpi(xdpi);
    shape.YPoints = PointsFromDpi(ydpi);
    Image = DeflatedDescription(shape, target.FDeflater.Take());
    return true;
}

namespace {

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
    TIFF* tif = TIFFClientOpen("bild", "rm", &source, TiffRead, TiffWrite, TiffSeek, TiffClose,
        TiffSize, TiffMap, TiffUnmap);
    // Set in advance, so that each early return below already has its message; it is cleared at
    // the end when all went well.
    Failure = "Die TIFF-Daten lassen sich nicht lesen.";
    if (!tif)
        return false;
    // Closes the file on each way out. It is declared after source and so destroyed before it, as
    // libtiff may still call the source's functions while closing.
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
    // A side of at most 2^20 also keeps the casts to int and the products below well within range.
    if (width == 0 || height == 0 || width > (1u << 20) || height > (1u << 20))
        return false;
    // The whole height unless a strip or tile row is low enough. A file that does not state its
    // rows per strip gets libtiff's default of 2^32 - 1, which is over 1024 and so leaves the
    // whole height.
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
    // 2^28 pixels at four bytes each make a raster of 1 GiB. Example: 20000 by 15000 in a single
    // strip is 300 million pixels and refused, while the same image in strips of 64 rows needs
    // only 1.28 million at a time.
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
    // Values outside 1 to 8 are no orientation the format knows and count as 1, the upright one.
    Shape.Orientation = orientation >= 1 && orientation <= 8 ? orientation : 1;
    if (resolution && xres > 0.0f && yres > 0.0f && unit != RESUNIT_NONE) {
        // Dots per centimetre become dots per inch: 118.11 * 2.54 is about 300. Without a usable
        // resolution Shape keeps the points it came with.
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
        Failure = "Zu wenig Speicher für das Bild.";
        return false;
    }
    char message[1024] = {};
    TIFFRGBAImage image;
    // The 0 asks libtiff not to stop at read errors, so a damaged strip need not make the image
    // fail.
    if (!TIFFRGBAImageOK(tif, message) || !TIFFRGBAImageBegin(&image, tif, 0, message))
        return false;
    // The rows as stored: libtiff turns nothing when asked for the file's own orientation.
    image.req_orientation = static_cast<uint16_t>(Shape.Orientation);
    bool ok = true;
    // The step is exactly one strip or tile row, so each band begins where libtiff's own blocks
    // begin and no block has to be decoded for two bands. The last band may be lower.
    for (uint32_t top = 0; ok && top < height; top += band) {
        const uint32_t rows = std::min(band, height - top);
        image.row_offset = static_cast<int>(top);
        image.col_offset = 0;
        ok = TIFFRGBAImageGet(&image, raster.data(), width, rows) == 1;
        for (uint32_t y = 0; ok && y < rows; ++y) {
            const uint32_t* pixels = raster.data() + static_cast<std::size_t>(y) * width;
            std::size_t to = 0;
            for (uint32_t x = 0; x < width; ++x) {
                const uint32_t p = pixels[x];
                // Example: red 50, already multiplied by its alpha of 128, gets 127 of white added
                // and becomes 177. The minimum stops a sample larger than its alpha from wrapping
                // round. For grey, red equals green and blue, so red alone is kept.
                const unsigned white = 255 - TIFFGetA(p);
                row[to++] = static_cast<unsigned char>(std::min(255u, TIFFGetR(p) + white));
                if (!grey) {
                    row[to++] = static_cast<unsigned char>(std::min(255u, TIFFGetG(p) + white));
                    row[to++] = static_cast<unsigned char>(std::min(255u, TIFFGetB(p) + white));
                }
            }
            ok = Row(row.data());
        }
    }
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
    // Image serves as Shape: DecodeTiffRows fills in its size and channels before the first row
    // arrives, so the lambda may rely on them.
    const bool ok = DecodeTiffRows(Bytes, Image, Failure, [&](const unsigned char* Row) {
        const std::size_t rowBytes =
            static_cast<std::size_t>(Image.Width) * static_cast<std::size_t>(Image.Channels);
        // Tested at the first row only, while nothing has been collected, so the image is refused
        // before its samples take up memory.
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
    if (tooLarge)
        Failure = std::string("Die TIFF-Daten lassen sich nicht lesen: ") + TooLargeToHold;
    // Also runs after a failure, when Image already has its size and perhaps some rows; the result
    // says whether they count.
    Image.Samples = std::move(samples);
    return ok;
}

bool DecodeTiffDeflated(const std::string& Bytes, TImageDescription& Image, std::string& Failure)
{
    TDecodedImage shape;
    TRowDeflater deflater;
    bool started = false;
    const bool ok = DecodeTiffRows(Bytes, shape, Failure, [&](const unsigned char* Row) {
        // The row size is known only once DecodeTiffRows has read the header, so the deflater
        // starts with the first row.
        if (!started) {
            started = true;
            if (!deflater.Start(static_cast<std::size_t>(shape.Width)
                    * static_cast<std::size_t>(shape.Channels)))
                return false;
        }
        return deflater.Add(Row);
    });
    if (!ok || !started || !deflater.Finish()) {
        // DecodeTiffRows clears Failure when it succeeds, so a failing Finish after it would
        // otherwise leave no message.
        if (Failure.empty())
            Failure = "Die TIFF-Daten lassen sich nicht lesen.";
        return false;
    }
    Image = DeflatedDescription(shape, deflater.Take());
    return true;
}

// Takes only the shape from Decoded and never reads its Samples. Deflated must come from rows of
// Width * Channels bytes, each with its predictor byte in front.
TImageDescription DeflatedDescription(const TDecodedImage& Decoded, std::string Deflated)
{
    TImageDescription image;
    image.Width = Decoded.Width;
    image.Height = Decoded.Height;
    image.BitsPerComponent = 8;
    image.Orientation = Decoded.Orientation;
    image.XPoints = Decoded.XPoints;
    image.YPoints = Decoded.YPoints;
    SetDeviceColour(image, Decoded.Channels == 1 || Decoded.Channels == 4 ? Decoded.Channels : 3);
    TImageStream stream;
    // Predictor 15 tells the filter that each row names its own PNG predictor. Colors and Columns
    // give it the row length: 3 channels and 100 columns make 300 bytes and the one in front. A
    // wrong number would shift all the rows after the first.
    stream.Filters = "<< /Predictor 15 /Colors " + FormatInteger(Decoded.Channels)
        + " /BitsPerComponent 8 /Columns " + FormatInteger(Decoded.Width)
        + " >> /FlateDecode filter";
    stream.Segments.push_back(TPieceSegment::FromText(std::move(Deflated)));
    image.Streams.push_back(std::move(stream));
    return image;
}

// Samples must hold Height rows of Width * Channels bytes, as the loop reads them without asking
// for the string's size.
TImageDescription DeflatedImage(const TDecodedImage& Decoded)
{
    const std::size_t rowBytes =
        static_cast<std::size_t>(Decoded.Width) * static_cast<std::size_t>(Decoded.Channels);
    TRowDeflater deflater;
    bool ok = deflater.Start(rowBytes);
    const auto* samples = reinterpret_cast<const unsigned char*>(Decoded.Samples.data());
    for (std::size_t y = 0; ok && y < static_cast<std::size_t>(Decoded.Height); ++y)
        ok = deflater.Add(samples + y * rowBytes);
    // There is no message to give back here, so any failure of the deflater is thrown as lack of
    // memory.
    if (!ok || !deflater.Finish())
        throw std::bad_alloc();
    return DeflatedDescription(Decoded, deflater.Take());
}
