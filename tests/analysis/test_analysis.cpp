/*
 * Checks the analysis computations on small tables whose expected values can be worked by hand:
 * totals and subtotals and their grid model, statistics, histograms and sliding averages,
 * per-question performance, subtotal shares, and the clipboard texts. Rows are built in memory
 * with rows_of and fields, with N as an unmarked cell. drawn_totals adds large reproducible
 * classes whose expected values were worked separately. Tests that compare formatted numbers first
 * set the locale with LocaleScope: C for a decimal point, French for a comma.
 */
#include "analysis/clipboard_texts.h"
#include "analysis/performance.h"
#include "analysis/statistics.h"
#include "analysis/totals_model.h"

#include "test_env.h"
#include "util/numbers.h"
#include "no_mark.h"

#include <QAbstractItemModelTester>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Rows in memory: references and numbers (marks then penalty).
MarksTable rows_of(const QStringList& fields, const QVector<std::pair<QString, QVector<float>>>& rows)
{
    // Ids go 1, 2, … in row order; each numbers vector holds the marks then the penalty, one per
    // field after the reference.
    MarksTable table;
    table.field_names = fields;
    qint64 id = 1;
    for (const auto& [reference, numbers] : rows)
        table.append_row(id++, reference, numbers.constData());
    return table;
}

QStringList fields(int questions)
{
    // fields(2) gives Numéro, Q1, Q2, Minoration: the questions sit between the reference and the
    // penalty.
    QStringList names{"Numéro"};
    for (int q = 1; q <= questions; ++q)
        names << QString("Q%1").arg(q);
    return names << "Minoration";
}

QVector<float> totals_of(std::initializer_list<float> values) { return QVector<float>(values); }

QStringList labels(const ChartTable& table) { return table.categories; }

QVector<std::optional<double>> series(const ChartTable& table, int s = 0) { return table.values[s]; }

TEST(Totals, SubtotalsPenaltyAndTotal)
{
    // Each true marks the last question of a subtotal: here Q1–Q2 and Q3–Q5, so two subtotals.
    const QVector<bool> ends{false, true, false, false, true};
    const MarksTable rows = rows_of(fields(5), {{"A1", {2, N, 3, 0, 1, 1.5f}},
                                                    {"A2", {N, N, N, N, N, 0}},
                                                    {"A3", {N, N, N, N, N, 2}},
                                                    {"A4", {1, 1, 1, 1, 1, N}}});
    std::vector<int> progress;
    const Totals totals = fill_totaux(rows, ends, [&](int k) { progress.push_back(k); });
    ASSERT_EQ(totals.nbSousTotaux, 2);
    EXPECT_EQ(totals.CandRefs, QStringList({"A1", "A2", "A3", "A4"}));
    // 2 + 3 + 0 + 1 = 6 less the penalty 1.5: 4.5 (the penalty is taken off, as the −2 of A3 shows).
    const QVector<QVector<float>> expected{{2, 0, 0, 2}, {4, 0, 0, 3}, {1.5f, 0, 2, 0}, {4.5f, 0, -2, 5}};
    EXPECT_EQ(totals.Totaux, expected) << "an empty penalty counts as 0";
    EXPECT_EQ(progress, std::vector<int>{0}) << "the first candidate is announced as 0";
    // Only the true entries count: one subtotal, ending at the third question.
    EXPECT_EQ(subtotal_count({false, false, true}), 1);
}

