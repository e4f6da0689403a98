#include "analysis/correcteurs.h"
#include "analysis/correction_set.h"

#include "correction_fixture.h"
#include "fixtures.h"
#include "test_env.h"
#include "util/paths.h"
#include "no_mark.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace {

// Rows of Q1, Q2 and the penalty, references numbered in order.
MarksTable table_of(const QVector<QVector<float>>& rows)
{
    MarksTable table;
    table.field_names = {"Numéro", "Q1", "Q2", "Minoration"};
    for (int k = 0; k < rows.size(); ++k)
        table.append_row(k + 1, QString("C%1").arg(k + 1), rows[k].constData());
    return table;
}

void expect_figures(const MarkerFigures& f, int copies, std::optional<double> mean, std::optional<double> deviation,
                    std::optional<double> minimum, std::optional<double> maximum,
                    const QVector<std::optional<double>>& question_means, const std::string& what)
{
    EXPECT_EQ(f.copies, copies) << what;
    const auto near = [&](std::optional<double> actual, std::optional<double> expected, const char* name) {
        ASSERT_EQ(actual.has_value(), expected.has_value()) << what << " " << name;
        if (expected) {
            EXPECT_NEAR(*actual, *expected, 5e-5) << what << " " << name;
        }
    };
    near(f.mean, mean, "mean");
    near(f.deviation, deviation, "deviation");
    near(f.minimum, minimum, "minimum");
    near(f.maximum, maximum, "maximum");
    ASSERT_EQ(f.question_means.size(), question_means.size()) << what;
    for (int q = 0; q < question_means.size(); ++q)
        near(f.question_means[q], question_means[q], "question mean");
}

} // namespace

// Three corrections: A (4, 2) and (2, 2); B (1, 1) and (3, 3); C one copy with Q1 never marked,
// Q2 4 and a penalty of 1 (total 3). Each is compared with the other two together; deviations
// divide by n, as on the "Moyennes" page.
TEST(Correcteurs, EachCorrectionAgainstTheOthersTogether)
{
    const MarksTable rows = table_of({{4, 2, 0}, {2, 2, 0}, {1, 1, 0}, {3, 3, 0}, {N, 4, 1}});
    const QVector<Marker> markers = calc_correcteurs(rows, {false, true}, {0, 2, 4, 5}, {"A", "B", "C"});
    ASSERT_EQ(markers.size(), 3);
    EXPECT_EQ(markers[2].name, QString("C"));
    // A against totals 2, 6, 3 of B and C.
    expect_figures(markers[0].own, 2, 5, 1, 4, 6, {3, 2}, "A");
    expect_figures(markers[0].others, 3, 11.0 / 3, 1.69967, 2, 6, {2, 8.0 / 3}, "others of A");
    // B against totals 6, 4, 3 of A and C.
    expect_figures(markers[1].own, 2, 4, 2, 2, 6, {2, 2}, "B");
    expect_figures(markers[1].others, 3, 13.0 / 3, 1.24722, 3, 6, {3, 8.0 / 3}, "others of B");
    // C: no Q1 mark at all; against totals 6, 4, 2, 6 of A and B.
    expect_figures(markers[2].own, 1, 3, 0, 3, 3, {std::nullopt, 4}, "C");
    expect_figures(markers[2].others, 4, 4.5, 1.65831, 2, 6, {2.5, 2}, "others of C");

    LocaleScope french(QLocale::French);
    const QVector<QStringList> cells = correcteurs_cells(markers, {"Q1", "Q2"});
    ASSERT_EQ(cells.size(), 4);
    EXPECT_EQ(cells[0], QStringList({"Correction", "Copies", "Moyenne", "Écart type", "Minimum", "Maximum", "Moyenne Q1",
                                     "Moyenne Q2"}));
    EXPECT_EQ(cells[1], QStringList({"A", "2", "5,00 (+1,33)", "1,00 (-0,70)", "4,00 (+2,00)", "6,00 (0,00)",
                                     "3,00 (+1,00)", "2,00 (-0,67)"}));
    EXPECT_EQ(cells[3], QStringList({"C", "1", "3,00 (-1,50)", "0,00 (-1,66)", "3,00 (+1,00)", "3,00 (-3,00)", "—",
                                     "4,00 (+2,00)"}));

    const ChartTable chart = question_means_chart(markers, {"Q1", "Q2"});
    EXPECT_EQ(chart.categories, QStringList({"Q1", "Q2"}));
    EXPECT_EQ(chart.series, QStringList({"A", "B", "C"}));
    EXPECT_EQ(chart.values[1], (QVector<std::optional<double>>{2.0, 2.0}));
    EXPECT_EQ(chart.values[2], (QVector<std::optional<double>>{std::nullopt, 4.0}));
}

