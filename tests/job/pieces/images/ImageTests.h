#pragma once

// Helpers of the image tests: one image file placed as a cell on a page of exactly its drawn
// size, rendered by Ghostscript at one device pixel per image pixel, and the pixels of
// independent decoders to compare with.

#include "job/pieces/CellPiece.h"
#include "job/pieces/ContentKind.h"
#include "job/pieces/SourceFile.h"
#include "job/pieces/images/ImagePiece.h"
#include "job/pieces/images/ImageSource.h"
#include "job/sheet/CellWriter.h"
#include "testutil.h"

#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace imagetest {

// Pixels, row 0 at the top, Channels bytes each (1 grey, 3 RGB, 4 CMYK).
struct TRaster
{
    int Width = 0;
    int Height = 0;
    int Channels = 0;
    std::vector<std::uint8_t> Pixels;

    std::uint8_t At(int X, int Y, int Channel) const
    {
        return Pixels[(static_cast<std::size_t>(Y) * static_cast<std::size_t>(Width)
                          + static_cast<std::size_t>(X))
                * static_cast<std::size_t>(Channels)
            + static_cast<std::size_t>(Channel)];
    }
};

// A PNM (P5 grey, P6 RGB) or PAM (P7, the CMYK device's) file of 8-bit samples.
inline bool ReadNetpbm(const std::string& Bytes, TRaster& Raster)
{
    std::size_t pos = 0;
    auto token = [&]() {
        for (;;) {
            while (pos < Bytes.size() && std::isspace(static_cast<unsigned char>(Bytes[pos])))
                ++pos;
            if (pos < Bytes.size() && Bytes[pos] == '#') {
                while (pos < Bytes.size() && Bytes[pos] != '\n')
                    ++pos;
                continue;
            }
            break;
        }
        const std::size_t start = pos;
        while (pos < Bytes.size() && !std::isspace(static_cast<unsigned char>(Bytes[pos])))
            ++pos;
        return Bytes.substr(start, pos - start);
    };
    const std::string magic = token();
    int maxValue = 0;
    if (magic == "P5" || magic == "P6") {
        Raster.Channels = magic == "P5" ? 1 : 3;
        Raster.Width = std::stoi(token());
        Raster.Height = std::stoi(token());
        maxValue = std::stoi(token());
    } else if (magic == "P7") {
        for (std::string key = token(); key != "ENDHDR" && pos < Bytes.size(); key = token()) {
            if (key == "WIDTH")
                Raster.Width = std::stoi(token());
            else if (key == "HEIGHT")
                Raster.Height = std::stoi(token());
            else if (key == "DEPTH")
                Raster.Channels = std::stoi(token());
            else if (key == "MAXVAL")
                maxValue = std::stoi(token());
            else if (key == "TUPLTYPE")
                token();
        }
    } else {
        return false;
    }
    if (maxValue != 255)
        return false;
    ++pos; // the one white-space byte after the header
    const std::size_t count = static_cast<std::size_t>(Raster.Width)
        * static_cast<std::size_t>(Raster.Height) * static_cast<std::size_t>(Raster.Channels);
    if (Bytes.size() < pos + count)
        return false;
    Raster.Pixels.assign(Bytes.begin() + static_cast<std::ptrdiff_t>(pos),
        Bytes.begin() + static_cast<std::ptrdiff_t>(pos + count));
    return true;
}

// Which device renders: grey, RGB or CMYK samples.
enum class TDevice { Gray, Rgb, Cmyk };

struct TRendering
{
    bool Described = false; // the header was read
    bool Ok = false; // Ghostscript ran without an error
    std::string Document; // the PostScript
    std::string Output; // what Ghostscript said
    TRaster Raster;
};

// The document of one cell on a page of exactly Width by Height points.
inline std::string PageAround(const std::string& Cell, double Width, double Height)
{
    std::ostringstream page;
    page << "%!PS\n<< /PageSize [" << Width << " " << Height << "] >> setpagedevice\n"
         << "/cm {28.35 mul} def\n"
         << Cell << "showpage\n";
    return page.str();
}

// The file at Path read as an image of its kind and placed at the page's origin with scale 1
// (one point of its drawn size is one point of the page), rendered at its own resolution (72
// dpi for an image without one): one device pixel per image pixel.
inline TRendering RenderImageFile(const std::string& Path, TDevice Device)
{
    TRendering result;
    TSourceFile file;
    if (!file.Open(Path))
        return result;
    std::int64_t start = 0;
    const TContentKind kind = DetectContentKind(file.BlockAt(0, start));
    TImageDescription image;
    if (!DescribeImage(kind, file, image))
        return result;
    result.Described = true;
    const TImageExtent extent = DrawnExtent(image);
    const std::string slashName = Path.substr(Path.rfind('/') + 1);
    const double side = std::max(extent.Width, extent.Height) / 28.35 + 1.0;
    const std::string cell = testutil::CaptureWrites([&](TByteSink& Out) {
        WriteCellPiece(Out, MakeImagePiece(image, slashName, file.Handle(), Path), 0.0, 0.0, 1.0,
            TThumbnailCell { 0.0, 0.0, side, {} });
    });
    result.Document = PageAround(cell, extent.Width, extent.Height);
    testutil::TTempDir dir;
    testutil::WriteFileBytes(dir.File("page.ps"), result.Document);
    // Grey images on the RGB device too: Ghostscript's grey-to-grey colour link moves some
    // samples by one (65 becomes 64), while grey onto RGB repeats each sample exactly.
    const char* device = Device == TDevice::Cmyk ? "pamcmyk32" : "ppmraw";
    const testutil::TProcessResult run = testutil::RunProcess("gs",
        { "-dSAFER", "-dBATCH", "-dNOPAUSE", "-q", std::string("-sDEVICE=") + device,
            "-r" + std::to_string(72.0 / image.XPoints), "-sOutputFile=" + dir.File("page.pnm"),
            dir.File("page.ps") });
    result.Output = run.Out + run.Err;
    result.Ok = run.ExitCode == 0 && result.Output.find("Error") == std::string::npos;
    if (result.Ok)
        result.Ok = ReadNetpbm(testutil::ReadFileBytes(dir.File("page.pnm")), result.Raster);
    return result;
}

