#include "render/SvgPiece.h"

#include "render/EpsPage.h"
#include "render/InputFile.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cmath>
#include <memory>
#include <optional>

namespace {

// CSS pixels: 96 to the inch; PostScript points: 72.
constexpr double PixelsPerInch = 96.0;
constexpr double PointsPerPixel = 72.0 / PixelsPerInch;

struct TGObjectFree
{
    void operator()(gpointer Object) const { g_object_unref(Object); }
};

// A length with an absolute unit in CSS pixels; none for percentages (they need a viewport).
std::optional<double> AbsolutePixels(const RsvgLength& Length)
{
    switch (Length.unit) {
    case RSVG_UNIT_PX:
        return Length.length;
    case RSVG_UNIT_IN:
        return Length.length * PixelsPerInch;
    case RSVG_UNIT_CM:
        return Length.length * PixelsPerInch / 2.54;
    case RSVG_UNIT_MM:
        return Length.length * PixelsPerInch / 25.4;
    case RSVG_UNIT_PT:
        return Length.length * PixelsPerInch / 72.0;
    case RSVG_UNIT_PC:
        return Length.length * PixelsPerInch / 6.0;
    case RSVG_UNIT_EM:
        return Length.length * 16.0; // the default font size of CSS
    case RSVG_UNIT_EX:
        return Length.length * 8.0;
    default:
        return std::nullopt;
    }
}

bool Usable(double Value) { return Value > 0.0 && std::isfinite(Value); }

// Where the drawing lies in CSS pixels: the viewport it is drawn into and the box of the piece
// within it.
struct TSvgFrame
{
    RsvgRectangle Viewport {};
    RsvgRectangle Box {};
};

std::optional<TSvgFrame> Frame(RsvgHandle* Handle)
{
    gboolean hasWidth = FALSE;
    gboolean hasHeight = FALSE;
    gboolean hasViewBox = FALSE;
    RsvgLength width {};
    RsvgLength height {};
    RsvgRectangle viewBox {};
    rsvg_handle_get_intrinsic_dimensions(
        Handle, &hasWidth, &width, &hasHeight, &height, &hasViewBox, &viewBox);
    // 0: not known (missing, or a percentage).
    double w = hasWidth ? AbsolutePixels(width).value_or(0.0) : 0.0;
    double h = hasHeight ? AbsolutePixels(height).value_or(0.0) : 0.0;
    if (!Usable(w))
        w = 0.0;
    if (!Usable(h))
        h = 0.0;
    const bool viewBoxUsable = hasViewBox && Usable(viewBox.width) && Usable(viewBox.height);
    if (viewBoxUsable) {
        // The missing side keeps the viewBox's proportions; both missing: the viewBox's own
        // size in pixels.
        if (w > 0.0 && h == 0.0)
            h = w * viewBox.height / viewBox.width;
        else if (h > 0.0 && w == 0.0)
            w = h * viewBox.width / viewBox.height;
        else if (w == 0.0 && h == 0.0) {
            w = viewBox.width;
            h = viewBox.height;
        }
    }
    if (Usable(w) && Usable(h)) {
        const RsvgRectangle all { 0.0, 0.0, w, h };
        return TSvgFrame { all, all };
    }
    // Neither size nor viewBox: the box of what it draws in a viewport of a printed page.
    const RsvgRectangle viewport { 0.0, 0.0, 794.0, 1123.0 };
    RsvgRectangle ink {};
    RsvgRectangle logical {};
    if (!rsvg_handle_get_geometry_for_layer(Handle, nullptr, &viewport, &ink, &logical, nullptr)
        || !Usable(ink.width) || !Usable(ink.height))
        return std::nullopt;
    return TSvgFrame { viewport, ink };
}

} // namespace

TRenderResult RenderSvgPiece(const std::string& Path, double CellSide, int Fd)
{
    const TInputFile input(Path);
    if (input.Mapped() == nullptr)
        return TRenderResult::Failure(input.Reason());
    GError* error = nullptr;
    // From memory and without a base file: a reference to another file has nothing to be
    // resolved against, so librsvg loads none (only data: URLs), and it never opens network
    // URLs. gzip data (SVGZ) is unpacked on the way in.
    std::unique_ptr<RsvgHandle, TGObjectFree> handle(rsvg_handle_new_from_data(
        reinterpret_cast<const guint8*>(g_mapped_file_get_contents(input.Mapped())),
        g_mapped_file_get_length(input.Mapped()), &error));
    if (!handle) {
        const std::string reason = std::string("Keine lesbare SVG-Zeichnung")
            + (error != nullptr && error->message != nullptr ? std::string(": ") + error->message
                                                             : std::string("."));
        g_clear_error(&error);
        return TRenderResult::Failure(reason);
    }
    rsvg_handle_set_dpi(handle.get(), PixelsPerInch);

    const std::optional<TSvgFrame> frame = Frame(handle.get());
    if (!frame)
        return TRenderResult::Failure("Die SVG-Zeichnung hat keine Größe.");
    const double width = frame->Box.width * PointsPerPixel;
    const double height = frame->Box.height * PointsPerPixel;

    return DrawEpsPage(Fd, width, height, CellSide, "Die SVG-Zeichnung lässt sich nicht zeichnen: ",
        [&](cairo_t* cr) -> std::optional<std::string> {
            cairo_scale(cr, PointsPerPixel, PointsPerPixel);
            cairo_translate(cr, -frame->Box.x, -frame->Box.y);
            const gboolean rendered =
                rsvg_handle_render_document(handle.get(), cr, &frame->Viewport, &error);
            std::string renderError =
                error != nullptr && error->message != nullptr ? error->message : "";
            g_clear_error(&error);
            if (!rendered)
                return renderError;
            return std::nullopt;
        });
}
