// The total brought to the school's scale: worked by hand, rounded in whole steps.
#include "exam/mark_scale.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    float total, max;
    int scale;
    RoundingStep step;
    bool up;
    const char* expected; // with a decimal comma; "" for no mark
};

class ScaleMark : public testing::TestWithParam<Case> {};

TEST_P(ScaleMark, GivesTheMarkWorkedByHand)
{
    const Case c = GetParam();
    MarkScale scale;
    scale.scale = c.scale;
    scale.step = c.step;
    scale.up = c.up;
    const std::optional<ScaledMark> mark = scale_mark(c.total, c.max, scale);
    EXPECT_EQ(mark ? mark->text(u',') : QString(), QString::fromUtf8(c.expected));
}

using S = RoundingStep;
INSTANTIATE_TEST_SUITE_P(
    Table, ScaleMark,
    testing::Values(
        // 14,5 / 37 on 20 is 7,8378…
        Case{14.5f, 37, 20, S::Hundredth, false, "7,84"}, Case{14.5f, 37, 20, S::Tenth, false, "7,8"},
        Case{14.5f, 37, 20, S::Quarter, false, "7,75"}, Case{14.5f, 37, 20, S::Half, false, "8"},
        Case{14.5f, 37, 20, S::Point, false, "8"},
        Case{14.5f, 37, 20, S::Hundredth, true, "7,84"}, Case{14.5f, 37, 20, S::Tenth, true, "7,9"},
        Case{14.5f, 37, 20, S::Quarter, true, "8"}, Case{14.5f, 37, 20, S::Half, true, "8"},
        Case{14.5f, 37, 20, S::Point, true, "8"},
        // 18,5 / 37 on 20 is 10 exactly, at every step, either way.
        Case{18.5f, 37, 20, S::Hundredth, false, "10"}, Case{18.5f, 37, 20, S::Tenth, false, "10"},
        Case{18.5f, 37, 20, S::Quarter, false, "10"}, Case{18.5f, 37, 20, S::Half, false, "10"},
        Case{18.5f, 37, 20, S::Point, false, "10"},
        Case{18.5f, 37, 20, S::Hundredth, true, "10"}, Case{18.5f, 37, 20, S::Tenth, true, "10"},
        Case{18.5f, 37, 20, S::Quarter, true, "10"}, Case{18.5f, 37, 20, S::Half, true, "10"},
        Case{18.5f, 37, 20, S::Point, true, "10"},
        // Exactly half a step: 15,67 / 40 on 20 is 7,835 (7,834999… in binary), which goes up.
        Case{15.67f, 40, 20, S::Hundredth, false, "7,84"},
        // 18,5 / 40 on 20 is 9,25: half a step of the half point and of the tenth, up; a quarter
        // below the half of the point, down.
        Case{18.5f, 40, 20, S::Half, false, "9,5"}, Case{18.5f, 40, 20, S::Tenth, false, "9,3"},
        Case{18.5f, 40, 20, S::Quarter, false, "9,25"}, Case{18.5f, 40, 20, S::Point, false, "9"},
        // 0,3 is 0,30000001… as a Single: on 10 it is 3, not 3,01 always up.
        Case{0.3f, 1, 10, S::Hundredth, true, "3"},
        // Other scales; no mark over a barême of no points; a negative total is 0.
        Case{14.5f, 37, 1000, S::Point, false, "392"}, Case{36, 37, 1, S::Tenth, false, "1"},
        Case{14.5f, 37, 100, S::Hundredth, false, "39,19"}, Case{5, 0, 20, S::Hundredth, false, ""},
        Case{-2, 37, 20, S::Point, true, "0"}, Case{0, 37, 20, S::Hundredth, true, "0"},
        // A total above the barême's (a mark typed in the grid) is not cut.
        Case{40, 37, 20, S::Hundredth, false, "21,62"}));

TEST(MarkScale, StepsRoundTripThroughTheirHundredths)
{
    for (RoundingStep step : {S::Hundredth, S::Tenth, S::Quarter, S::Half, S::Point})
        EXPECT_EQ(step_of_hundredths(step_hundredths(step)), step);
    EXPECT_EQ(step_of_hundredths(20), std::nullopt);
    EXPECT_EQ(rounding_step_names().size(), 5);
}

TEST(MarkScale, TheIncompleteWordMustPasteAsOneTextCell)
{
    for (const char* good : {"Inc", "NR", "incomplète", "N.Not"})
        EXPECT_TRUE(valid_incomplete_word(QString::fromUtf8(good))) << good;
    for (const char* bad : {"", " Inc", "In\tc", "In\nc", "12", "3.5", "beaucoup trop long"})
        EXPECT_FALSE(valid_incomplete_word(QString::fromUtf8(bad))) << bad;
    MarkScale scale;
    EXPECT_TRUE(scale.valid());
    scale.scale = 0;
    EXPECT_FALSE(scale.valid());
    scale.scale = 1001;
    EXPECT_FALSE(scale.valid());
}

} // namespace
