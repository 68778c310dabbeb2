#pragma once

#include "render/RenderResult.h"

#include <string>

// The first page of the PDF file Path as an EPS piece on Fd: drawn by poppler on cairo's
// PostScript surface, so vectors and embedded fonts stay; the CropBox is the box and /Rotate is
// honoured (the page upright as a viewer shows it). CellSide (points, 0 unknown) sets the
// resolution of the parts that must become images (FallbackResolution).
TRenderResult RenderPdfPiece(const std::string& Path, double CellSide, int Fd);
