#pragma once

#include "render/RenderResult.h"

#include <cairo.h>

#include <functional>
#include <optional>
#include <string>

/**
 * Draws one page of Width by Height points as an EPS piece into Fd: cairo's PostScript surface
 * with the page's box (TEpsOutput), its parts with transparency drawn as images at the
 * resolution that fits a cell of CellSide points, Draw(cr) for the page's content, and every
 * failure as the piece's reason: a failed write, Draw's own failure (DrawFailure and what Draw
 * returned; nothing means it drew), or cairo's status (DrawFailure and cairo's text).
 *
 *     return DrawEpsPage(fd, 595.0, 842.0, 200.0, "Die Seite lässt sich nicht zeichnen: ",
 *         [&](cairo_t* cr) { poppler_page_render_for_printing(page, cr); return std::nullopt; });
 */
TRenderResult DrawEpsPage(int Fd, double Width, double Height, double CellSide,
    const std::string& DrawFailure,
    const std::function<std::optional<std::string>(cairo_t*)>& Draw);
