/*
 * Checks the page view's geometry helpers against hand-worked numbers. The helpers cover
 * conversion between frame and source pixels under a zoom and a scroll offset, rescaling a value
 * when the zoom changes, fitting zoom, scaled size, scroll-bar limits and ranges, and the
 * rectangles copied and grey-filled when painting. They also cover where presses and pointers
 * count, clamping of drag corners, box ordering and clipping, and scrolling an area into view.
 */
#include "page/page_geometry.h"

#include "test_env.h"

#include <gtest/gtest.h>

using namespace page;

TEST(PageGeometry, TransformsRoundHalvesToEven)
{
    // Both bars at 0, zoom 0.5.
    EXPECT_EQ(frame_to_source(101, 0.5f, 0), 202);
    EXPECT_EQ(frame_to_source(40, 0.5f, 0), 80);
    // Halves round to the even neighbour, so 101.5 goes up to 102 while 100.5 goes down to 100.
    EXPECT_EQ(source_to_frame(203, 0.5f, 0), 102); // nearest(101.5)
    EXPECT_EQ(source_to_frame(201, 0.5f, 0), 100); // nearest(100.5)
    EXPECT_EQ(source_to_frame(80, 0.5f, 0), 40);
    // Scrolled: the offset is in zoomed pixels.
    EXPECT_EQ(frame_to_source(10, 2.0f, 150), 80);
    EXPECT_EQ(source_to_frame(80, 2.0f, 150), 10);
    EXPECT_EQ(source_to_frame(10, 2.0f, 150), -130);
    // A drag at 50% from (10, 20) to (110, 220).
    EXPECT_EQ(box_to_source({10, 20, 110, 220}, 0.5f, 0, 0), (Box{20, 40, 220, 440}));
    EXPECT_EQ(box_to_frame({20, 40, 220, 440}, 0.5f, 0, 0), (Box{10, 20, 110, 220}));
    // A coordinate too large for the frame is held at 2^30 instead of overflowing.
    EXPECT_EQ(source_to_frame(2000000000, 2.0f, 0), 1 << 30);
    EXPECT_EQ(source_to_frame(-2000000000, 2.0f, 0), -(1 << 30));
}

TEST(PageGeometry, ZoomChangeKeepsTheSourcePointAtTheOrigin)
{
    // The value is scaled by new zoom over old zoom and capped at the given maximum: 150 * 2 = 300
    // under 5000, but capped to 200 in the last case.
    const int at_200 = rescaled_value(150, 1.0f, 2.0f, 5000);
    EXPECT_EQ(at_200, 300);
    EXPECT_EQ(rescaled_value(at_200, 2.0f, 1.0f, 5000), 150);
    EXPECT_EQ(rescaled_value(150, 1.0f, 2.0f, 200), 200) << "limited by the new maximum";
}

TEST(PageGeometry, FittingZoomAndLimits)
{
    // 853 / 1000 gives 0.853, which as a percentage rounds to 85.
    EXPECT_EQ(fitting_zoom(853, 1000), 0.853f);
    EXPECT_EQ(nearest(double(fitting_zoom(853, 1000)) * 100), 85);
    // 2480 * 0.33 = 818.4 rounds to 818, and 3508 * 0.33 = 1157.64 rounds to 1158.
    EXPECT_EQ(scaled_size({2480, 3508}, 0.33f), QSize(818, 1158));
    EXPECT_TRUE(fits_scroll_limits({2480, 3508}, 2.0f));
    EXPECT_TRUE(fits_scroll_limits({16383, 100}, 2.0f));   // 32766
    EXPECT_FALSE(fits_scroll_limits({16384, 100}, 2.0f));  // 32768
    // Height is checked too: 20000 * 2 = 40000 is past the same limit as 32768.
    EXPECT_FALSE(fits_scroll_limits({100, 20000}, 2.0f));
}