TEST(Totals, GridColumnsAndRows)
{
    const MarksTable rows = rows_of(fields(2), {{"A01", {2, N, 0}}, {"A02", {1, 1, 0.5f}}});
    const Totals totals = fill_totaux(rows, {true, true});
    TotalsModel model;
    // Fatal mode aborts on any breach of the model's contract, including during the resets done by
    // set_totals.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.set_totals(&totals);
    QStringList headers;
    for (int c = 0; c < model.columnCount(); ++c)
        headers << model.headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers, QStringList({"Candidat", "Sous-total 1", "Sous-total 2", "Minoration", "Total"}));
    LocaleScope c_locale(QLocale::C);
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), QString("A02"));
    // Row 1 is A02: its penalty is 0.5, and its total is 1 + 1 − 0.5 = 1.5.
    EXPECT_EQ(model.data(model.index(1, 3)).toString(), QString("0.5"));
    EXPECT_EQ(model.data(model.index(1, 4)).toString(), QString("1.5"));
    // With a scale, the total on it: 2 and 1,5 of 4 points on 10, to the tenth (3,75 goes up).
    MarkScale ten;
    ten.scale = 10;
    ten.step = RoundingStep::Tenth;
    model.set_scale(ten, 4);
    // A scale adds a sixth column after Total.
    ASSERT_EQ(model.columnCount(), 6);
    EXPECT_EQ(model.headerData(5, Qt::Horizontal).toString(), QString("Note /10"));
    EXPECT_EQ(model.data(model.index(0, 5)).toString(), QString("5"));
    EXPECT_EQ(model.data(model.index(1, 5)).toString(), QString("3.8"));
    // A null totals pointer empties the model.
    model.set_totals(nullptr);
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(Statistics, EightTenTwelveFourteen)
{
    LocaleScope c_locale(QLocale::C);
    const QVector<float> totals = totals_of({8, 10, 12, 14});
    // The deviations −3, −1, 1, 3 square to a sum of 20; 20 / 4 = 5 and √5 = 2.236068, so the
    // deviation divides by n, not n − 1.
    const Stats stats = calc_stats(totals);
    EXPECT_EQ(stats.Moyenne, 11.0f);
    EXPECT_EQ(general_text(stats.EcartType), QString("2.236068"));
    EXPECT_EQ(stats.NoteMini, 8.0f);
    EXPECT_EQ(stats.NoteMaxi, 14.0f);

    EXPECT_EQ(default_class_count(stats), 4);
    EXPECT_EQ(class_count_choices(4), QVector<int>({2, 3, 4, 5, 6, 7, 8}));
    // The width is (14 − 8) / (4 − 1) = 2, so the classes start at the minimum and 14 opens the
    // last one; with 2 classes the width is 6.
    const ChartTable four = calc_histo(totals, stats, 4);
    EXPECT_EQ(four.series, QStringList({"Effectif"}));
    EXPECT_EQ(labels(four), QStringList({"[8.0;10.0[", "[10.0;12.0[", "[12.0;14.0[", "[14.0;16.0["}));
    EXPECT_EQ(series(four), QVector<std::optional<double>>({1, 1, 1, 1}));
    const ChartTable two = calc_histo(totals, stats, 2);
    EXPECT_EQ(labels(two), QStringList({"[8.0;14.0[", "[14.0;20.0["}));
    EXPECT_EQ(series(two), QVector<std::optional<double>>({3, 1}));

    EXPECT_EQ(default_point_count(4), 2);
    EXPECT_EQ(point_count_choices(4), QVector<int>({2, 3}));
    // Averages of each two consecutive totals: (8 + 10) / 2 = 9, then 11 and 13; the labels give
    // 1-based copy positions.
    const SlidingAverage by2 = calc_MoyGlissantes(totals, 2);
    EXPECT_EQ(by2.table.series, QStringList({"Moy. glissante"}));
    EXPECT_EQ(labels(by2.table), QStringList({"[1;2]", "[2;3]", "[3;4]"}));
    EXPECT_EQ(series(by2.table), QVector<std::optional<double>>({9, 11, 13}));
    EXPECT_EQ(by2.axis_min(), 9);
    EXPECT_EQ(by2.axis_max(), 14);
    const SlidingAverage by3 = calc_MoyGlissantes(totals, 3);
    EXPECT_EQ(labels(by3.table), QStringList({"[1;3]", "[2;4]"}));
    EXPECT_EQ(series(by3.table), QVector<std::optional<double>>({10, 12}));
}

