#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The records that the job, the main window and the dialogs share. Lengths are in
// centimetres throughout.

// PostScript points per centimetre, exactly; the document's "cm" procedure uses the same.
inline constexpr double CmToPt = 28.35;

struct TFPoint
{
    double X = 0.0;
    double Y = 0.0;

    bool operator==(const TFPoint&) const = default;
};

// Margins or any rectangle: Left, Top, Right, Bottom. TopLeft and BottomRight view the same
// four values as two points.
struct TFRect
{
    double Left = 0.0;
    double Top = 0.0;
    double Right = 0.0;
    double Bottom = 0.0;

    TFPoint TopLeft() const { return { Left, Top }; }
    TFPoint BottomRight() const { return { Right, Bottom }; }
    void SetTopLeft(TFPoint Point)
    {
        Left = Point.X;
        Top = Point.Y;
    }
    void SetBottomRight(TFPoint Point)
    {
        Right = Point.X;
        Bottom = Point.Y;
    }

    bool operator==(const TFRect&) const = default;
};

// The caption font. PSColor is a Windows colour word: red in the low byte, then green, blue.
struct TPSFont
{
    std::uint16_t PSFontTyp = 1;
    std::uint16_t PSSize = 10;
    std::uint16_t PSAngle = 0;
    std::uint16_t PSStyle = 0;
    std::uint32_t PSColor = 0;

    bool operator==(const TPSFont&) const = default;
};

// One row of the caption font table: the desktop font of the same family and the four
// PostScript names in the order regular, italic, bold, bold italic.
struct TFontType
{
    const char* WinName;
    std::array<const char*, 4> PSName;
};

extern const std::array<TFontType, 4> PSFontTable;

// The PostScript font name that Font selects. A type or style outside 0..3 (a hand-edited
// settings file) selects the nearest row or column, so it is always one of the table's names.
const char* PSFontName(const TPSFont& Font);

// The names that one item of the file box matches, without their directory.
using FileListTyp = std::vector<std::string>;

// The format of the document at its target. ByName: a file target whose name ends in ".pdf" or
// ".png" (letter case ignored) gets that format, everything else PostScript.
enum class TOutputFormat {
    ByName,
    PostScript,
    Pdf,
    Png,
};

// The parameters of one job. Strings are UTF-8; paths are native paths.
struct JobSettings
{
    std::string Directory;
    std::string Files;
    int Printer = 0; // 0 = the file PrintFile, 1..4 = the ports LPT1..LPT4
    std::string PrintFile;
    int Copies = 1;
    int LayoutCount = 2;
    int Layout = 0; // 1 = columns, anything else = rows
    int Duplex = 0; // 0 = single-sided, anything else = duplex
    bool Landscape = false;
    TFPoint PapSize { 21.0, 29.6 };
    TFRect Rand { 0.5, 0.5, 0.5, 0.5 };
    double TopPos = 0.0;
    double Distance = 1.0;
    double Scale = 0.0; // working value of the job
    TPSFont TextFont;
    TOutputFormat Format = TOutputFormat::ByName; // PDF and PNG go through Ghostscript
    int Resolution = 150; // dots per inch of PNG output
    // Photos and scans whose resolution in their cell exceeds this many dots per inch are
    // resampled to it; 0 resamples nothing.
    int MaxDpi = 0;
    // PNG pages with smoothed edges of lines and shapes. Ghostscript then takes twenty times as
    // long for a page of pictures made of many strokes; the preview, which must be quick, goes
    // without (text stays smoothed).
    bool PngSmoothGraphics = true;
    // Ghostscript processes that share the pages of a PDF or PNG target (round robin); 0: one
    // per core, at most one per page. 1 is a single process for the whole document.
    int Jobs = 0;

    bool operator==(const JobSettings&) const = default;
};

// The devices behind the ports LPT1 to LPT4, index 0 to 3.
using TPortDevices = std::array<std::string, 4>;

// /dev/lp0 to /dev/lp3, the kernel's parallel-port printer devices.
TPortDevices DefaultPortDevices();