TEST(PageGeometry, ScrollRangesOfAnA4ScanInA1000x800Frame)
{
    struct Row {
        float zoom;
        ScrollRange horizontal, vertical;
    };
    // Worked by hand: large = nearest(frame² / scaled) (+ 1 vertically), small = large / 10 + 1.
    const Row rows[] = {
        {0.33f, {0, 0, 0}, {358, 554, 56}},          // 818 x 1158: 640000 / 1158 = 552.7
        {1.0f, {1480, 403, 41}, {2708, 183, 19}},    // 1000000 / 2480 = 403.2, 640000 / 3508 = 182.4
        {2.0f, {3960, 202, 21}, {6216, 92, 10}},     // 1000000 / 4960 = 201.6, 640000 / 7016 = 91.2
    };
    // At 1.0 the horizontal maximum is 2480 - 1000 = 1480 and the vertical one 3508 - 800 = 2708.
    // At 0.33 the 818-wide image is narrower than the frame, so the horizontal range is all zeros.
    for (const Row& row : rows) {
        const QSize scaled = scaled_size({2480, 3508}, row.zoom);
        EXPECT_EQ(horizontal_range(1000, scaled.width()), row.horizontal) << row.zoom;
        EXPECT_EQ(vertical_range(800, scaled.height()), row.vertical) << row.zoom;
    }
    EXPECT_EQ(horizontal_range(500, 500), ScrollRange{}) << "an image as wide as the frame does not scroll";
}

TEST(PageGeometry, CopyRectangles)
{
    // A 400 x 300 image at 100% in a 1000 x 800 frame: all of it, grey right and below.
    PageCopy small = page_copy({400, 300}, 1.0f, 0, 0, {1000, 800});
    EXPECT_EQ(small.source, QRect(0, 0, 400, 300));
    EXPECT_EQ(small.destination, QRect(0, 0, 400, 300));
    EXPECT_EQ(small.right_fill, QRect(QPoint(400, 0), QPoint(999, 799)));
    EXPECT_EQ(small.bottom_fill, QRect(QPoint(0, 300), QPoint(999, 799)));

    // An A4 scan at 50%, scrolled by (100, 300): source from (200, 600), 2000 x 1600 of it.
    PageCopy big = page_copy({2480, 3508}, 0.5f, 100, 300, {1000, 800});
    // A scroll of (100, 300) at 0.5 starts the source at (200, 600), and the 1000 x 800 frame
    // covers 2000 x 1600 source pixels, so nothing is left to fill.
    EXPECT_EQ(big.source, QRect(200, 600, 2000, 1600));
    EXPECT_EQ(big.destination, QRect(0, 0, 1000, 800));
    EXPECT_TRUE(big.right_fill.isNull());
    EXPECT_TRUE(big.bottom_fill.isNull());

    // Scrolled to the end at 200%: what is left of the image is narrower than the frame.
    PageCopy end = page_copy({2480, 3508}, 2.0f, 4000, 0, {1000, 800});
    // At 200% a scroll of 4000 starts at source column 2000, leaving 480 columns, drawn 960 wide.
    // Frame columns 960 to 999 are filled, and the 800 rows cover 400 source rows.
    EXPECT_EQ(end.source, QRect(2000, 0, 480, 400));
    EXPECT_EQ(end.destination, QRect(0, 0, 960, 800));
    EXPECT_EQ(end.right_fill, QRect(QPoint(960, 0), QPoint(999, 799)));

    // An empty image draws nothing, and the right fill takes the whole frame.
    PageCopy none = page_copy({0, 0}, 1.0f, 0, 0, {300, 200});
    EXPECT_TRUE(none.destination.isEmpty());
    EXPECT_EQ(none.right_fill, QRect(0, 0, 300, 200));
}

