#pragma once

#include "job/settings/JobSettings.h"

// Where the cells of a contact sheet go: the page as oriented, its printable area and the grid of
// square cells on it, in cm from the lower-left corner of the page as oriented.
struct TSheetLayout
{
    double W = 0.0; // width of the page
    double H = 0.0; // height of the page
    double Left = 0.0; // left edge of the printable area
    double Wr = 0.0; // right edge of the printable area
    double Ht = 0.0; // top edge of the printable area
    double C = 0.0; // side of the square cell
    double D = 0.0; // gap between two cells, across and down
    int Across = 1; // cells in every row of a page
    int Down = 1; // rows on every page
};

/**
 * The layout that Settings give. In columns (Layout 1) every row holds LayoutCount cells and a
 * page as many rows as reach no lower than 0.1 cm below the bottom margin; in rows every page
 * holds LayoutCount rows and a row as many cells as end at the right margin or before it. A page
 * holds at least one cell even where it does not fit. Settings that leave no room for a cell (C
 * zero or less, or not a number) give one cell a page; the job refuses them.
 *
 *     const TSheetLayout layout = SheetLayout(settings);
 */
TSheetLayout SheetLayout(const JobSettings& Settings);

// The cells of a layout one after another: along the top row of a page from the left, then along
// the next row, then the next page. Starts at the first cell of a page.
class TCellCursor
{
public:
    explicit TCellCursor(const TSheetLayout& Layout);

    // The lower-left corner of the current cell.
    TFPoint Corner() const { return { FX, FY }; }

    // Goes to the first cell of a page.
    void StartPage();
    // Goes to the next cell; true when that is the first of a new page.
    bool MoveOn();

private:
    TSheetLayout FLayout;
    int FColumn = 0; // 0 = leftmost
    int FRow = 0; // 0 = topmost
    double FX = 0.0;
    double FY = 0.0;
};
