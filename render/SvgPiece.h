#pragma once

#include "render/RenderResult.h"

#include <string>

// The SVG or SVGZ drawing Path as an EPS piece on Fd, drawn by librsvg on cairo's PostScript
// surface (its text becomes outlines). The size is the drawing's width and height; where one is
// missing the viewBox gives it (and its proportions the other); a drawing with neither gets the
// box of its ink. External references (images, style sheets, fonts by file: or network URL) are
// never followed: the drawing is read without a base, so only data: URLs resolve.
TRenderResult RenderSvgPiece(const std::string& Path, double CellSide, int Fd);