TEST(Statistics, HistogramClassesAndBoundaries)
{
    LocaleScope french(QLocale::French);
    // 11.2 lies on the boundary of the first two classes of width 1.1 and goes to the second.
    const QVector<float> totals = totals_of({10.1f, 11.2f, 13.4f});
    const Stats stats{11.5f, 1.0f, 10.1f, 13.4f};
    // Width (13.4 − 10.1) / 3 = 1.1, so 13.4 opens the fourth class and the third stays empty.
    const ChartTable table = calc_histo(totals, stats, 4);
    EXPECT_EQ(labels(table), QStringList({"[10,1;11,2[", "[11,2;12,3[", "[12,3;13,4[", "[13,4;14,5["}));
    EXPECT_EQ(series(table), QVector<std::optional<double>>({1, 1, std::nullopt, 1})) << "an empty class has no value";

    // Negative totals count like any other; one class holds everyone.
    const QVector<float> spread = totals_of({-2, 0, 3, 5});
    // A single class is closed at both ends, from the minimum to the maximum.
    const ChartTable one = calc_histo(spread, calc_stats(spread), 1);
    EXPECT_EQ(labels(one), QStringList({"[-2,0;5,0]"}));
    EXPECT_EQ(series(one), QVector<std::optional<double>>{4});

    // Every total the same: one class labelled with it, and only 1 offered.
    const QVector<float> same = totals_of({7.5f, 7.5f, 7.5f, 7.5f});
    const Stats flat = calc_stats(same);
    EXPECT_EQ(flat.EcartType, 0.0f);
    EXPECT_EQ(default_class_count(flat), 1);
    EXPECT_EQ(class_count_choices(1), QVector<int>({1}));
    const ChartTable all = calc_histo(same, flat, 1);
    // With no spread, the label is the value alone, with no bounds.
    EXPECT_EQ(labels(all), QStringList({"7,5"}));
    EXPECT_EQ(series(all), QVector<std::optional<double>>{4});
}

// Totals of n copies drawn from a fixed sequence: each the sum of two draws of 0 … modulus − 1
// units. The expected values below were worked apart from it in exact rational arithmetic.
QVector<float> drawn_totals(int n, quint32 seed, int modulus, double unit)
{
    QVector<float> totals;
    quint64 state = seed;
    for (int k = 0; k < n; ++k) {
        int units = 0;
        for (int draw = 0; draw < 2; ++draw) {
            // The state is seeded, so the same arguments always give the same totals; each step
            // keeps it below 2^31, and its low 8 bits are dropped before the modulus.
            state = (state * 1103515245u + 12345u) % 2147483648u;
            units += int((state >> 8) % quint64(modulus));
        }
        // With modulus 41 and unit 0.25 a total is 0 to 80 quarters, 0 to 20 points; with 1001 and
        // 0.01, 0 to 2000 hundredths. The product is a double, rounded to float.
        totals << float(units * unit);
    }
    return totals;
}

TEST(Statistics, AClassOfThreeHundredShowsWhatItShowed)
{
    LocaleScope c_locale(QLocale::C);
    // Quarter points: exact mean 2984/300 = 9.946666…, deviation 4.2587739…
    const Stats stats = calc_stats(drawn_totals(300, 300, 41, 0.25));
    EXPECT_EQ(general_text(stats.Moyenne), QString("9.946667"));
    EXPECT_EQ(general_text(stats.EcartType), QString("4.258774"));
    EXPECT_EQ(stats.NoteMini, 0.0f);
    EXPECT_EQ(stats.NoteMaxi, 19.0f);
}

TEST(Statistics, AHundredThousandCopiesToTheSeventhDigit)
{
    // Hundredths of a point from 0 to 20.
    const QVector<float> totals = drawn_totals(100000, 20261213, 1001, 0.01);
    const Stats stats = calc_stats(totals);
    // A tolerance of 1e-5 on a mean near 10 checks the seventh significant digit.
    EXPECT_NEAR(stats.Moyenne, 10.0093362, 1e-5);
    EXPECT_NEAR(stats.EcartType, 4.0927116485, 1e-6);
    // Ten thousand points: the averages of copies 1 … 10000, 45000 … 54999 and 90001 … 100000.
    const SlidingAverage sliding = calc_MoyGlissantes(totals, 10000);
    // A window of 10000 copies slides over 100000: 100000 − 10000 + 1 = 90001 averages, and index
    // 44999 starts at copy 45000.
    ASSERT_EQ(sliding.table.values[0].size(), 90001);
    EXPECT_NEAR(*sliding.table.values[0][0], 10.095086, 1e-5);
    EXPECT_NEAR(*sliding.table.values[0][44999], 10.036233, 1e-5);
    EXPECT_NEAR(*sliding.table.values[0][90000], 10.006485, 1e-5);
}