// Qt's reading of the file, turned as its EXIF orientation says, as RGB samples (grey repeated
// in all three, as the RGB device shows it); alpha composited onto white.
inline TRaster QtPixels(const std::string& Path, TDevice Device)
{
    QImageReader reader(QString::fromStdString(Path));
    reader.setAutoTransform(true);
    QImage image = reader.read();
    TRaster raster;
    if (image.isNull())
        return raster;
    if (Device == TDevice::Gray && !image.hasAlphaChannel()) {
        // Straight from Qt's grey samples: its grey-to-RGB conversion goes through a colour
        // space of its own.
        const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
        raster.Width = gray.width();
        raster.Height = gray.height();
        raster.Channels = 3;
        for (int y = 0; y < raster.Height; ++y) {
            const uchar* line = gray.constScanLine(y);
            for (int x = 0; x < raster.Width; ++x)
                raster.Pixels.insert(raster.Pixels.end(), 3, line[x]);
        }
        return raster;
    }
    QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    raster.Width = argb.width();
    raster.Height = argb.height();
    raster.Channels = 3;
    for (int y = 0; y < raster.Height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < raster.Width; ++x) {
            const QRgb p = line[x];
            const int a = qAlpha(p);
            auto onWhite = [&](int V) {
                return static_cast<std::uint8_t>((V * a + 255 * (255 - a) + 127) / 255);
            };
            raster.Pixels.push_back(onWhite(qRed(p)));
            raster.Pixels.push_back(onWhite(qGreen(p)));
            raster.Pixels.push_back(onWhite(qBlue(p)));
        }
    }
    return raster;
}

// The number of samples that differ by more than Tolerance, and the largest difference; a
// size or channel mismatch counts every sample.
struct TDifference
{
    long Differing = 0;
    int Largest = 0;
    std::string Where; // the first differing sample
};

inline TDifference Compare(const TRaster& Got, const TRaster& Expected, int Tolerance = 0)
{
    TDifference d;
    if (Got.Width != Expected.Width || Got.Height != Expected.Height
        || Got.Channels != Expected.Channels || Got.Pixels.size() != Expected.Pixels.size()) {
        d.Differing = static_cast<long>(std::max(Got.Pixels.size(), Expected.Pixels.size())) + 1;
        d.Largest = 256;
        d.Where = "size " + std::to_string(Got.Width) + "x" + std::to_string(Got.Height) + "x"
            + std::to_string(Got.Channels) + " against " + std::to_string(Expected.Width) + "x"
            + std::to_string(Expected.Height) + "x" + std::to_string(Expected.Channels);
        return d;
    }
    for (std::size_t i = 0; i < Got.Pixels.size(); ++i) {
        const int diff = std::abs(int(Got.Pixels[i]) - int(Expected.Pixels[i]));
        d.Largest = std::max(d.Largest, diff);
        if (diff > Tolerance) {
            if (d.Differing == 0) {
                const std::size_t pixel = i / static_cast<std::size_t>(Got.Channels);
                d.Where = "x " + std::to_string(pixel % static_cast<std::size_t>(Got.Width)) + " y "
                    + std::to_string(pixel / static_cast<std::size_t>(Got.Width)) + " channel "
                    + std::to_string(i % static_cast<std::size_t>(Got.Channels)) + ": "
                    + std::to_string(Got.Pixels[i]) + " against "
                    + std::to_string(Expected.Pixels[i]);
            }
            ++d.Differing;
        }
    }
    return d;
}

// A picture with smooth runs and hard edges in every channel, the same for every test.
inline std::uint8_t PatternSample(int X, int Y, int Channel)
{
    const int edge = ((X / 5) + (Y / 3)) % 2 == 0 ? 60 : 0;
    return static_cast<std::uint8_t>(
        (X * (3 + Channel * 2) + Y * (5 - Channel) + edge + Channel * 40) & 0xFF);
}

// The cases of an image format, each rendered by Ghostscript: skipped where it is not installed.
template <typename TCase> class TRenderedCaseTest : public testing::TestWithParam<TCase>
{
protected:
    void SetUp() override { SKIP_WITHOUT_GHOSTSCRIPT(); }
};

} // namespace imagetest
