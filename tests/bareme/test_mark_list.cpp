#include "bareme/mark_list.h"

#include "test_env.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace {

struct MarkListCase {
    const char* text;
    bool accepted;
    std::vector<float> values; // what the caller's list holds afterwards, up to the marker
};

std::vector<float> parsed_values(const QString& text, float min, float max, bool* accepted)
{
    MarkList marks = empty_mark_list(-1);
    *accepted = parse_mark_list(text, min, max, &marks);
    std::vector<float> values;
    for (float v : marks) {
        if (v == -1)
            break;
        values.push_back(v);
    }
    return values;
}

TEST(MarkList, ListAndSplitForms)
{
    const MarkListCase cases[] = {
        {"1", true, {1}},
        {"0.5;1;1.5;2", true, {0.5f, 1, 1.5f, 2}},
        {"0,5 ; 1", true, {0.5f, 1}},
        {"1;05", true, {1, 5}},
        {".25", true, {0.25f}},
        {"5.", true, {5}},
        {"0 0 5", true, {5}},
        {"2/4", true, {2, 1.5f, 1, 0.5f}},
        {"2/1", true, {2}},
        {"", false, {}},
        {"0", false, {}},
        {"1 2", false, {1}},
        {"1;", false, {1}},
        {"1;;2", false, {1}},
        {"0;1", false, {}},
        {"1;0", false, {1}},
        {"6", false, {}},
        {"1;6;2", false, {1}},
        {"5.25", false, {}},
        {"-1", false, {}},
        {"1.5.2", false, {1.5f}},
        {"2/0", false, {2}},
        {"2/2.5", false, {2}},
        {"2/4;1", false, {2}},
        {"1;2/4", false, {1, 2}},
        {".", false, {}},
        {".0", false, {}},
        // blanks and zeros only; trailing separators; blanks after the last item
        {" 0 00 ", false, {}},
        {"2/", false, {2}},
        {"1 ; 2  ", true, {1, 2}},
        {"2 / 4 ", true, {2, 1.5f, 1, 0.5f}},
        {".05", true, {0.05f}},
        {"1a", false, {1}},
        {"1;99999999999999999999999999999999999999999999", false, {1}},
        // ten values fit; an eleventh is refused with the first ten written
        {"1;1;1;1;1;1;1;1;1;1", true, std::vector<float>(10, 1)},
        {"1;1;1;1;1;1;1;1;1;1;1", false, std::vector<float>(10, 1)},
    };
    for (const MarkListCase& c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        bool accepted = false;
        EXPECT_EQ(parsed_values(c.text, 0, 5, &accepted), c.values);
        EXPECT_EQ(accepted, c.accepted);
        EXPECT_EQ(parse_mark_list(c.text, 0, 5), c.accepted) << "validation alone";
    }
}

// Split values shown to seven significant digits, as the marks are shown: each is a × (n − k) / n
// rounded once, so the last digit is never off by one.
TEST(MarkList, SplitValuesAreRoundedOnce)
{
    const struct {
        const char* text;
        QStringList shown;
    } cases[] = {
        {"1/3", {"1", "0.6666667", "0.3333333"}},
        {"5/7", {"5", "4.285714", "3.571429", "2.857143", "2.142857", "1.428571", "0.7142857"}},
        {"2/3", {"2", "1.333333", "0.6666667"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        bool accepted = false;
        QStringList shown;
        for (float v : parsed_values(c.text, 0, 10, &accepted))
            shown << QString::number(v, 'g', 7);
        EXPECT_TRUE(accepted);
        EXPECT_EQ(shown, c.shown);
    }
}

TEST(MarkList, BoundsApplyToEveryItem)
{
    const struct {
        const char* text;
        float min, max;
        bool accepted;
        std::vector<float> values;
    } cases[] = {
        {"1/10", 0, 5, false, {1}},          // the divisor is an item too
        {"1/10", 0, 20, true, {1, 0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f, 0.1f}},
        {"1/11", 0, 20, false, {1}},         // eleven values would not fit
        {"0.000000000000000000000000000000000000000000002/10", 0, 20, false, {2e-45f}}, // parts round to 0
        {"0.5;1", 1, 5, false, {}},          // below a minimum above 0
        {"12", 0, 20, true, {12}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        bool accepted = false;
        EXPECT_EQ(parsed_values(c.text, c.min, c.max, &accepted), c.values);
        EXPECT_EQ(accepted, c.accepted);
    }
}

// The caller's end marker stays after the last value, whatever form the list has.
TEST(MarkList, LeavesTheEndMarkerAfterTheValues)
{
    for (const char* text : {"0,5;1", "2/4", "1;2;3;4;5;1;2;3;4;5"}) {
        SCOPED_TRACE(text);
        MarkList marks = empty_mark_list(-7);
        ASSERT_TRUE(parse_mark_list(text, 0, 5, &marks));
        const auto end = std::find(marks.begin(), marks.end(), -7.0f);
        ASSERT_NE(end, marks.end());
        EXPECT_TRUE(std::all_of(end, marks.end(), [](float v) { return v == -7.0f; }));
    }
}

// A question's maximum: the largest mark, wherever it stands in the list; a list refused part
// way counts by the marks read before the refusal.
TEST(MarkList, LargestMark)
{
    const std::pair<const char*, float> cases[] = {
        {"0.5;1;2", 2}, {"2;0.5", 2}, {"2/4", 2}, {"1;7;2", 1}, {"7", 0}, {"", 0}};
    for (const auto& [text, largest] : cases)
        EXPECT_EQ(largest_mark(text, 0, 5), largest) << text;
}

// Two lists are the same when they give the same marks, however written.
TEST(MarkList, SameMarks)
{
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"0.5;1;1,5", "0,5;1;1.5", true},
        {"0.5;1;2", "0,50 ; 1 ; 2", true},
        {"2;1;0.5", "0.5;1;2", true},
        {"2/4", "2;1.5;1;0.5", true},
        {"2/4", "2/2", false},
        {"0.5;1", "0.5;1;1.5", false},
        {"1", "1.0", true},
        {"abc", "abc", true},
        {"abc", "1", false},
        {"1;;2", "1;2", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(same_marks(c.a, c.b), c.same) << c.a << " / " << c.b;
        EXPECT_EQ(same_marks(c.b, c.a), c.same) << c.b << " / " << c.a;
    }
}

} // namespace