TEST(Statistics, DefaultsAndLabels)
{
    const std::pair<int, int> points[] = {{25, 2}, {35, 4}, {45, 4}, {55, 6}, {15, 2}, {100, 10}};
    for (const auto& [candidates, w] : points)
        EXPECT_EQ(default_point_count(candidates), w) << candidates;
    LocaleScope c_locale(QLocale::C);
    // Bounds keep at least one decimal and are rounded to two at most: 8 gives 8.0 and 123.456
    // gives 123.46.
    const std::pair<double, const char*> bounds[] = {{8, "8.0"}, {10.25, "10.25"}, {0.1, "0.1"}, {123.456, "123.46"}, {-1.5, "-1.5"}};
    for (const auto& [value, text] : bounds)
        EXPECT_EQ(class_bound_text(value), QString(text)) << value;
}

TEST(Performance, CountsAndSubtotalViews)
{
    // Question 3 of ten candidates: three 0, five 1.5, one 2 and one never marked; a negative mark counts nowhere.
    QVector<std::pair<QString, QVector<float>>> marks;
    const float q3[] = {0, 0, 0, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 2, N};
    for (int k = 0; k < 10; ++k)
        marks.append({QString("C%1").arg(k), {1, k == 0 ? -1.0f : 0.0f, q3[k], 1, 1, 0}});
    const MarksTable rows = rows_of(fields(5), marks);
    const Perfs perfs = calc_perfs(rows, 5);
    // A positive mark counts as right and 0 as wrong; Q2's −1 and Q3's N count nowhere, which
    // leaves 0 + 9 and 6 + 3 of ten.
    EXPECT_EQ(perfs.juste, QVector<int>({10, 0, 6, 10, 10}));
    EXPECT_EQ(perfs.faux, QVector<int>({0, 9, 3, 0, 0}));

    const QVector<bool> ends{true, false, true, false, true};
    // Subtotal k runs from the question after the previous end to its own end: (1, 2) holds 2a and
    // 2b.
    EXPECT_EQ(subtotal_questions(ends, 0), std::make_pair(0, 0));
    EXPECT_EQ(subtotal_questions(ends, 1), std::make_pair(1, 2));
    EXPECT_EQ(subtotal_questions(ends, 2), std::make_pair(3, 4));
    const ChartTable second = perfs_by_question(perfs, {"1", "2a", "2b", "3", "4"}, ends, 1);
    EXPECT_EQ(second.series, QStringList({"Juste", "Faux"}));
    EXPECT_EQ(labels(second), QStringList({"Q:2a", "Q:2b"}));
    // Series 0 is Juste and series 1 Faux, with one value per question of the subtotal.
    EXPECT_EQ(series(second, 0), QVector<std::optional<double>>({0, 6}));
    EXPECT_EQ(series(second, 1), QVector<std::optional<double>>({9, 3}));
}

TEST(Performance, SharesBySubtotal)
{
    struct Case {
        QVector<QVector<float>> subtotals; // [subtotal][candidate]
        QVector<std::optional<double>> shares;
    } cases[] = {
        {{{10, 20}, {40, 50}}, {0.25, 0.75}},
        {{{1, 0}, {0, 1}, {0.5f, 0.5f}}, {0.3333, 0.3333, 0.3333}},
        {{{0, 0}, {0, 0}}, {0, 0}},
    };
    // Each subtotal's share of all subtotals over both candidates: 30 and 90 of 120 give 0.25 and
    // 0.75. A third is expected as exactly 0.3333, so shares come to four decimals; all zeros give
    // 0.
    for (const Case& c : cases) {
        Totals totals;
        totals.nbSousTotaux = int(c.subtotals.size());
        totals.CandRefs = {"A", "B"};
        totals.Totaux = c.subtotals;
        // Totaux holds the subtotals, then the penalty row and the total row, so two zero rows
        // complete it.
        totals.Totaux << QVector<float>{0, 0} << QVector<float>{0, 0};
        const ChartTable table = perfs_by_section(totals);
        EXPECT_EQ(table.series, QStringList({"Pourcentage"}));
        EXPECT_EQ(table.categories.first(), QString("sous total1"));
        EXPECT_EQ(series(table), c.shares);
    }
}

