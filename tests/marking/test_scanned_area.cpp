// Where a question lies on a candidate's scanned page: the maps composed by hand, and which
// filed page belongs to which candidate.
#include "marking/scanned_area.h"

#include <gtest/gtest.h>
#include <cmath>

namespace {

void expect_point(QPointF got, QPointF want)
{
    EXPECT_NEAR(got.x(), want.x(), 1e-9);
    EXPECT_NEAR(got.y(), want.y(), 1e-9);
}

} // namespace

// The subject is printed at half size from (10, 20) pt; the page was scanned a quarter turn round
// at 4 pixels per point: scan (x, y) is sheet (100 - y/4, x/4).
TEST(ScannedArea, SubjectPixelsGoToTheScanPixelsThatHoldThem)
{
    const Affine subject_to_sheet{0.5, 0, 0, 0.5, 10, 20};
    const Affine scan_to_sheet{0, 0.25, -0.25, 0, 100, 0};
    const std::optional<Affine> to_scan = subject_to_scan(subject_to_sheet, scan_to_sheet);
    ASSERT_TRUE(to_scan);
    expect_point(map_point(*to_scan, {100, 40}), {160, 160}); // sheet (60, 40)
    expect_point(map_point(*to_scan, {0, 0}), {80, 360});     // sheet (10, 20)
    EXPECT_NEAR(turn_degrees(*to_scan), -90, 1e-9);
    EXPECT_NEAR(turn_degrees(scan_to_sheet), 90, 1e-9);
}

TEST(ScannedArea, AFlatTransformHasNoInverse)
{
    EXPECT_FALSE(inverse_of({1, 2, 2, 4, 5, 6}));
    EXPECT_FALSE(subject_to_scan({1, 0, 0, 1, 0, 0}, {0, 0, 0, 0, 3, 3}));
    const std::optional<Affine> back = inverse_of({2, 0, 0, 4, 6, 8});
    ASSERT_TRUE(back);
    expect_point(map_point(*back, {6, 8}), {0, 0});
    expect_point(map_point(*back, {8, 12}), {1, 1});
}

TEST(ScannedArea, TurnOfASlightlyCrookedScan)
{
    const double a = 3 * 3.14159265358979323846 / 180;
    EXPECT_NEAR(turn_degrees({std::cos(a), std::sin(a), -std::sin(a), std::cos(a), 40, 50}), 3, 1e-9);
    EXPECT_NEAR(turn_degrees({2, 0, 0, 2, 0, 0}), 0, 1e-12);
}

// Copy 1 is candidate 11's, copy 2 candidate 12's, copy 3 was printed blank and never named.
TEST(ScannedArea, OnlyFiledPagesOfACandidatesOwnCopyAreFound)
{
    auto page = [](qint64 id, PageState state, int copy, int number) {
        ScannedPage p;
        p.id = id;
        p.state = state;
        p.copy = copy;
        p.page = number;
        return p;
    };
    const ScannedCopies scans({{1, 11}, {2, 12}, {3, 0}},
                              {page(101, PageState::kFiled, 1, 1), page(102, PageState::kDouble, 1, 2),
                               page(103, PageState::kDiscarded, 2, 1), page(104, PageState::kFiled, 2, 2),
                               page(105, PageState::kFiled, 3, 1), page(106, PageState::kUnrecognised, 0, 0)});
    EXPECT_FALSE(scans.empty());
    const struct {
        qint64 candidate;
        int page;
        qint64 found; // 0: none
    } cases[] = {{11, 1, 101}, {11, 2, 0}, {12, 1, 0}, {12, 2, 104}, {0, 1, 0}, {99, 1, 0}, {11, 3, 0}};
    for (const auto& c : cases) {
        const ScannedPage* found = scans.page_of(c.candidate, c.page);
        EXPECT_EQ(found ? found->id : 0, c.found) << c.candidate << " page " << c.page;
    }
    EXPECT_TRUE(ScannedCopies({{1, 11}}, {page(7, PageState::kUnrecognised, 0, 0)}).empty());
}
