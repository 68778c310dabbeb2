/*
 * Turns sample rows into one zlib stream, each row preceded by its PNG filter byte. Start sets up
 * zlib, Add filters a row against the one before, and Put pumps bytes through deflate into FOut.
 * Finish ends the stream; Take is complete only after it.
 */
#include "job/pieces/images/RowDeflater.h"

#include <cstring>
#include <zlib.h>

struct TRowDeflater::TStream
{
    z_stream Z {};
};

TRowDeflater::TRowDeflater()
    : FStream(std::make_unique<TStream>())
{
}

TRowDeflater::~TRowDeflater()
{
    // zlib has state to free only after a successful Start.
    if (FStarted)
        deflateEnd(&FStream->Z);
}

bool TRowDeflater::Start(std::size_t RowBytes)
{
    std::memset(&FStream->Z, 0, sizeof FStream->Z);
    if (deflateInit(&FStream->Z, 6) != Z_OK)
        return false;
    FStarted = true;
    // The row above the first counts as zeros, so the first row goes in unchanged.
    FAbove.assign(RowBytes, 0);
    FFiltered.assign(RowBytes + 1, 0);
    return true;
}

bool TRowDeflater::Add(const unsigned char* Row)
{
    FFiltered[0] = 2;
    for (std::size_t i = 0; i < FAbove.size(); ++i) {
        // Differences wrap modulo 256: 10 below 20 gives 246, and 246 + 20 gives 10 again.
        FFiltered[i + 1] = static_cast<unsigned char>(Row[i] - FAbove[i]);
        FAbove[i] = Row[i];
    }
    return Put(FFiltered.data(), FFiltered.size(), Z_NO_FLUSH);
}

bool TRowDeflater::Finish() { return Put(nullptr, 0, Z_FINISH); }

bool TRowDeflater::Put(const unsigned char* Data, std::size_t Size, int Flush)
{
    z_stream& stream = FStream->Z;
    stream.next_in = const_cast<Bytef*>(Data);
    stream.avail_in = static_cast<uInt>(Size);
    for (;;) {
        unsigned char block[65536];
        stream.next_out = block;
        stream.avail_out = sizeof block;
        const int result = deflate(&stream, Flush);
        if (result == Z_STREAM_ERROR)
            return false;
        try {
            FOut.append(reinterpret_cast<const char*>(block), sizeof block - stream.avail_out);
        } catch (...) {
            return false;
        }
        // Space left in the block means deflate took all input; finishing instead needs
        // Z_STREAM_END.
        if (Flush == Z_FINISH ? result == Z_STREAM_END : stream.avail_out != 0)
            return true;
    }
}
