/*
 * Checks the item analysis of a class's marks against figures worked by hand. marks_of feeds one
 * mark row per copy into ItemMarks through add_copy. analyse_items then gives per-question
 * facility, discrimination, efficiency and upper-minus-lower values, and test-wide alpha and SEM.
 * analysis_notes, questions_text and QuestionsModel show those results in French. item_flags and
 * test_flags turn the values, as rounded for display, into warnings and a tint. Other tests cover
 * scaled marks, reversed copy order, copies with a missing mark, flat or negative marks, and
 * classes too small to analyse.
 */
#include "analysis/item_analysis.h"
#include "analysis/questions_model.h"

#include "test_env.h"
#include "no_mark.h"

#include <QAbstractItemModelTester>
#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace {

// Each inner vector must hold one mark per question, in the order of questions, because add_copy
// is given only the raw pointer.
ItemMarks marks_of(const QVector<ItemQuestion>& questions, const QVector<QVector<float>>& copies)
{
    ItemMarks marks(questions);
    for (const QVector<float>& copy : copies)
        marks.add_copy(copy.constData());
    return marks;
}

// Six copies A–F, three questions marked out of 4, 6 and 5.
const QVector<ItemQuestion> kThree{{"Q1", 4}, {"Q2", 6}, {"Q3", 5}};
// Copy totals are 10.5, 11, 10, 7, 6.5 and 2.5 out of 15, with mean 7.92. B and A are the
// strongest copies, F and E the weakest, and no two totals tie.
const QVector<QVector<float>> kSix{{4, 5.5f, 1}, {3, 6, 2}, {3, 4, 3}, {2, 3, 2}, {1, 2, 3.5f}, {0.5f, 1, 1}};

// The ASSERT only leaves this helper, so the other figures are still checked. The 5e-5 tolerance
// matches expected values given to four decimals. Passing q = -1 marks a whole-test figure, which
// the message shows as question 0.
void expect_near(std::optional<double> actual, double expected, const char* what, int q)
{
    ASSERT_TRUE(actual.has_value()) << what << " of question " << q + 1;
    EXPECT_NEAR(*actual, expected, 5e-5) << what << " of question " << q + 1;
}

// Marks and maxima scaled by 1/3 give the same figures (SEM aside); such marks fill every bit
// of the floats, so they take the path where the columns are really sorted.
ItemAnalysis scaled(double scale)
{
    QVector<ItemQuestion> questions = kThree;
    for (ItemQuestion& question : questions)
        question.maximum *= scale;
    QVector<QVector<float>> copies = kSix;
    for (QVector<float>& copy : copies)
        for (float& mark : copy)
            mark = float(mark * scale);
    return analyse_items(marks_of(questions, copies));
}

TEST(ItemAnalysis, SixCopiesThreeQuestions)
{
    struct Row {
        double facility, discrimination, efficiency, upper_lower;
    } expected[] = {
        {0.5625, 0.7902, 0.8462, 0.6875},
        {0.5972, 0.7186, 0.8125, 0.7083},
        {0.4167, -0.1464, -0.1526, -0.1500},
    };
    // Facility, discrimination and alpha are ratios, so scaling by 1/3 leaves them unchanged. The
    // SEM and the maximum are in marks, so they scale with the marks.
    for (const double scale : {1.0, 1.0 / 3}) {
        SCOPED_TRACE(scale);
        const ItemAnalysis a = scaled(scale);
        ASSERT_TRUE(a.analysed());
        EXPECT_EQ(a.complete, 6);
        EXPECT_EQ(a.incomplete, 0);
        ASSERT_EQ(a.items.size(), 3);
        for (int q = 0; q < 3; ++q) {
            expect_near(a.items[q].facility, expected[q].facility, "facility", q);
            expect_near(a.items[q].discrimination, expected[q].discrimination, "discrimination", q);
            expect_near(a.items[q].efficiency, expected[q].efficiency, "efficiency", q);
            expect_near(a.items[q].upper_lower, expected[q].upper_lower, "upper - lower", q);
        }
        // The n − 1 variances are 1.775, 3.84 and 1.04 for the questions and 10.56 for the totals.
        // This gives α = 3/2 × (1 − 6.66 / 10.56) ≈ 0.553 and SEM = 3.25 × √(1 − α) ≈ 2.17.
        expect_near(a.test.alpha, 0.5526, "alpha", -1);
        expect_near(a.test.sem, 2.1718 * scale, "SEM", -1);
        EXPECT_NEAR(a.test.maximum, 15 * scale, 1e-12);
    }

    // The same class whatever the order of its copies.
    const ItemAnalysis a = analyse_items(marks_of(kThree, kSix));
    // With the copies reversed, the same copies must still fill the 27 % groups, so upper − lower
    // comes out the same.
    const QVector<QVector<float>> reversed(kSix.rbegin(), kSix.rend());
    const ItemAnalysis b = analyse_items(marks_of(kThree, reversed));
    for (int q = 0; q < 3; ++q)
        EXPECT_DOUBLE_EQ(*b.items[q].upper_lower, *a.items[q].upper_lower) << q;
}

