#include "job/sheet/SheetLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Margins, gap and paper are typed with a few decimals, which binary numbers hold only nearly:
// cells computed to end exactly at the right margin may end 1e-15 cm beyond it. Far below
// anything a printer draws and far above that error, this much beyond an edge still fits.
constexpr double FitTolerance = 1e-9; // cm

// How many cells, Step apart, fit where the first leaves Room for the corners of more; the first
// always counts.
int CellsThatFit(double Room, double Step)
{
    const double more = std::floor((Room + FitTolerance) / Step);
    if (!(more > 0.0))
        return 1;
    constexpr int most = std::numeric_limits<int>::max();
    return more >= static_cast<double>(most - 1) ? most : 1 + static_cast<int>(more);
}

} // namespace

TSheetLayout SheetLayout(const JobSettings& Settings)
{
    TSheetLayout l;
    l.W = Settings.Landscape ? Settings.PapSize.Y : Settings.PapSize.X;
    l.H = Settings.Landscape ? Settings.PapSize.X : Settings.PapSize.Y;
    l.Left = Settings.Rand.Left;
    l.Wr = l.W - Settings.Rand.Right;
    l.Ht = l.H - Settings.Rand.Top;
    l.D = Settings.Distance;
    const double n = Settings.LayoutCount;
    const bool columns = Settings.Layout == 1;
    if (columns) {
        // Exactly n cells between the left and the right margin.
        l.C = (l.Wr - l.Left - (n - 1) * l.D) / n;
    } else {
        // n rows between the top and the bottom margin, a gap below every row for its captions
        // and one centimetre more below the last.
        l.C = (l.Ht - Settings.Rand.Bottom - n * l.D - 1) / n;
    }
    const double step = l.C + l.D;
    if (!(l.C > 0.0) || !std::isfinite(l.C) || !(step > 0.0) || !std::isfinite(step))
        return l;

    // The counts come from the settings alone, so that the cell side computed to fit n of them
    // gives n, whatever the last bits of the sums say.
    if (columns) {
        l.Across = std::max(Settings.LayoutCount, 1);
        // A row's cells may reach 0.1 cm below the bottom margin.
        l.Down = CellsThatFit(l.Ht - l.C - (Settings.Rand.Bottom - 0.1), step);
    } else {
        l.Across = CellsThatFit(l.Wr - l.Left - l.C, step);
        l.Down = std::max(Settings.LayoutCount, 1);
    }
    return l;
}

TCellCursor::TCellCursor(const TSheetLayout& Layout)
    : FLayout(Layout)
{
    StartPage();
}

void TCellCursor::StartPage()
{
    FColumn = 0;
    FRow = 0;
    FX = FLayout.Left;
    FY = FLayout.Ht - FLayout.C;
}

bool TCellCursor::MoveOn()
{
    // The index decides the breaks. The corner goes on by a step at a time, as it always did, so
    // that the document's rounded numbers stay the same; the sum's last bits no longer decide
    // anything.
    if (++FColumn < FLayout.Across) {
        FX = FX + FLayout.C + FLayout.D;
        return false;
    }
    FColumn = 0;
    FX = FLayout.Left;
    if (++FRow < FLayout.Down) {
        FY = FY - FLayout.C - FLayout.D;
        return false;
    }
    StartPage();
    return true;
}
