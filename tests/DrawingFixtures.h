#pragma once

// PDF files and SVG drawings that the tests make themselves: hand-written PDF pages with the
// boxes and rotation under test, cairo's PDF with an embedded font and transparency, and SVG
// text.

#include "testutil.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace drawings {

struct TPdfPage
{
    TPdfPage(std::string PageContent, std::string PageMediaBox = "0 0 595 842",
        std::string PageExtra = {})
        : Content(std::move(PageContent))
        , MediaBox(std::move(PageMediaBox))
        , Extra(std::move(PageExtra))
    {
    }
    std::string Content; // the page's content stream
    std::string MediaBox;
    std::string Extra; // more entries of the page dictionary ("/Rotate 90")
};

// A PDF file of the pages, with a correct cross-reference table.
inline std::string PdfBytes(
    const std::vector<TPdfPage>& Pages, const std::vector<std::string>& MoreObjects = {})
{
    std::vector<std::string> objects;
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    const std::size_t firstPage = 3;
    for (std::size_t i = 0; i < Pages.size(); ++i)
        kids += std::to_string(firstPage + 2 * i) + " 0 R ";
    objects.push_back(
        "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(Pages.size()) + " >>");
    const std::size_t firstMore = firstPage + 2 * Pages.size();
    for (std::size_t i = 0; i < Pages.size(); ++i) {
        std::string resources = "<< ";
        if (!MoreObjects.empty()) {
            resources += "/XObject << ";
            for (std::size_t m = 0; m < MoreObjects.size(); ++m)
                resources +=
                    "/X" + std::to_string(m) + " " + std::to_string(firstMore + m) + " 0 R ";
            resources += ">> ";
        }
        resources += ">>";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [" + Pages[i].MediaBox + "] "
            + Pages[i].Extra + " /Resources " + resources + " /Contents "
            + std::to_string(firstPage + 2 * i + 1) + " 0 R >>");
        objects.push_back("<< /Length " + std::to_string(Pages[i].Content.size()) + " >>\nstream\n"
            + Pages[i].Content + "\nendstream");
    }
    for (const std::string& more : MoreObjects)
        objects.push_back(more);
    std::string out = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1)
        + " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

inline void WritePdf(const std::string& Path, const std::vector<TPdfPage>& Pages)
{
    testutil::WriteFileBytes(Path, PdfBytes(Pages));
}

// A PDF that no reader finishes: form XObjects that each draw the next one twice, Depth deep,
// so that the last (an empty path) is drawn 2^Depth times. Each form is a different object, so
// no loop check stops it, and nothing is painted, so it costs time and no memory.
inline std::string EndlessPdfBytes(int Depth = 48)
{
    std::vector<std::string> forms;
    const int first = 5; // one page: objects 3 and 4; the forms follow
    for (int i = 0; i < Depth; ++i) {
        const bool last = i + 1 == Depth;
        const std::string next = std::to_string(first + i + 1);
        const std::string body = last ? "0 0 m 1 1 l n" : "/N Do /N Do";
        const std::string resources = last ? "<< >>" : "<< /XObject << /N " + next + " 0 R >> >>";
        forms.push_back("<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources " + resources
            + " /Length " + std::to_string(body.size()) + " >>\nstream\n" + body + "\nendstream");
    }
    return PdfBytes({ { "/X0 Do", "0 0 100 100", "" } }, forms);
}

// cairo's PDF of one page of Width x Height points with Text in an embedded TrueType font and,
// when Transparent, a half-transparent square over it.
inline void WriteCairoPdf(
    const std::string& Path, double Width, double Height, const std::string& Text, bool Transparent)
{
    cairo_surface_t* surface = cairo_pdf_surface_create(Path.c_str(), Width, Height);
    cairo_t* cr = cairo_create(surface);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 36);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_move_to(cr, 40, 100);
    cairo_show_text(cr, Text.c_str());
    cairo_rectangle(cr, 40, 150, 200, 200);
    cairo_fill(cr);
    if (Transparent) {
        cairo_set_source_rgba(cr, 1, 0, 0, 0.5);
        cairo_rectangle(cr, 140, 250, 200, 200);
        cairo_fill(cr);
    }
    cairo_show_page(cr);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    const cairo_status_t status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    ASSERT_EQ(status, CAIRO_STATUS_SUCCESS) << Path;
}

// A PNG of Side x Side black pixels, for references that must not be followed.
inline std::string BlackPng(int Side)
{
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, Side, Side);
    cairo_t* cr = cairo_create(image);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    std::string bytes;
    cairo_surface_write_to_png_stream(
        image,
        [](void* Closure, const unsigned char* Data, unsigned Length) {
            static_cast<std::string*>(Closure)->append(reinterpret_cast<const char*>(Data), Length);
            return CAIRO_STATUS_SUCCESS;
        },
        &bytes);
    cairo_surface_destroy(image);
    return bytes;
}

// The box of an EPS piece: "%%BoundingBox: llx lly urx ury" of its header; empty when none.
inline std::vector<int> BoundingBox(const std::string& Eps)
{
    const std::size_t at = Eps.find("%%BoundingBox:");
    if (at == std::string::npos)
        return {};
    std::istringstream line(Eps.substr(at + 14, Eps.find('\n', at) - at - 14));
    std::vector<int> box(4, 0);
    for (int& value : box)
        line >> value;
    return line.fail() ? std::vector<int> {} : box;
}

} // namespace drawings
