/*
 * Builds chart tables of per-question right and wrong counts and of each subtotal's share of the
 * points; subtotal_questions turns a subtotal number into its question range from the section-end
 * flags.
 */
#include "performance.h"

Perfs calc_perfs(const MarksTable& rows, int question_count, const Progress& progress)
{
    Perfs perfs{QVector<int>(question_count), QVector<int>(question_count)};
    for (int k = 0; k < rows.row_count(); ++k) {
        // The callback gets a 1-based count of rows processed, only on the rows that
        // reports_progress selects.
        if (progress && reports_progress(k))
            progress(k + 1);
        const float* marks = rows.numbers(k);
        for (int q = 0; q < question_count; ++q) {
            if (marks[q] > 0)
                ++perfs.juste[q];
            else if (marks[q] == 0)
                ++perfs.faux[q]; // NaN (Null) compares false both times
        }
    }
    return perfs;
}

std::pair<int, int> subtotal_questions(const QVector<bool>& section_ends, int s)
{
    const int last = int(section_ends.size()) - 1;
    int c = 0;
    // c ends just past the s-th flagged end. For example, flags {F,T,F,F,T} with s = 1 give c = 2,
    // then d walks to the next flag or the last question, 4, so the range is {2, 4}.
    for (int counted = 0; counted < s && c < last; ++c)
        if (section_ends[c])
            ++counted;
    int d = c;
    while (d < last && !section_ends[d])
        ++d;
    return {c, d};
}

ChartTable perfs_by_question(const Perfs& perfs, const QStringList& names, const QVector<bool>& section_ends, int s)
{
    const auto [c, d] = subtotal_questions(section_ends, s);
    ChartTable table = ChartTable::sized(2, d - c + 1);
    table.series = {QStringLiteral("Juste"), QStringLiteral("Faux")};
    for (int q = c; q <= d; ++q) {
        table.categories[q - c] = QStringLiteral("Q:") + names.value(q);
        table.values[0][q - c] = perfs.juste.value(q);
        table.values[1][q - c] = perfs.faux.value(q);
    }
    return table;
}

ChartTable perfs_by_section(const Totals& totals)
{
    const int S = totals.nbSousTotaux;
    ChartTable table = ChartTable::sized(1, S);
    table.series[0] = QStringLiteral("Pourcentage");
    QVector<float> sums(S);
    float all = 0;
    for (int i = 0; i < S; ++i) {
        table.categories[i] = QStringLiteral("sous total") + QString::number(i + 1);
        for (const float x : totals.Totaux[i])
            sums[i] += x;
        all += sums[i];
    }
    for (int i = 0; i < S; ++i)
        table.values[0][i] = all == 0 ? 0.0 : QString::number(double(sums[i]) / double(all), 'f', 4).toDouble();
    return table;
}
