/*
 * Checks qcm_mark against marks worked out by hand, for a single-answer question and for the three
 * modes of a multiple-answer one. Two templates build a question with a fixed rule, and a case can
 * pass a lambda that changes that rule before the question is returned. Each case pairs the
 * question with one BoxState per choice, and check compares what qcm_mark gives with the expected
 * mark. An empty optional means no mark can be given. Box i of the list stands for choice bit 1 <<
 * i: right is B, and ticking the second box earns b.
 */
#include "bareme/qcm_scoring.h"

#include "test_env.h"

#include <gtest/gtest.h>

namespace {

constexpr BoxState V = BoxState::Vide, C = BoxState::Cochee, N = BoxState::Noircie, D = BoxState::Douteuse;
// C and D already name box states, so the third and fourth choice bits are Cc and Dd; each value
// is a single bit so right can hold several choices OR-ed together.
constexpr uint16_t A = 1, B = 2, Cc = 4, Dd = 8;

// Four choices, B right; 2 points, -0.5 for a wrong answer, 0 for none; floor -1.
QcmQuestion unique_question(void (*change)(QcmRule&) = nullptr)
{
    QcmQuestion question;
    question.choices = 4;
    question.right = B;
    question.rule.b = 2;
    question.rule.m = -0.5;
    question.rule.plancher = -1;
    // The change runs after the defaults, so a case overrides only the fields it sets and keeps
    // the rest, the floor included.
    if (change)
        change(question.rule);
    return question;
}

// Five choices, A, C and D right; 3 points, -1 for wrong; floor -5.
QcmQuestion multiple_question(QcmMode mode, void (*change)(QcmRule&) = nullptr)
{
    QcmQuestion question;
    question.choices = 5;
    question.right = A | Cc | Dd;
    question.rule.kind = QcmKind::Multiple;
    question.rule.mode = mode;
    question.rule.b = 3;
    question.rule.m = -1;
    question.rule.plancher = -5;
    if (change)
        change(question.rule);
    return question;
}

struct Case {
    const char* name;
    QcmQuestion question;
    QVector<BoxState> boxes;
    std::optional<double> mark; // worked by hand
};

void check(const Case& c)
{
    SCOPED_TRACE(c.name);
    const auto mark = qcm_mark(c.question, c.boxes);
    // Presence is asserted first, so the dereferences below only run when both sides hold a mark.
    ASSERT_EQ(mark.has_value(), c.mark.has_value());
    if (mark) {
        // A near-equality check, because expected values such as (4 * 3 - 1) / 5.0 need not match
        // the scorer's rounding bit for bit.
        EXPECT_DOUBLE_EQ(*mark, *c.mark);
    }
}

TEST(QcmScoring, Unique)
{
    // Traced: with e at -2, two ticks give -2, which the floor of -1 raises to -1; with noircir
    // false the filled third box counts as a second tick, and two ticks without e give v, 0 here.
    const Case cases[] = {
        {"none ticked gives v", unique_question(), {V, V, V, V}, 0},
        {"v as set", unique_question([](QcmRule& r) { r.v = 0.25; }), {V, V, V, V}, 0.25},
        {"the right box alone gives b", unique_question(), {V, C, V, V}, 2},
        {"one wrong box alone gives m", unique_question(), {C, V, V, V}, -0.5},
        {"a negative m stops at a floor of 0", unique_question([](QcmRule& r) { r.plancher = 0; }), {V, V, V, C}, 0},
        {"several without e count as none", unique_question([](QcmRule& r) { r.v = 0.25; }), {V, C, C, V}, 0.25},
        {"several with e", unique_question([](QcmRule& r) { r.e = -1; }), {C, C, V, V}, -1},
        {"e below the floor", unique_question([](QcmRule& r) { r.e = -2; }), {C, C, V, V}, -1},
        {"a box filled to cancel beside the right one", unique_question(), {V, C, N, V}, 2},
        {"a filled box counting as ticked makes two", unique_question([](QcmRule& r) { r.noircir = false; }), {V, C, N, V}, 0},
        {"the right box filled to cancel is none", unique_question(), {V, N, V, V}, 0},
        {"the right box filled, counting as ticked", unique_question([](QcmRule& r) { r.noircir = false; }), {V, N, V, V}, 2},
        {"a doubtful box decides nothing", unique_question(), {V, C, V, D}, std::nullopt},
        {"even beside the right answer alone", unique_question(), {D, V, V, V}, std::nullopt},
        {"neutralised gives b to a wrong answer", unique_question([](QcmRule& r) { r.neutralisee = true; }), {C, V, V, V}, 2},
        {"neutralised gives b with a doubtful box", unique_question([](QcmRule& r) { r.neutralisee = true; }), {D, D, V, V}, 2},
        {"boxes not one per choice", unique_question(), {V, C, V}, std::nullopt},
    };
    for (const Case& c : cases)
        check(c);
}

TEST(QcmScoring, MultipleAllOrNothing)
{
    // Binds the mode so each case states only its rule change; any set other than exactly A, C and
    // D gives m, which is -1 here and above the floor of -5.
    const auto q = [](void (*change)(QcmRule&) = nullptr) { return multiple_question(QcmMode::ToutOuRien, change); };
    const Case cases[] = {
        {"exactly the right set", q(), {C, V, C, C, V}, 3},
        {"one right box missing", q(), {C, V, C, V, V}, -1},
        {"one wrong box more", q(), {C, V, C, C, C}, -1},
        {"none ticked gives v", q([](QcmRule& r) { r.v = 0.5; }), {V, V, V, V, V}, 0.5},
        {"m under a floor of 0", q([](QcmRule& r) { r.plancher = 0; }), {C, V, V, V, V}, 0},
        {"a wrong box filled to cancel", q(), {C, N, C, C, V}, 3},
        {"a wrong box filled, counting as ticked", q([](QcmRule& r) { r.noircir = false; }), {C, N, C, C, V}, -1},
        {"doubtful", q(), {C, V, C, C, D}, std::nullopt},
    };
    for (const Case& c : cases)
        check(c);
}

// Each of the five boxes is worth b/5 handled right (ticked and right, or left and wrong), m/5
// handled wrong.
TEST(QcmScoring, MultipleByBox)
{
    const auto q = [](void (*change)(QcmRule&) = nullptr) { return multiple_question(QcmMode::ParCase, change); };
    // Traced for D missed: A, B, C and E handled right give 4 × 3 / 5 = 2.4, D handled wrong gives
    // -1 / 5 = -0.2, total 2.2; every box wrong gives 5 × -1 / 5 = -1.
    const Case cases[] = {
        {"all five right", q(), {C, V, C, C, V}, 3},
        {"D missed: 4 right, 1 wrong", q(), {C, V, C, V, V}, (4 * 3 - 1) / 5.0},
        {"all ticked: 3 right, 2 wrong", q(), {C, C, C, C, C}, (3 * 3 - 2) / 5.0},
        {"only E left right: 1 right, 4 wrong", q(), {V, C, V, V, V}, (3 - 4) / 5.0},
        {"every box wrong", q(), {V, C, V, V, C}, -1},
        {"every box wrong, floor 0", q([](QcmRule& r) { r.plancher = 0; }), {V, C, V, V, C}, 0},
        {"none ticked gives v, not the wrong boxes left", q([](QcmRule& r) { r.v = 0.5; }), {V, V, V, V, V}, 0.5},
        {"C filled to cancel: C missed", q(), {C, V, N, C, V}, (4 * 3 - 1) / 5.0},
        {"C filled, counting as ticked", q([](QcmRule& r) { r.noircir = false; }), {C, V, N, C, V}, 3},
    };
    for (const Case& c : cases)
        check(c);
}

// b/3 for each of the three right boxes ticked, m for each wrong one.
TEST(QcmScoring, MultipleNegativeMarks)
{
    const auto q = [](void (*change)(QcmRule&) = nullptr) { return multiple_question(QcmMode::Negatifs, change); };
    // Traced: one right and two wrong give 3 / 3 - 2 = -1, which the floor of -5 leaves alone; two
    // wrong alone give -2, which a floor of -1.5 raises to -1.5.
    const Case cases[] = {
        {"the three right", q(), {C, V, C, C, V}, 3},
        {"two right", q(), {C, V, C, V, V}, 2},
        {"three right, one wrong", q(), {C, V, C, C, C}, 2},
        {"one right, two wrong", q(), {C, C, V, V, C}, -1},
        {"one right, two wrong, floor 0", q([](QcmRule& r) { r.plancher = 0; }), {C, C, V, V, C}, 0},
        {"two wrong", q(), {V, C, V, V, C}, -2},
        {"two wrong, floor -1,5", q([](QcmRule& r) { r.plancher = -1.5; }), {V, C, V, V, C}, -1.5},
        {"none ticked gives v", q(), {V, V, V, V, V}, 0},
        {"C filled to cancel", q(), {C, V, N, C, V}, 2},
        {"C filled, counting as ticked", q([](QcmRule& r) { r.noircir = false; }), {C, V, N, C, V}, 3},
        {"neutralised", q([](QcmRule& r) { r.neutralisee = true; }), {V, C, V, V, C}, 3},
        {"doubtful", q(), {D, V, C, C, V}, std::nullopt},
    };
    for (const Case& c : cases)
        check(c);
}

TEST(QcmScoring, ADefinitionTheBaremeWouldRefuseHasNoMark)
{
    // A multiple-answer question with right set to 0, and a single-answer one with two right bits,
    // each give an empty optional for a plain tick.
    QcmQuestion no_right = multiple_question(QcmMode::Negatifs);
    no_right.right = 0;
    EXPECT_FALSE(qcm_mark(no_right, {C, V, V, V, V}).has_value());
    QcmQuestion two_right = unique_question();
    two_right.right = A | B;
    EXPECT_FALSE(qcm_mark(two_right, {C, V, V, V}).has_value());
}

} // namespace