TEST(Correcteurs, FigureTexts)
{
    LocaleScope c_locale(QLocale::C);
    struct Case {
        std::optional<double> own, others;
        const char* text;
    };
    const Case cases[] = {
        {2.5, 1.25, "2.50 (+1.25)"}, {1, 1.001, "1.00 (0.00)"}, {-1, 0.5, "-1.00 (-1.50)"},
        {std::nullopt, 2, "—"},      {3, std::nullopt, "3.00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(figure_text(c.own, c.others), QString::fromUtf8(c.text)) << c.text;
}

TEST(Correcteurs, TheFirstDifferenceOfTwoBaremesIsNamed)
{
    const auto bareme = [](const QVector<BaremeQuestion>& questions) {
        Bareme b;
        b.load(questions);
        return b;
    };
    const Bareme reference = bareme({make_question("Q1", "1;2"), make_question("Q2", "0,5;1"), make_question("Q3", "3")});
    const QString lead = "Les corrections dupont et martin n'ont pas le même barême : ";
    struct Case {
        Bareme other;
        QString message; // empty: the same barême
    };
    const Case cases[] = {
        {bareme({make_question("Q1", "1;2"), make_question("Q2", "0,5;1"), make_question("Q3", "3", true)}), {}},
        {bareme({make_question("Q1", "1;2"), make_question("Ex2", "1"), make_question("Q3", "4")}),
         lead + "la question 2 s'appelle « Q2 » dans dupont et « Ex2 » dans martin."},
        {bareme({make_question("Q1", "1;2"), make_question("Q2", "0,5;1;2"), make_question("Q3", "3")}),
         lead + "la question 2 « Q2 » a la liste de notes « 0,5;1 » dans dupont et « 0,5;1;2 » dans martin."},
        {bareme({make_question("Q1", "1;2"), make_question("Q2", "0,5;1")}),
         lead + "dupont a 3 questions, martin en a 2."},
    };
    for (const Case& c : cases) {
        const std::optional<QString> found = bareme_difference("dupont", reference, "martin", c.other);
        EXPECT_EQ(found.value_or(QString()), c.message);
    }
}

// Two files studied together: each one's rows in reference order, one after the other; an edit
// and a change made elsewhere reach the right file and the right row.
TEST(CorrectionSet, RowsOfSeveralFilesAndTheirWrites)
{
    QTemporaryDir tmp;
    Bareme bareme;
    bareme.load({make_question("Q1", "1;2"), make_question("Q2", "2")});
    const QString a = tmp.path() + "/dupont.mdb", b = tmp.path() + "/martin.mdb";
    ASSERT_TRUE(write_correction(a, bareme, {{"a2", {1, 2}, 0}, {"a1", {2, kNone}, 0}}).ok());
    ASSERT_TRUE(write_correction(b, bareme, {{"b1", {0, 1}, 0.5f}}).ok());
    std::vector<std::unique_ptr<Correction>> opened;
    for (const QString& path : {a, b})
        opened.push_back(std::move(Correction::open(path)).value());
    CorrectionSet set(std::move(opened));

    EXPECT_EQ(set.names(), QStringList({"dupont", "martin"}));
    const MarksTable& rows = set.table();
    ASSERT_EQ(rows.row_count(), 3);
    EXPECT_EQ(QStringList({rows.reference(0), rows.reference(1), rows.reference(2)}), QStringList({"a1", "a2", "b1"}));
    EXPECT_EQ(set.starts(), (QVector<int>{0, 2, 3}));
    EXPECT_EQ(set.place(2).correction, 1);
    EXPECT_EQ(set.place(2).row, 0);

    ASSERT_TRUE(set.write_cell(2, 2, 2.0f, "grille").ok());
    EXPECT_EQ(rows.number(2, 2), std::optional<float>(2.0f));
    auto reread = [](const QString& path, const QString& reference, int field) {
        auto correction = std::move(Correction::open(path)).value();
        correction->select(reference);
        return correction->table().number(correction->current_row(), field);
    };
    EXPECT_EQ(reread(b, "b1", 2), std::optional<float>(2.0f));
    EXPECT_EQ(reread(a, "a1", 2), kNone) << "the other file is untouched";

    // Another copy of the program changes martin's b1: the union row of b1 shows it.
    auto elsewhere = std::move(Correction::open(b)).value();
    ASSERT_TRUE(elsewhere->write_cell(0, 1, 1.0f, "grille").ok());
    const Correction::Update update = set.refresh();
    EXPECT_FALSE(update.rows_changed);
    EXPECT_EQ(update.cells, (QVector<std::pair<int, int>>{{2, 1}}));
    EXPECT_EQ(rows.number(2, 1), std::optional<float>(1.0f));

    ASSERT_TRUE(elsewhere->add_candidate("b0").ok());
    EXPECT_TRUE(set.refresh().rows_changed);
    EXPECT_EQ(set.table().row_count(), 4);
    EXPECT_EQ(set.table().reference(2), QString("b0"));
    EXPECT_EQ(set.place(3).row, 1);
}

// One correction marked by two teachers, Q1 then Q2 and the penalty, written in this order:
// C2's penalty 0.5 and C3's Q1 2 with no history (author unknown); dupont C1 4, 2 and C2 Q2 2;
// martin C2 Q1 1, C2 Q2 3 over dupont's 2 (the last author wins), C3 Q2 2. Totals: C1 6 (all
// dupont's), C2 3.5 (all martin's), C3 4 (mixed: nobody's copy). Each line's copies are compared
// with the other lines' copies, its question means with every other mark of that question.
TEST(Correcteurs, OneCorrectionGroupedByTheTeacherWhoWroteEachMark)
{
    // This window's login, whatever the machine running the test has.
    const QByteArray user = qgetenv("USER");
    qputenv("USER", "moi");
    const auto restore = qScopeGuard([&] { qputenv("USER", user); });
    QTemporaryDir tmp;
    const QString path = tmp.path() + "/devoir.mdb";
    Bareme bareme;
    bareme.load({make_question("Q1", "1;2;3;4"), make_question("Q2", "1;2;3")});
    ASSERT_TRUE(write_correction(path, bareme, {{"C1", {kNone, kNone}, 0}, {"C2", {kNone, kNone}, 0.5f}, {"C3", {2, kNone}, 0}}).ok());
    ASSERT_TRUE(write_marks_by(path, {{"C1", 1, 4, "dupont"}, {"C1", 2, 2, "dupont"}, {"C2", 2, 2, "dupont"},
                                      {"C2", 1, 1, "martin"}, {"C2", 2, 3, "martin"}, {"C3", 2, 2, "martin"}})
                    .ok());
    std::vector<std::unique_ptr<Correction>> one;
    one.push_back(std::move(Correction::open(path)).value());
    CorrectionSet set(std::move(one));
    ASSERT_TRUE(set.by_marker());
    const QVector<Marker> markers =
        calc_by_marker(set.table(), {false, true}, [&](int row, int question) { return set.marker(row, question); });

    LocaleScope french(QLocale::French);
    const QVector<QStringList> cells = correcteurs_cells(markers, {"Q1", "Q2"}, Grouping::Marker);
    const QVector<QStringList> expected = {
        {"Correcteur", "Notes", "Copies", "Moyenne", "Écart type", "Minimum", "Maximum", "Moyenne Q1", "Moyenne Q2"},
        {"dupont", "2", "1", "6,00 (+2,50)", "0,00 (0,00)", "6,00 (+2,50)", "6,00 (+2,50)", "4,00 (+2,50)", "2,00 (-0,50)"},
        {"martin", "3", "1", "3,50 (-2,50)", "0,00 (0,00)", "3,50 (-2,50)", "3,50 (-2,50)", "1,00 (-2,00)", "2,50 (+0,50)"},
        {"(inconnu)", "1", "0", "—", "—", "—", "—", "2,00 (-0,50)", "—"},
    };
    EXPECT_EQ(cells, expected);
    EXPECT_EQ(question_means_chart(markers, {"Q1", "Q2"}).series, QStringList({"dupont", "martin", "(inconnu)"}));

    // The feed brings durand's mark over C3's unknown one; this window's own edit names its login.
    ASSERT_TRUE(write_marks_by(path, {{"C3", 1, 2.5f, "durand"}}).ok());
    set.refresh();
    EXPECT_EQ(set.marker(2, 0), QString("durand"));
    ASSERT_TRUE(set.write_cell(0, 2, 1.5f, "grille").ok());
    EXPECT_EQ(set.marker(0, 1), QString("moi"));
    EXPECT_EQ(set.correction(0).markers(), (QStringList{"dupont", "durand", "martin", "moi"}));
}