TEST(ItemAnalysis, GridAndNotesOfTheSixCopies)
{
    LocaleScope french(QLocale::French);
    const ItemAnalysis a = analyse_items(marks_of(kThree, kSix));
    EXPECT_EQ(analysis_notes(a),
              QStringList({"6 copies complètes analysées.", "Moins de 20 copies complètes : les valeurs sont indicatives."}));
    EXPECT_EQ(questions_text(a),
              QString("Question\tMaximum\tCopies\tMoyenne\tÉcart-type (n−1)\tFacilité\tDiscrimination\tEfficacité discriminante\t"
                      "Haut − bas 27 %\tα de Cronbach\tErreur type de mesure\tRemarque\r\n"
                      "Q1\t4\t6\t2,25\t1,33\t0,56\t0,79\t0,85\t0,69\t\t\t\r\n"
                      "Q2\t6\t6\t3,58\t1,96\t0,60\t0,72\t0,81\t0,71\t\t\t\r\n"
                      "Q3\t5\t6\t2,08\t1,02\t0,42\t-0,15\t-0,15\t-0,15\t\t\tdiscrimination négative : à revoir\r\n"
                      "Total\t15\t6\t7,92\t3,25\t0,53\t\t\t\t0,55\t2,17\tfiabilité faible"));

    QuestionsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.set_analysis(a);
    ASSERT_EQ(model.rowCount(), 4);
    const auto tint = [&](int row) { return Tint(model.data(model.index(row, 0), QuestionsModel::TintRole).toInt()); };
    EXPECT_EQ(tint(0), Tint::None);
    EXPECT_EQ(tint(2), Tint::Strong);
    EXPECT_EQ(tint(3), Tint::Flagged);
    EXPECT_EQ(model.headerData(8, Qt::Horizontal).toString(), QString("Haut − bas\n27 %")) << "on one line in the copy";
    // Q1's marks 4, 3, 3, 2, 1 and 0.5 (mean 2.25) spread 8.875: over n − 1 = 5, √1.775 = 1.33 as
    // shown; over n it would be 1.22. The heading says which, and its tooltip why.
    EXPECT_EQ(model.headerData(4, Qt::Horizontal).toString(), QString("Écart-type\n(n−1)"));
    const QString tip = model.headerData(4, Qt::Horizontal, Qt::ToolTipRole).toString();
    EXPECT_TRUE(tip.contains("divisée par n − 1") && tip.contains("Moyennes et Correcteurs") && tip.contains("divisent par n"))
        << tip.toStdString();
}

TEST(ItemAnalysis, EdgeClasses)
{
    // All marks equal on Q2: no discrimination, no efficiency, never a division by zero.
    const ItemAnalysis flat = analyse_items(marks_of(kThree, {{4, 3, 1}, {3, 3, 2}, {1, 3, 3}, {0, 3, 5}}));
    // Every copy has 3 on Q2, so the question has zero variance. Correlation-based figures have no
    // value, while facility (3 / 6) and upper − lower (0) are still computed.
    ASSERT_TRUE(flat.analysed());
    EXPECT_FALSE(flat.items[1].discrimination.has_value());
    EXPECT_FALSE(flat.items[1].efficiency.has_value());
    expect_near(flat.items[1].facility, 0.5, "facility", 1);
    expect_near(flat.items[1].upper_lower, 0, "upper - lower", 1);
    EXPECT_TRUE(flat.items[0].discrimination.has_value());
    EXPECT_EQ(two_decimals(flat.items[1].discrimination), QString("—"));

    // Two complete copies: no statistics, the message alone, an empty grid.
    const ItemAnalysis two = analyse_items(marks_of(kThree, {{4, 3, 1}, {3, 3, 2}, {N, 1, 1}}));
    // Only two copies have every mark, which is too few. The model then shows no rows at all, not
    // a row of blanks.
    EXPECT_FALSE(two.analysed());
    EXPECT_TRUE(two.items.isEmpty());
    EXPECT_EQ(analysis_notes(two), QStringList({"Trop peu de copies complètes pour analyser les questions."}));
    QuestionsModel model;
    model.set_analysis(two);
    EXPECT_EQ(model.rowCount(), 0);

    // Incomplete copies are left out and counted: the six copies' figures stay.
    ItemMarks with_gaps = marks_of(kThree, kSix);
    // One copy lacks a mark through the float-row overload, the other through the optional
    // overload. Both are counted as incomplete and left out, so every figure equals that of kSix
    // alone.
    with_gaps.add_copy(QVector<float>{N, 6, 5}.constData());
    const std::optional<float> unmarked[] = {4, std::nullopt, 5};
    with_gaps.add_copy(unmarked);
    const ItemAnalysis gaps = analyse_items(with_gaps);
    EXPECT_EQ(gaps.complete, 6);
    EXPECT_EQ(gaps.incomplete, 2);
    expect_near(gaps.items[2].discrimination, -0.1464, "discrimination", 2);
    expect_near(gaps.test.alpha, 0.5526, "alpha", -1);
    EXPECT_EQ(analysis_notes(gaps).first(), QString("6 copies complètes analysées ; 2 copies incomplètes laissées de côté."));

    // Negative marks: Q1 −2, 0, −2, 0 and Q2 0, 2, 0, 2 (each out of 2) move together. Totals
    // −2, 2, −2, 2: the best 27 % (one place) is shared by the two copies at 2, the weakest by
    // the two at −2. Variances 4/3, 4/3 and 16/3: α = 2 × (1 − 8/16) = 1, SEM 0.
    const ItemAnalysis negative =
        analyse_items(marks_of({{"Q1", 2}, {"Q2", 2}}, {{-2, 0}, {0, 2}, {-2, 0}, {0, 2}}));
    // Q1's mean of −1 out of 2 gives a facility of −0.5. Its only flag is "trop difficile",
    // because its discrimination is 1.
    expect_near(negative.items[0].facility, -0.5, "facility", 0);
    expect_near(negative.items[0].discrimination, 1, "discrimination", 0);
    expect_near(negative.items[0].efficiency, 1, "efficiency", 0);
    expect_near(negative.items[0].upper_lower, 1, "upper - lower", 0);
    expect_near(negative.test.alpha, 1, "alpha", -1);
    expect_near(negative.test.sem, 0, "SEM", -1);
    EXPECT_EQ(item_flags(negative.items[0]).texts, QStringList({"trop difficile"}));
}

