/*
 * Sums each candidate's row into subtotals, a penalty and a total: fill_totaux runs
 * calc_SousTotaux on every row of the marks table and stores the results by column, one vector per
 * figure, in Totaux.
 */
#include "totals.h"

int subtotal_count(const QVector<bool>& section_ends) { return int(section_ends.count(true)); }

// subtotals needs room for subtotal_count(section_ends) values; marks after the last section end
// still count in the total but in no subtotal.
float calc_SousTotaux(const float* numbers, const QVector<bool>& section_ends, float* subtotals)
{
    float total = 0;
    float running = 0;
    int i = 0;
    for (int q = 0; q < section_ends.size(); ++q) {
        const float v = numbers[q];
        if (!is_null_number(v)) {
            total += v;
            running += v;
        }
        if (section_ends[q]) {
            subtotals[i++] = running;
            running = 0;
        }
    }
    return total;
}

Totals fill_totaux(const MarksTable& rows, const QVector<bool>& section_ends, const Progress& progress)
{
    Totals totals;
    const int S = subtotal_count(section_ends);
    const int n = rows.row_count();
    const int penalty = int(section_ends.size()); // index of Minoration among the row's numbers
    totals.nbSousTotaux = S;
    totals.CandRefs.reserve(n);
    // S + 2 vectors of n values each: the subtotals, then the penalty, then the total.
    totals.Totaux = QVector<QVector<float>>(S + 2, QVector<float>(n));
    QVector<float> subtotals(S);
    for (int k = 0; k < n; ++k) {
        if (progress && reports_progress(k))
            progress(k);
        totals.CandRefs << rows.reference(k);
        const float* numbers = rows.numbers(k);
        const float total = calc_SousTotaux(numbers, section_ends, subtotals.data());
        for (int j = 0; j < S; ++j)
            totals.Totaux[j][k] = subtotals[j];
        const float minoration = is_null_number(numbers[penalty]) ? 0.0f : numbers[penalty];
        totals.Totaux[S][k] = minoration;
        // For example, marks summing to 15 with a penalty of 2 give a total of 13.
        totals.Totaux[S + 1][k] = total - minoration;
    }
    return totals;
}
