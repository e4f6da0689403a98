/*
 * Tests the number helpers of util/numbers.h. signed_text is checked on its own and again under
 * French to show it ignores the locale. general_text is checked under French and C to show it
 * follows the default locale. lenient_number is checked on odd input, round_half_even on halves,
 * and min_of, max_of and swap_values on plain values.
 */
#include "util/numbers.h"

#include "test_env.h"

#include <gtest/gtest.h>
#include <cmath>

namespace {

TEST(Numbers, SignedText)
{
    const struct {
        double value;
        const char* expected;
    } cases[] = {
        {10, " 10"}, {2.5, " 2.5"}, {0.5, " .5"}, {0, " 0"}, {-3, "-3"}, {-0.25, "-.25"},
        {1, " 1"}, {5, " 5"}, {float(1.0 / 3.0), " .3333333"}, {12.75, " 12.75"}, {1e7, " 1E+07"},
    };
    // Positive values get a leading space, the zero before the point is dropped (" .5"), 1e7
    // switches to "1E+07", and the float 1/3 keeps seven digits.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(signed_text(c.value), QString(c.expected));
    }
}

TEST(Numbers, SignedTextIsTheSameInEveryLocale)
{
    LocaleScope french(QLocale::French);
    EXPECT_EQ(signed_text(2.5), QString(" 2.5"));
}

TEST(Numbers, GeneralTextFollowsTheLocale)
{
    const struct {
        QLocale::Language language;
        float value;
        const char* expected;
    } cases[] = {
        {QLocale::French, 1.5f, "1,5"}, {QLocale::French, 47, "47"}, {QLocale::French, 0.5f, "0,5"},
        {QLocale::French, 12345.5f, "12345,5"}, {QLocale::French, 2.0f / 3.0f, "0,6666667"},
        {QLocale::French, -2.25f, "-2,25"}, {QLocale::C, 1.5f, "1.5"}, {QLocale::C, 0, "0"},
    };
    // The locale's decimal separator is used, with no leading space; the float 2/3 gives seven
    // digits.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        LocaleScope scope(c.language);
        EXPECT_EQ(general_text(c.value), QString(c.expected));
    }
    LocaleScope french(QLocale::French);
    // A double keeps all its digits, unlike the float cases above.
    EXPECT_EQ(general_text(12.345678901234), QString("12,345678901234"));
}

TEST(Numbers, LenientReading)
{
    const struct {
        const char* text;
        double expected;
    } cases[] = {
        {" 10", 10}, {"12.5", 12.5}, {" .5", 0.5}, {"-3", -3}, {"+4", 4}, {"2 5", 25},
        {"1\t2\n3", 123}, {"abc", 0}, {"", 0}, {"10%", 10}, {"12.7.3", 12.7}, {"1e3", 1000},
        {"1E", 1}, {"2e-1x", 0.2}, {"1,5", 1}, {"-", 0}, {".", 0}, {"5.", 5}, {"1d2", 100},
    };
    LocaleScope french(QLocale::French); // the reading never depends on the locale
    // Spaces inside digits are skipped ("2 5" gives 25). Reading stops at the first character that
    // cannot continue the number ("12.7.3" gives 12.7, "1,5" gives 1). "d" works like "e" ("1d2"
    // gives 100), an exponent without digits is ignored, and text with no digits gives 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(lenient_number(c.text), c.expected);
    }
    // Too large a number reads as infinity, and too small as 0.
    EXPECT_TRUE(std::isinf(lenient_number("1e400")));
    EXPECT_EQ(lenient_number("1e-400"), 0.0);
}

TEST(Numbers, RoundingHalvesGoToTheEvenNeighbour)
{
    const struct {
        double value;
        double expected;
    } cases[] = {
        {12.5, 12}, {13.5, 14}, {0.5, 0}, {1.5, 2}, {-2.5, -2}, {2.4, 2}, {2.6, 3}, {-0.6, -1},
    };
    // Exact halves go to the even neighbour (12.5 gives 12, 13.5 gives 14, -2.5 gives -2); other
    // values round to the nearest.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(round_half_even(c.value), c.expected);
    }
}

TEST(Numbers, MinMaxAndSwap)
{
    EXPECT_EQ(min_of(2.5f, 1.5f), 1.5f);
    EXPECT_EQ(max_of(2.5f, 1.5f), 2.5f);
    // Equal ints give that value back.
    EXPECT_EQ(min_of(-1, -1), -1);
    int a = 1, b = 2;
    swap_values(a, b);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);
}

} // namespace
