/*
 * Runs Draw on an EPS surface that writes through TEpsOutput, then turns whatever failed into one
 * result. The statuses are read before their objects are destroyed, and the output is finished
 * only after the surface.
 */
#include "render/EpsPage.h"

#include "render/EpsOutput.h"
#include "render/FallbackResolution.h"

#include <algorithm>

TRenderResult DrawEpsPage(int Fd, double Width, double Height, double CellSide,
    const std::string& DrawFailure, const std::function<std::optional<std::string>(cairo_t*)>& Draw)
{
    TEpsOutput out(Fd, Width, Height);
    cairo_surface_t* surface = out.CreateSurface();
    const double resolution = FallbackResolution(std::max(Width, Height), CellSide);
    // Must be set before drawing, as it applies to the pages that follow.
    cairo_surface_set_fallback_resolution(surface, resolution, resolution);
    cairo_t* cr = cairo_create(surface);
    const std::optional<std::string> drawFailure = Draw(cr);
    cairo_show_page(cr);
    const cairo_status_t drawn = cairo_status(cr);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    const cairo_status_t finished = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    // Checked first: a failed write also puts the surface into an error state, and the system's
    // reason says more than cairo's general write error.
    if (!out.Finish())
        return TRenderResult::Failure(
            "Die Ausgabe lässt sich nicht schreiben: " + out.ErrorString());
    if (drawFailure)
        return TRenderResult::Failure(DrawFailure + *drawFailure);
    if (drawn != CAIRO_STATUS_SUCCESS || finished != CAIRO_STATUS_SUCCESS)
        return TRenderResult::Failure(
            DrawFailure + cairo_status_to_string(drawn != CAIRO_STATUS_SUCCESS ? drawn : finished));
    return TRenderResult::Success();
}
