#include "job/sheet/SheetLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Far below what a printer draws, far above the last bits of a sum of lengths: a cell this much
// beyond an edge is on it.
constexpr double Slack = 1e-6; // cm

struct TPaper
{
    const char* Name;
    TFPoint Size;
};

const TPaper Papers[] = { { "A4", { 21.0, 29.6 } }, { "A3", { 29.7, 42.0 } },
    { "Letter", { 21.59, 27.94 } }, { "A5", { 14.8, 21.0 } } };
const TFRect MarginSets[] = { { 0.5, 0.5, 0.5, 0.5 }, { 0.0, 0.0, 0.0, 0.0 },
    { 1.5, 0.3, 2.0, 1.0 }, { 2.5, 2.5, 2.5, 2.5 } };
const double Gaps[] = { 0.0, 0.3, 1.0, 1.7, 3.0 };

// The corners of one page's cells as the cursor gives them, split into rows where the height
// changes, as a reader of the document would see them.
std::vector<std::vector<TFPoint>> PageRows(TCellCursor& Cursor)
{
    std::vector<std::vector<TFPoint>> rows;
    bool pageFull = false;
    for (int cells = 0; !pageFull && cells < 100000; ++cells) {
        const TFPoint corner = Cursor.Corner();
        if (rows.empty() || rows.back().front().Y != corner.Y)
            rows.emplace_back();
        rows.back().push_back(corner);
        pageFull = Cursor.MoveOn();
    }
    EXPECT_TRUE(pageFull) << "no page break after 100000 cells";
    return rows;
}

struct TSheetCase
{
    std::string What;
    JobSettings Settings;
};

// Every paper, margin set and gap in both orientations and modes, n = 1..10.
std::vector<TSheetCase> AllSheets()
{
    std::vector<TSheetCase> cases;
    for (const TPaper& paper : Papers) {
        for (const TFRect& margins : MarginSets) {
            for (const double gap : Gaps) {
                for (const bool landscape : { false, true }) {
                    for (const int layout : { 1, 0 }) {
                        for (int n = 1; n <= 10; ++n) {
                            JobSettings s;
                            s.PapSize = paper.Size;
                            s.Rand = margins;
                            s.Distance = gap;
                            s.Landscape = landscape;
                            s.Layout = layout;
                            s.LayoutCount = n;
                            const std::string what = std::string(paper.Name)
                                + (landscape ? " landscape" : " portrait")
                                + (layout == 1 ? ", columns " : ", rows ") + std::to_string(n)
                                + ", margins " + std::to_string(margins.Left) + " "
                                + std::to_string(margins.Top) + " " + std::to_string(margins.Right)
                                + " " + std::to_string(margins.Bottom) + ", gap "
                                + std::to_string(gap);
                            cases.push_back({ what, s });
                        }
                    }
                }
            }
        }
    }
    return cases;
}

// Every row of a page holds the count asked for in columns, every page the rows asked for in
// rows; the other way as many as fit (at least one); no cell leaves the printable area, down to
// 0.1 cm below the bottom margin; the next page starts again at the top left.
TEST(SheetLayoutTest, GivesTheCountAskedForAndAsManyAsFitTheOtherWay)
{
    int layouts = 0;
    for (const TSheetCase& c : AllSheets()) {
        const JobSettings& s = c.Settings;
        const TSheetLayout l = SheetLayout(s);
        if (!(l.C > 0.0))
            continue; // the job refuses it
        ++layouts;
        SCOPED_TRACE(c.What);

        TCellCursor cursor(l);
        const TFPoint first = cursor.Corner();
        const auto rows = PageRows(cursor);
        ASSERT_FALSE(rows.empty());
        const std::size_t across = rows.front().size();
        for (const auto& row : rows)
            ASSERT_EQ(row.size(), across);
        const auto n = static_cast<std::size_t>(s.LayoutCount);
        if (s.Layout == 1)
            EXPECT_EQ(across, n);
        else
            EXPECT_EQ(rows.size(), n);

        const double bottom = s.Rand.Bottom - 0.1;
        const bool oneFitsAcross = l.Left + l.C <= l.Wr + Slack;
        const bool oneFitsDown = l.Ht - l.C >= bottom - Slack;
        for (const auto& row : rows) {
            for (std::size_t i = 0; i < row.size(); ++i) {
                const TFPoint p = row[i];
                EXPECT_GE(p.X, l.Left - Slack);
                EXPECT_LE(p.Y + l.C, l.Ht + Slack);
                if (oneFitsAcross) {
                    EXPECT_LE(p.X + l.C, l.Wr + Slack);
                }
                if (oneFitsDown) {
                    EXPECT_GE(p.Y, bottom - Slack);
                }
                if (i > 0) {
                    EXPECT_NEAR(p.X - row[i - 1].X, l.C + l.D, Slack);
                }
            }
        }
        // One more cell in the direction that takes as many as fit would leave the printable
        // area; where not even one fits, one is placed.
        if (s.Layout == 1) {
            EXPECT_LT(rows.back().front().Y - l.C - l.D, bottom - Slack);
            if (!oneFitsDown) {
                EXPECT_EQ(rows.size(), 1u);
            }
        } else {
            EXPECT_GT(rows.front().back().X + l.C + l.D + l.C, l.Wr + Slack);
            if (!oneFitsAcross) {
                EXPECT_EQ(across, 1u);
            }
        }
        EXPECT_EQ(cursor.Corner().X, first.X);
        EXPECT_EQ(cursor.Corner().Y, first.Y);
        if (HasFailure())
            return; // one layout's failures are enough to read
    }
    // Most of the table leaves room for a cell.
    EXPECT_GT(layouts, 2500);
}

} // namespace
