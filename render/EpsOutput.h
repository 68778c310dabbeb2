#pragma once

#include <cairo.h>

#include <string>

/**
 * Where a piece's PostScript goes: the stream cairo's PostScript surface writes into, passed on
 * to a file descriptor (standard output or the file named on the command line).
 *
 * cairo gives an EPS file the ink of its drawing as its box; a piece must have the box of its
 * page (a PDF's CropBox, an SVG's size), so that a drawing with a margin keeps it in its cell.
 * The header is held until "%%EndComments", its box lines replaced by the page's and cairo's
 * "%%CreationDate" left out: a piece is the same whenever it is made.
 *
 *     TEpsOutput out(STDOUT_FILENO, 595.0, 842.0);
 *     cairo_surface_t* surface = out.CreateSurface();
 *     ... draw, cairo_surface_finish(surface) ...
 *     if (!out.Finish()) Report(out.ErrorString());
 */
class TEpsOutput
{
public:
    // Width and height of the page in points; the box is 0 0 Width Height.
    TEpsOutput(int Fd, double Width, double Height);

    // An EPS surface of the page's size writing into this output; the caller destroys it.
    cairo_surface_t* CreateSurface();
    // After the surface is finished: the rest of the header (a piece without a drawing has no
    // "%%EndComments" to wait for) and whether every write succeeded.
    bool Finish();
    const std::string& ErrorString() const { return FErrorString; }

private:
    static cairo_status_t WriteCallback(void* Closure, const unsigned char* Data, unsigned Length);
    bool Write(const unsigned char* Data, std::size_t Length);
    bool WriteRaw(const char* Data, std::size_t Length);
    bool FlushHeader();

    int FFd;
    double FWidth;
    double FHeight;
    bool FHeaderDone = false;
    std::string FHeader;
    std::string FErrorString;
};