TEST(PageGeometry, WherePressesAndPointersCount)
{
    const QSize scaled(500, 400);
    // Presses count from column 1, while the pointer counts from column 0. Both stop before the
    // scaled width and height, and inside_box includes the box's own edges.
    EXPECT_FALSE(press_on_image({0, 10}, scaled));
    EXPECT_TRUE(press_on_image({1, 1}, scaled));
    EXPECT_FALSE(press_on_image({500, 10}, scaled));
    EXPECT_TRUE(press_on_image({499, 399}, scaled));
    EXPECT_TRUE(pointer_on_image({0, 0}, scaled));
    EXPECT_FALSE(pointer_on_image({-1, 0}, scaled));
    EXPECT_FALSE(pointer_on_image({10, 400}, scaled));
    const Box box{10, 20, 110, 220};
    EXPECT_TRUE(inside_box({10, 220}, box));
    EXPECT_FALSE(inside_box({9, 100}, box));
    EXPECT_FALSE(inside_box({50, 221}, box));
}

TEST(PageGeometry, DragClamps)
{
    struct Row {
        QPointF pointer;
        QSize scaled, frame;
        QPoint corner;
    };
    // On a large image the corner is held 5 pixels inside the frame, at (995, 795). On a small
    // image it is held on its last column and row. It is never held below pixel 2.
    const Row rows[] = {
        {{300, 200}, {1240, 1754}, {1000, 800}, {300, 200}},
        {{2000, 2000}, {1240, 1754}, {1000, 800}, {995, 795}}, // 5 pixels inside the frame's edges
        {{2000, 2000}, {600, 700}, {1000, 800}, {599, 699}},   // on the last image column and row
        {{-50, 1}, {600, 700}, {1000, 800}, {2, 2}},           // never left of or above pixel 2
        {{100.5, 30.5}, {600, 700}, {1000, 800}, {100, 30}},   // halves to even
    };
    for (const Row& row : rows)
        EXPECT_EQ(selection_corner(row.pointer, row.scaled, row.frame), row.corner) << row.pointer.x();

    const Box sel{10, 20, 110, 220};
    // The mark corner is held one pixel inside the selection, at 11..109 and 21..219.
    EXPECT_EQ(mark_corner({50, 60}, sel), QPoint(50, 60));
    EXPECT_EQ(mark_corner({500, 500}, sel), QPoint(109, 219));
    EXPECT_EQ(mark_corner({0, 0}, sel), QPoint(11, 21));
}

TEST(PageGeometry, OrderSizeAndClipping)
{
    EXPECT_EQ(ordered({110, 220, 10, 20}), (Box{10, 20, 110, 220}));
    // A box needs at least 5 pixels each way: 14 - 10 = 4 is refused, while 15 - 10 = 5 is kept.
    EXPECT_FALSE(big_enough({10, 10, 14, 100}));
    EXPECT_TRUE(big_enough({10, 10, 15, 100}));
    EXPECT_FALSE(big_enough({10, 10, 100, 14}));
    // The mark is clipped to the selection's inner box, so x goes to 11..109 while y 30..40 is
    // already inside.
    EXPECT_EQ(clipped_mark({0, 30, 500, 40}, {10, 20, 110, 220}), (Box{11, 30, 109, 40}));
    EXPECT_EQ(inner_box({10, 20, 110, 220}), (Box{11, 21, 109, 219}));
}

TEST(PageGeometry, BringIntoView)
{
    // Frame 800 wide, bar at 100 of 1480: an area from 900 to 1200 on the frame.
    EXPECT_EQ(bring_into_view(100, 1480, 900, 1200, 800), 504) << "right edge 4 pixels inside";
    EXPECT_EQ(bring_into_view(500, 1480, -200, 100, 800), 296) << "left edge 4 pixels inside";
    EXPECT_EQ(bring_into_view(100, 1480, 10, 700, 800), 100) << "already visible";
    // 1400 + 400 + 4 = 1804 is capped at 1480, and 2 - 3 - 4 = -5 is raised to 0.
    EXPECT_EQ(bring_into_view(1400, 1480, 100, 1200, 800), 1480) << "limited by the maximum";
    EXPECT_EQ(bring_into_view(2, 1480, -3, 100, 800), 0) << "never below 0";
}