TEST(ClipboardTexts, TablesByteForByte)
{
    LocaleScope c_locale(QLocale::C);
    const MarksTable rows = rows_of({"Numéro", "1a", "1b", "Minoration"}, {{"A01", {2, N, 0}}, {"A02", {1, 1, 0.5f}}});
    // Lines end in CRLF. Each barême list is written with each value followed by a space. An empty
    // line separates the barême from the candidates, and an unmarked cell is left empty.
    EXPECT_EQ(raw_marks_text(rows, {"1;2", "0.5;1"}, 0, 5),
              QString("Numéro\t1a\t1b\tMinoration\r\nBarême\t1 2 \t0.5 1 \r\n\r\nA01\t2\t\t0\r\nA02\t1\t1\t0.5"));
    // Rows of two corrections: each line names its own.
    EXPECT_EQ(raw_marks_text(rows, {"1;2", "0.5;1"}, 0, 5, {"dupont", "martin"}),
              QString("Correction\tNuméro\t1a\t1b\tMinoration\r\n\tBarême\t1 2 \t0.5 1 \r\n\r\n"
                      "dupont\tA01\t2\t\t0\r\nmartin\tA02\t1\t1\t0.5"));
    const Totals totals = fill_totaux(rows, {true, true});
    EXPECT_EQ(totals_text(totals),
              QString("Référence\tSous-total1\tSous-total2\tMinoration\tTotal\r\nA01\t2\t0\t0\t2\r\nA02\t1\t1\t0.5\t1.5"));
    // The most marks a list can hold are all listed; no candidate leaves the empty third line last.
    const MarksTable none = rows_of({"Numéro", "Q", "Minoration"}, {});
    EXPECT_EQ(raw_marks_text(none, {"1;2;3;4;5;6;7;8;9;10"}, 0, 20),
              QString("Numéro\tQ\tMinoration\r\nBarême\t1 2 3 4 5 6 7 8 9 10 \r\n"));
    // Four lines, whole values with no decimals, then an empty line.
    EXPECT_EQ(stats_block(calc_stats(totals_of({8, 10, 12, 14}))),
              QString("Moyenne\t11\r\nEcart-type\t2.236068\r\nMinimum\t8\r\nMaximum\t14\r\n\r\n"));
    ChartTable chart = ChartTable::sized(1, 2);
    chart.categories = {"[1;2]", "[2;3]"};
    chart.series = {"Effectif"};
    chart.values[0] = {3, std::nullopt};
    // An absent value leaves its cell empty, and the last line has no CRLF.
    EXPECT_EQ(chart.text(), QString("\t[1;2]\t[2;3]\r\nEffectif\t3\t"));
}

TEST(ClipboardTexts, FrenchDecimalComma)
{
    LocaleScope french(QLocale::French);
    const MarksTable rows = rows_of({"Numéro", "1a", "Minoration"}, {{"A01", {1.5f, 0.25f}}});
    // The comma is used for the barême values and the marks alike.
    EXPECT_EQ(raw_marks_text(rows, {"0.5;1.5"}, 0, 5), QString("Numéro\t1a\tMinoration\r\nBarême\t0,5 1,5 \r\n\r\nA01\t1,5\t0,25"));
}

// The "Moyennes" header: the copies counted, how many of them lack a mark, the pupils left out.
TEST(Statistics, CopiesCountedText)
{
    const struct {
        int copies, incomplete, absent;
        const char* text;
    } cases[] = {
        {11, 1, 0, "11 copies, dont 1 incomplète"},
        {11, 2, 0, "11 copies, dont 2 incomplètes"},
        {1, 1, 0, "1 copie, dont 1 incomplète"},
        {11, 0, 0, ""},
        {0, 0, 0, ""},
        {10, 1, 2, "10 copies, dont 1 incomplète ; 2 absents"},
        {10, 0, 1, "10 copies ; 1 absent"},
    };
    // No incomplete copy and no absent pupil give an empty text; "copie", "incomplète" and
    // "absent" take an s above 1.
    for (const auto& c : cases)
        EXPECT_EQ(copies_counted_text(c.copies, c.incomplete, c.absent), QString::fromUtf8(c.text))
            << c.copies << " " << c.incomplete << " " << c.absent;
}

} // namespace
