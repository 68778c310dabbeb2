#include "lib/widgets/DialogPlacement.h"

#include "widgets/WidgetTestHelper.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct TFitCase
{
    const char* Name;
    QRect WorkArea;
    QPoint In;
    QSize Size;
    QPoint Expected;
};

class FitIntoWorkAreaTest : public testing::TestWithParam<TFitCase>
{
};

TEST_P(FitIntoWorkAreaTest, MovesTheWindowByTheEdgeRules)
{
    const TFitCase& c = GetParam();
    int x = c.In.x();
    int y = c.In.y();
    FitIntoWorkArea(c.WorkArea, x, y, c.Size.width(), c.Size.height());
    EXPECT_EQ(QPoint(x, y), c.Expected);
}

const QRect FullHd(0, 0, 1920, 1040);

INSTANTIATE_TEST_SUITE_P(Placement, FitIntoWorkAreaTest,
    testing::Values(
        // A click 50 px from the bottom right corner: 20 px inside the right edge, 30 above
        // the bottom one.
        TFitCase { "NearBottomRight", FullHd, { 1870, 990 }, { 316, 171 }, { 1584, 839 } },
        TFitCase { "Inside", FullHd, { 5, 5 }, { 316, 171 }, { 5, 5 } },
        // A taskbar at the top: the work area starts at 0, 40.
        TFitCase { "AboveTopEdge", QRect(0, 40, 1920, 1000), { 5, 5 }, { 316, 171 }, { 5, 60 } },
        // Touching the right and the bottom edge is still inside.
        TFitCase { "TouchingEdges", FullHd, { 1604, 869 }, { 316, 171 }, { 1604, 869 } },
        TFitCase { "OnePixelOver", FullHd, { 1605, 870 }, { 316, 171 }, { 1584, 839 } },
        TFitCase {
            "LeftOfLeftEdge", QRect(100, 0, 800, 600), { 50, 10 }, { 200, 100 }, { 120, 10 } },
        // Wider and higher than the work area: 20 px from the left and top edges.
        TFitCase {
            "LargerThanArea", QRect(0, 0, 800, 600), { 300, 300 }, { 1000, 700 }, { 20, 20 } },
        // A monitor left of the primary one has negative coordinates.
        TFitCase { "NegativeMonitor", QRect(-1280, 0, 1280, 1024), { -100, 1000 }, { 316, 171 },
            { -336, 823 } }),
    [](const testing::TestParamInfo<TFitCase>& Info) { return std::string(Info.param.Name); });

// A window that can be resized, without a frame yet: it is made no larger than the work area
// less the distances kept from its edges, and never smaller than its minimum size.
TEST(DialogPlacementTest, FitSizeIntoWorkAreaLeavesTheEdgeDistances)
{
    const QRect small(0, 0, 640, 512);
    const struct
    {
        const char* Name;
        QSize Size;
        QSize Minimum;
        QSize Expected;
    } cases[] = {
        { "fits", { 408, 406 }, { 0, 0 }, { 408, 406 } },
        { "just fits", { 600, 462 }, { 0, 0 }, { 600, 462 } },
        { "too wide", { 801, 406 }, { 0, 0 }, { 600, 406 } },
        { "too high", { 640, 760 }, { 0, 0 }, { 600, 462 } },
        { "not below the minimum", { 801, 406 }, { 620, 100 }, { 620, 406 } },
    };
    for (const auto& c : cases) {
        QDialog dialog;
        dialog.setMinimumSize(c.Minimum);
        EXPECT_EQ(FitSizeIntoWorkArea(&dialog, small, c.Size), c.Expected) << c.Name;
    }
}

TEST(DialogPlacementTest, FitFormIntoWorkAreaMakesALargeWindowSmallerAndMovesItIn)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QDialog dialog;
    dialog.resize(area.width() + 100, 300);
    dialog.move(area.topLeft());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    FitFormIntoWorkArea(&dialog);
    EXPECT_TRUE(area.contains(dialog.frameGeometry()));
    EXPECT_EQ(dialog.height(), 300);
}

QRect PrimaryWorkArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

TEST(DialogPlacementTest, WorkAreaIsThatOfTheNearestScreen)
{
    const QRect area = PrimaryWorkArea();
    EXPECT_EQ(WorkAreaAt(area.center()), area);
    // A point far away from every monitor still gets the nearest one.
    EXPECT_EQ(WorkAreaAt(area.bottomRight() + QPoint(5000, 5000)), area);
}

TEST(DialogPlacementTest, PlaceFormAtPointPutsTheCornerThereAndKeepsItInside)
{
    const QRect area = PrimaryWorkArea();
    QDialog dialog;
    dialog.resize(316, 171);
    PlaceFormAtPoint(&dialog, area.topLeft() + QPoint(5, 5));
    EXPECT_EQ(dialog.pos(), area.topLeft() + QPoint(5, 5));

    const QPoint corner(area.x() + area.width() - 50, area.y() + area.height() - 50);
    PlaceFormAtPoint(&dialog, corner);
    EXPECT_EQ(dialog.pos(),
        QPoint(area.x() + area.width() - 316 - 20, area.y() + area.height() - 171 - 30));
    dialog.show();
    EXPECT_TRUE(area.contains(dialog.frameGeometry()));
}

TEST(DialogPlacementTest, NegativeCoordinateCentresTheDialogWhenShown)
{
    const QRect area = PrimaryWorkArea();
    for (const QPoint position : { QPoint(-1, -1), QPoint(-300, 200), QPoint(200, -300) }) {
        QDialog dialog;
        dialog.move(3, 3);
        dialog.resize(200, 100);
        PlaceFormAtPoint(&dialog, position);
        // The size set after placing counts: the dialog is centred as it is shown.
        dialog.resize(300, 150);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        const QPoint centre = dialog.frameGeometry().center();
        EXPECT_LE(std::abs(centre.x() - area.center().x()), 1) << position.x();
        EXPECT_LE(std::abs(centre.y() - area.center().y()), 1) << position.y();
    }
}

TEST(DialogPlacementTest, FitFormIntoWorkAreaMovesAFormThatSticksOut)
{
    const QRect area = PrimaryWorkArea();
    QDialog dialog;
    dialog.resize(200, 100);
    dialog.move(area.x() + area.width() - 100, area.y() - 50);
    FitFormIntoWorkArea(&dialog);
    EXPECT_EQ(dialog.pos(), QPoint(area.x() + area.width() - 220, area.y() + 20));
}

} // namespace