// Thresholds apply to the two-decimal value shown. A facility above 0.80 is "trop facile" and one
// below 0.20 is "trop difficile". A discrimination below 0.20 is "peu discriminante", and one
// below 0.00 becomes the stronger "négative" flag with the Strong tint. A missing value raises no
// flag.
TEST(ItemAnalysis, FlagsReadTheValuesAsShown)
{
    struct Case {
        std::optional<double> facility, discrimination;
        QStringList texts;
        Tint tint;
    } cases[] = {
        {0.80, 0.50, {}, Tint::None},
        {0.804, 0.50, {}, Tint::None}, // shows 0.80
        {0.81, 0.50, {"trop facile"}, Tint::Flagged},
        {0.20, 0.20, {}, Tint::None},
        {0.19, 0.50, {"trop difficile"}, Tint::Flagged},
        {0.50, 0.19, {"peu discriminante"}, Tint::Flagged},
        {0.50, -0.004, {"peu discriminante"}, Tint::Flagged}, // shows 0.00
        {0.50, -0.01, {"discrimination négative : à revoir"}, Tint::Strong},
        {0.90, 0.10, {"trop facile", "peu discriminante"}, Tint::Flagged},
        {0.10, -0.30, {"trop difficile", "discrimination négative : à revoir"}, Tint::Strong},
        {0.50, std::nullopt, {}, Tint::None},
        {std::nullopt, 0.50, {}, Tint::None},
    };
    for (const Case& c : cases) {
        ItemStats item;
        item.facility = c.facility;
        item.discrimination = c.discrimination;
        const Flags flags = item_flags(item);
        EXPECT_EQ(flags.texts, c.texts) << c.facility.value_or(-9) << " " << c.discrimination.value_or(-9);
        EXPECT_EQ(flags.tint, c.tint) << c.facility.value_or(-9) << " " << c.discrimination.value_or(-9);
    }
    // Alpha is "fiabilité faible" below 0.64 as shown. 0.636 rounds to 0.64 and passes.
    const std::pair<std::optional<double>, QStringList> reliability[] = {
        {0.64, {}}, {0.636, {}}, {0.63, {"fiabilité faible"}}, {std::nullopt, {}}};
    for (const auto& [alpha, texts] : reliability) {
        TestStats test;
        test.alpha = alpha;
        EXPECT_EQ(test_flags(test).texts, texts) << alpha.value_or(-9);
    }
    LocaleScope c_locale(QLocale::C);
    EXPECT_EQ(two_decimals(-0.001), QString("0.00"));
    EXPECT_EQ(two_decimals(0.125), QString("0.12"));
}

TEST(ItemAnalysis, TwentyCopiesAndOneIncomplete)
{
    // Twenty complete copies are enough to drop the "indicative" note; one incomplete is singular.
    QVector<QVector<float>> copies;
    for (int k = 0; k < 20; ++k)
        copies << QVector<float>{float(k % 5), float(k % 3), float(k % 4)};
    // This copy lacks Q2, so the means are over the 20 complete copies only. For example, k % 3
    // gives seven 0s, seven 1s and six 2s, so (7 + 12) / 20 = 0.95.
    copies << QVector<float>{1, N, 1};
    const ItemAnalysis a = analyse_items(marks_of(kThree, copies));
    EXPECT_EQ(analysis_notes(a), QStringList({"20 copies complètes analysées ; 1 copie incomplète laissée de côté."}));
    // More copies than the room first made for them: every mark kept. 0 … 4, 0 … 2 (seven 0,
    // seven 1, six 2) and 0 … 3 each repeated.
    EXPECT_DOUBLE_EQ(a.items[0].mean, 2.0);
    EXPECT_DOUBLE_EQ(a.items[1].mean, 0.95);
    EXPECT_DOUBLE_EQ(a.items[2].mean, 1.5);
}

} // namespace
