#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

/**
 * Rows of 8-bit samples into deflated data behind the PNG "Up" predictor, one row at a time:
 * photos deflate far better as differences from the row above. Reports by results (false: no
 * room, or zlib refused); throws nothing.
 *
 *     TRowDeflater deflater;
 *     bool ok = deflater.Start(rowBytes);
 *     for (...) ok = ok && deflater.Add(row);
 *     if (ok && deflater.Finish()) data = deflater.Take();
 */
class TRowDeflater
{
public:
    TRowDeflater();
    ~TRowDeflater();
    TRowDeflater(const TRowDeflater&) = delete;
    TRowDeflater& operator=(const TRowDeflater&) = delete;

    bool Start(std::size_t RowBytes);
    bool Add(const unsigned char* Row);
    bool Finish();
    std::string Take() { return std::move(FOut); }

private:
    struct TStream;

    bool Put(const unsigned char* Data, std::size_t Size, int Flush);

    std::unique_ptr<TStream> FStream;
    bool FStarted = false;
    std::vector<unsigned char> FAbove;
    std::vector<unsigned char> FFiltered;
    std::string FOut;
};
