#pragma once

// The sheet that the job's rendered tests share: columns of three on a paper that fits
// Ghostscript's default page whichever it is (A4 or letter), 6 cm cells at x = 0.5, 7.5, 14.5
// and y = 20.5, 13.5, 6.5, nine a page; and where the ink of a cell lies when it is rendered
// at Resolution.

#include "job/settings/JobSettings.h"
#include "testutil.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace ninecell {

constexpr int Resolution = 20;
constexpr double Pt = 28.35; // points per cm
constexpr double Side = 6.0;

// The job writes "sheet.ps" into Dir, with the files Names of Dir.
inline JobSettings Sheet(const testutil::TTempDir& Dir, const std::vector<std::string>& Names)
{
    JobSettings s;
    s.Directory = Dir.Path();
    s.PrintFile = "sheet.ps";
    s.Layout = 1;
    s.LayoutCount = 3;
    s.PapSize = { 21.0, 27.0 };
    for (const std::string& name : Names)
        s.Files += (s.Files.empty() ? "" : ";") + name;
    return s;
}

struct TCellCorner
{
    double X, Y; // lower-left corner, cm
};

// The cell of the Index-th file placed, on whichever page it is.
inline TCellCorner CellOf(std::size_t Index)
{
    const std::size_t onPage = Index % 9;
    return { 0.5 + 7.0 * static_cast<double>(onPage % 3),
        20.5 - 7.0 * static_cast<double>(onPage / 3) };
}

// Ink inside the cell, clear of its edges.
inline int InkInside(const testutil::TGrayPage& Page, TCellCorner Cell)
{
    return Page.InkIn((Cell.X + 0.3) * Pt, (Cell.Y + 0.3) * Pt, (Cell.X + Side - 0.3) * Pt,
        (Cell.Y + Side - 0.3) * Pt, Resolution);
}

// Ink on the left and on the right edge of the cell, where the error mark's frame draws.
inline int InkOnLeftEdge(const testutil::TGrayPage& Page, TCellCorner Cell)
{
    return Page.InkIn(Cell.X * Pt - 2, (Cell.Y + 1.0) * Pt, Cell.X * Pt + 2,
        (Cell.Y + Side - 1.0) * Pt, Resolution);
}

inline int InkOnRightEdge(const testutil::TGrayPage& Page, TCellCorner Cell)
{
    return Page.InkIn((Cell.X + Side) * Pt - 2, (Cell.Y + 1.0) * Pt, (Cell.X + Side) * Pt + 2,
        (Cell.Y + Side - 1.0) * Pt, Resolution);
}

// The smaller of the two: only the error mark's frame draws on both edges.
inline int InkOnEdges(const testutil::TGrayPage& Page, TCellCorner Cell)
{
    return std::min(InkOnLeftEdge(Page, Cell), InkOnRightEdge(Page, Cell));
}

} // namespace ninecell
