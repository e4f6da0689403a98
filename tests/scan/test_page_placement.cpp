// Placing a page by hand: the corners the teacher clicks, the transform they give, a page taken
// upright as scanned.
#include "scan/page_placement.h"

#include <gtest/gtest.h>

namespace {

using scan::code_corner_points;

TEST(PagePlacement, TheCornersClickedAreTheCodesOuterCorners)
{
    // A4 is 595 × 842 points, Letter 612 × 792; each code 50 points wide, 36 from the edges.
    const struct {
        QSizeF paper;
        std::array<QPointF, 3> corners;
    } cases[] = {
        {{595, 842}, {QPointF(559, 36), QPointF(36, 806), QPointF(559, 806)}},
        {{612, 792}, {QPointF(576, 36), QPointF(36, 756), QPointF(576, 756)}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(code_corner_points(c.paper), c.corners) << c.paper.width();
}

TEST(PagePlacement, ThreeCornersClickedOnAPageScannedSidewaysTurnItBack)
{
    // An A4 sheet fed turned a quarter clockwise at one pixel a point: its point (x, y) lies at
    // pixel (842 − y, x); so the top-right code's corner (559, 36) is at (806, 559), and so on.
    const std::array<QPointF, 3> clicked{QPointF(806, 559), QPointF(36, 36), QPointF(36, 559)};
    const auto transform = scan::transform_from_corners(clicked, {595, 842});
    ASSERT_TRUE(transform);
    EXPECT_EQ(scan::stored_transform(*transform), (std::array<double, 6>{0, -1, 1, 0, 0, 842}));
    // The page's pixel at its scanned top-left corner is the sheet's bottom-left corner.
    EXPECT_EQ(transform->map(QPointF(0, 0)), QPointF(0, 842));
}

TEST(PagePlacement, CornersOnOneLinePlaceNothing)
{
    const std::array<QPointF, 3> clicked{QPointF(10, 10), QPointF(20, 20), QPointF(40, 40)};
    EXPECT_FALSE(scan::transform_from_corners(clicked, {595, 842}));
}

TEST(PagePlacement, APageTakenUprightSpansThePapersWidth)
{
    // 1190 pixels across A4's 595 points: half a point a pixel, both ways, from the top-left corner.
    const QTransform upright = scan::upright_transform({1190, 1700}, {595, 842});
    EXPECT_EQ(scan::stored_transform(upright), (std::array<double, 6>{0.5, 0, 0, 0.5, 0, 0}));
}

} // namespace
