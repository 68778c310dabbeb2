#pragma once

// PDF files and SVG drawings that the tests make themselves: hand-written PDF pages with the
// boxes and rotation under test, cairo's PDF with an embedded font and transparency, and SVG
// text.

#include "testutil.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <initializer_list>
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

// A PDF file of the numbered objects (1 the catalog), with a correct cross-reference table.
inline std::string PdfFromObjects(const std::vector<std::string>& Objects)
{
    std::string out = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < Objects.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + Objects[i] + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(Objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(Objects.size() + 1)
        + " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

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
    return PdfFromObjects(objects);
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

namespace Internal {

// Type 1 encryption (eexec with 55665, charstrings with 4330), after Lead zero bytes.
inline std::string Type1Encrypt(const std::string& Plain, unsigned short Key, int Lead = 4)
{
    std::string out;
    unsigned short r = Key;
    const std::string data = std::string(static_cast<std::size_t>(Lead), '\0') + Plain;
    for (const char p : data) {
        const auto c = static_cast<unsigned char>(static_cast<unsigned char>(p) ^ (r >> 8));
        out += static_cast<char>(c);
        r = static_cast<unsigned short>((c + r) * 52845u + 22719u);
    }
    return out;
}

// A number of a Type 1 charstring.
inline std::string Type1Number(int Value)
{
    if (Value >= -107 && Value <= 107)
        return std::string(1, static_cast<char>(Value + 139));
    if (Value >= 108 && Value <= 1131)
        return { static_cast<char>((Value - 108) / 256 + 247),
            static_cast<char>((Value - 108) % 256) };
    const int v = -Value - 108;
    return { static_cast<char>(v / 256 + 251), static_cast<char>(v % 256) };
}

inline std::string Bytes(std::initializer_list<int> Values)
{
    std::string out;
    for (const int v : Values)
        out += static_cast<char>(v);
    return out;
}

} // namespace Internal

// A PDF page of 300 x 100 points (with PageExtra in its dictionary, such as "/Rotate 90")
// showing "AAA" in an embedded Type 1 font whose private
// dictionary says "/BlueScale BlueScale def": with a decimal comma ("0,039625", as an office
// suite wrote it) the font is still drawn by PDF readers, but the PostScript that carries it
// on is refused by Ghostscript.
inline std::string Type1FontPdfBytes(
    const std::string& BlueScale, const std::string& PageExtra = {})
{
    using namespace Internal;
    const auto charString = [](const std::string& Name, const std::string& Code) {
        const std::string e = Type1Encrypt(Code, 4330);
        return "/" + Name + " " + std::to_string(e.size()) + " RD " + e + " ND\n";
    };
    const auto subr = [](int Index, const std::string& Code) {
        const std::string e = Type1Encrypt(Code, 4330);
        return "dup " + std::to_string(Index) + " " + std::to_string(e.size()) + " RD " + e
            + " NP\n";
    };
    // The four standard subroutines (flex and hint replacement), as fonts carry them.
    const std::string subrs =
        subr(0, Type1Number(3) + Type1Number(0) + Bytes({ 12, 16, 12, 17, 12, 17, 12, 33, 11 }))
        + subr(1, Type1Number(0) + Type1Number(1) + Bytes({ 12, 16, 11 }))
        + subr(2, Type1Number(0) + Type1Number(2) + Bytes({ 12, 16, 11 })) + subr(3, Bytes({ 11 }));
    const std::string hsbw = Type1Number(0) + Type1Number(500) + Bytes({ 13 });
    const std::string notdef = hsbw + Bytes({ 14 });
    const std::string square = hsbw + Type1Number(0) + Type1Number(0) + Bytes({ 21 })
        + Type1Number(500) + Type1Number(0) + Bytes({ 5 }) + Type1Number(0) + Type1Number(700)
        + Bytes({ 5 }) + Type1Number(-500) + Type1Number(0) + Bytes({ 5, 9, 14 });
    const std::string clear = "%!PS-AdobeFont-1.0: TestFont 001.000\n11 dict begin\n"
                              "/FontInfo 2 dict dup begin /FullName (TestFont) readonly def "
                              "/FamilyName (TestFont) readonly def end readonly def\n"
                              "/FontName /TestFont def\n/Encoding 256 array\n"
                              "0 1 255 {1 index exch /.notdef put} for\ndup 65 /A put\n"
                              "readonly def\n/PaintType 0 def\n/FontType 1 def\n"
                              "/FontMatrix [0.001 0 0 0.001 0 0] readonly def\n"
                              "/FontBBox {0 0 500 700} readonly def\ncurrentdict end\n"
                              "currentfile eexec\n";
    const std::string priv = "dup /Private 8 dict dup begin\n"
                             "/RD {string currentfile exch readstring pop} executeonly def\n"
                             "/ND {noaccess def} executeonly def\n"
                             "/NP {noaccess put} executeonly def\n/BlueValues [] ND\n"
                             "/BlueScale "
        + BlueScale
        + " def\n/MinFeature {16 16} ND\n/password 5839 def\n/lenIV 4 def\n/Subrs 4 array\n" + subrs
        + "ND\n2 index /CharStrings 2 dict dup begin\n" + charString(".notdef", notdef)
        + charString("A", square)
        + "end\nend\nreadonly put\nnoaccess put\ndup /FontName get exch definefont pop\n"
          "mark currentfile closefile\n";
    const std::string encrypted = Type1Encrypt(priv, 55665);
    const std::string font = clear + encrypted;
    const std::string content = "BT /F1 50 Tf 10 20 Td (AAA) Tj ET";
    const std::vector<std::string> objects {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 100] " + PageExtra
            + " /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /TestFont /FirstChar 65 /LastChar 65 /Widths "
        "[500] /FontDescriptor 6 0 R >>",
        "<< /Type /FontDescriptor /FontName /TestFont /Flags 4 /FontBBox [0 0 500 700] "
        "/ItalicAngle 0 /Ascent 700 /Descent 0 /CapHeight 700 /StemV 80 /FontFile 7 0 R >>",
        "<< /Length " + std::to_string(font.size()) + " /Length1 " + std::to_string(clear.size())
            + " /Length2 " + std::to_string(encrypted.size()) + " /Length3 0 >>\nstream\n" + font
            + "\nendstream",
    };
    return PdfFromObjects(objects);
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
