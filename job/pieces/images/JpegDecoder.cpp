/*
 * Reads JPEG data held in memory with libjpeg, either rewriting it as a baseline JPEG or decoding
 * it to samples, reduced where that is allowed. Each public function wraps a helper that makes the
 * libjpeg calls and owns only plain C data. A libjpeg failure jumps back into that helper, which
 * copies the message out, destroys the libjpeg objects and returns false. The public function then
 * puts the German text before the message, and strings are built only outside the helpers.
 */
#include "job/pieces/images/JpegDecoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <jpeglib.h>

#include <algorithm>

namespace {

// libjpeg's failures come back here instead of ending the program: the message is kept and
// the decoder's frame is left by longjmp (only libjpeg's own C frames lie in between).
struct TJpegError
{
    // Must stay the first member: libjpeg hands back a pointer to the manager, and JpegErrorExit
    // casts it to the whole struct.
    jpeg_error_mgr Manager;
    std::jmp_buf Jump;
    // The callers' message buffers have this same size, so the strcpy after a failure fits.
    char Message[JMSG_LENGTH_MAX];
};

void JpegErrorExit(j_common_ptr Info)
{
    auto* error = reinterpret_cast<TJpegError*>(Info->err);
    (*Info->err->format_message)(Info, error->Message);
    std::longjmp(error->Jump, 1);
}

// Warnings are dropped and not counted, so damage that libjpeg only warns about still gives a
// result and true.
void JpegQuiet(j_common_ptr, int) { }

// The transcode itself, with nothing of C++ that a longjmp could skip.
bool Transcode(const std::string& Bytes, unsigned char** Out, unsigned long* OutSize, char* Message)
{
    jpeg_decompress_struct in;
    jpeg_compress_struct out;
    // One error manager for both objects, as jpegtran may: either one's failure ends here.
    TJpegError error;
    std::memset(&in, 0, sizeof in);
    std::memset(&out, 0, sizeof out);
    in.err = jpeg_std_error(&error.Manager);
    out.err = &error.Manager;
    error.Manager.error_exit = JpegErrorExit;
    error.Manager.emit_message = JpegQuiet;
    error.Message[0] = 0;
    jpeg_create_decompress(&in);
    jpeg_create_compress(&out);
    if (setjmp(error.Jump) != 0) {
        std::strcpy(Message, error.Message);
        jpeg_destroy_compress(&out);
        jpeg_destroy_decompress(&in);
        return false;
    }
    jpeg_mem_src(&in, reinterpret_cast<const unsigned char*>(Bytes.data()),
        static_cast<unsigned long>(Bytes.size()));
    jpeg_read_header(&in, TRUE);
    // The coefficients live in arrays owned by the decompressor. The compressor reads them only in
    // jpeg_finish_compress, so the decompressor must not be finished or destroyed before that.
    jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&in);
    // Also resets the compressor to its defaults, so settings such as optimize_coding have to
    // follow it.
    jpeg_copy_critical_parameters(&in, &out);
    // Sequential Huffman coding with tables made for this image: baseline for every 8-bit file.
    out.optimize_coding = TRUE;
    jpeg_mem_dest(&out, Out, OutSize);
    jpeg_write_coefficients(&out, coefficients);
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
    const unsigned longSide = std::max(in.image_width, in.image_height);
    // Starts at the strongest reduction and halves it until the rounded-up side is long enough.
    // With 4000 pixels and MinLongSide 1200, 8 gives 500, 4 gives 1000 and 2 gives 2000, so 2 is
    // kept. An image already shorter than MinLongSide ends at 1.
    unsigned denominator = 8;
    while (denominator > 1
        && (longSide + denominator - 1) / denominator < static_cast<unsigned>(MinLongSide))
        denominator /= 2;
    in.scale_num = 1;
    in.scale_denom = denominator;
    // Set between reading the header, which fills in defaults, and starting the decoder, which
    // fixes the output size and components. YCCK data comes out as CMYK.
    in.out_color_space = in.num_components == 1 ? JCS_GRAYSCALE
        : in.num_components == 4                ? JCS_CMYK
                                                : JCS_RGB;
    *Inverted = in.num_components == 4 && in.saw_Adobe_marker;
    jpeg_start_decompress(&in);
    *Width = static_cast<int>(in.output_width);
    *Height = static_cast<int>(in.output_height);
    *Channels = in.output_components;
    const std::size_t rowBytes =
        static_cast<std::size_t>(in.output_width) * static_cast<std::size_t>(in.output_components);
    // The samples belong to the caller, outside the frames a longjmp leaves.
    unsigned char* samples = Allocate(Owner, rowBytes * in.output_height);
    if (!samples) {
        std::strcpy(Message, ImageOutOfMemory);
        jpeg_destroy_decompress(&in);
        return false;
    }
    while (in.output_scanline < in.output_height) {
        JSAMPROW row = samples + rowBytes * in.output_scanline;
        jpeg_read_scanlines(&in, &row, 1);
    }
    jpeg_finish_decompress(&in);
    jpeg_destroy_decompress(&in);
    return true;
}

// Turns an exception from resize into null, so that JpegDecode still reaches its cleanup instead
// of being unwound past it.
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

} // namespace

bool TranscodeJpegToBaseline(const std::string& Bytes, std::string& Baseline, std::string& Failure)
{
    unsigned char* out = nullptr;
    unsigned long size = 0;
    char message[JMSG_LENGTH_MAX] = {};
    const bool ok = Transcode(Bytes, &out, &size, message);
    if (ok)
        Baseline.assign(reinterpret_cast<const char*>(out), size);
    else
        Failure = std::string("Die JPEG-Daten lassen sich nicht lesen: ") + message;
    // jpeg_mem_dest allocates with malloc when given a null buffer, hence free; it does nothing if
    // the failure came earlier.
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
    // Adobe's 0 for full ink becomes 255, and 255 becomes 0.
    if (inverted) {
        for (char& c : samples)
            c = static_cast<char>(255 - static_cast<unsigned char>(c));
    }
    // Points and orientation are left as they were; DescribeJpeg sets them from the header.
    Image.Width = width;
    Image.Height = height;
    Image.Channels = channels;
    Image.Samples = std::move(samples);
    return true;
}
