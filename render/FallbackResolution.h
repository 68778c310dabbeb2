#pragma once

// The resolution in dots per inch of the page's own units at which cairo draws, as an image,
// what PostScript cannot say as vectors (transparency). A page of LongSide points shrunk into
// a cell of CellSide points needs no more than the printer's 300 dpi on paper; CellSide 0 (not
// known) gives the full 300 dpi.
double FallbackResolution(double LongSide, double CellSide);
