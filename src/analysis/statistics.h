#pragma once
// The "Moyennes" page: statistics of the totals, the histogram and the sliding average.
#include "totals.h"
#include "chart/chart_table.h"

struct Stats {
    float Moyenne = 0;
    float EcartType = 0; // population deviation (divisor n)
    float NoteMini = 0;
    float NoteMaxi = 0;
};

// Sums in double, compensated, in row order, the results rounded to Single; at least one total.
Stats calc_stats(const QVector<float>& totals);

// The default number of classes: 2 × Int(range / deviation), at least 2; 1 when every total is
// the same (no spread to divide).
int default_class_count(const Stats& stats);
// The numbers of classes offered: N / 2 … 2N, or only 1 when every total is the same.
QVector<int> class_count_choices(int default_count);

// `classes` classes of width range / (classes − 1) from the smallest total; differences are
// rounded to four decimals before dividing, so a total on a boundary goes to the upper class.
// One class holds everyone (labelled with the total when they are all equal). Empty classes
// keep an empty cell.
ChartTable calc_histo(const QVector<float>& totals, const Stats& stats, int classes, const Progress& progress = {});
// "##0.0#": one or two decimals, the locale's separator.
QString class_bound_text(double value);

// max(n / 10, 2) rounded half to even.
int default_point_count(int candidates);
// 2 … n − 1.
QVector<int> point_count_choices(int candidates);

struct SlidingAverage {
    ChartTable table;
    float MoyGlissMin = 0;
    float MoyGlissMax = 0;
    // The value scale: Int(min) to Int(max) + 1.
    double axis_min() const;
    double axis_max() const;
};
SlidingAverage calc_MoyGlissantes(const QVector<float>& totals, int points, const Progress& progress = {});

// What the "Moyennes" page's header says of the copies counted: "11 copies, dont 1 incomplète"
// when some lack a mark (their missing marks count as 0), then "; 2 absents" for the pupils left
// out; "" when every copy is complete and nobody absent.
QString copies_counted_text(int copies, int incomplete, int absent = 0);
