/*
 * Computes the figures of the "Moyennes" page from the candidates' totals. calc_stats gives the
 * mean, the population deviation, the smallest and the largest total; default_class_count and
 * class_count_choices derive the histogram's class counts from those figures, and calc_histo sorts
 * the totals into classes using four-decimal fixed point. default_point_count, point_count_choices
 * and calc_MoyGlissantes do the same for the sliding average. calc_histo expects the Stats
 * computed from the same totals.
 */
#include "statistics.h"

#include "util/numbers.h"

#include <QLocale>
#include <cmath>

namespace {

// Fixed point with four decimals, as ten-thousandths: the rounding the class limits rely on.
qint64 fixed4(double value) { return qint64(round_half_even(value * 10000.0)); }

// A sum of many terms in double that carries the low-order bits each addition loses
// (Neumaier's compensation): a hundred thousand totals add up to their exact sum.
class CompensatedSum {
public:
    // The carry takes back what the addition of sum_ and x lost, measured against whichever
    // operand is larger in magnitude, so a large running sum does not swallow small totals.
    void add(double x)
    {
        const double t = sum_ + x;
        carry_ += std::abs(sum_) >= std::abs(x) ? (sum_ - t) + x : (x - t) + sum_;
        sum_ = t;
    }
    double value() const { return sum_ + carry_; }

private:
    double sum_ = 0;
    double carry_ = 0;
};

} // namespace

Stats calc_stats(const QVector<float>& totals)
{
    float smallest = 1.0E+30f;
    float largest = -1.0E+30f;
    CompensatedSum sum, squares;
    for (const float x : totals) {
        sum.add(x);
        squares.add(double(x) * x); // exact: a Single's square fits a double
        smallest = min_of(x, smallest);
        largest = max_of(largest, x);
    }
    const double n = double(totals.size());
    Stats stats;
    stats.Moyenne = float(sum.value() / n);
    // Rounding may leave a tiny negative spread where every total is the same.
    const double spread = n * squares.value() - sum.value() * sum.value();
    stats.EcartType = float(std::sqrt(max_of(spread, 0.0)) / n);
    stats.NoteMini = smallest;
    stats.NoteMaxi = largest;
    return stats;
}

int default_class_count(const Stats& stats)
{
    const float range = stats.NoteMaxi - stats.NoteMini;
    if (stats.EcartType <= 0 || range <= 0)
        return 1;
    // For example, a range of 10 with a deviation of 3 gives 2 × floor(3.33) = 6 classes, while a
    // range of 2 with a deviation of 3 gives 0, raised to 2.
    return max_of(2 * int(std::floor(range / stats.EcartType)), 2);
}

QVector<int> class_count_choices(int default_count)
{
    if (default_count <= 1)
        return {1};
    QVector<int> choices;
    // For example, a default of 6 offers 3 to 12 and a default of 5 offers 2 to 10.
    for (int n = default_count / 2; n <= 2 * default_count; ++n)
        choices << n;
    return choices;
}

QString class_bound_text(double value)
{
    // The value keeps two decimals and then drops one trailing zero, so 12.50 becomes "12.5",
    // 12.00 becomes "12.0", and 12.25 stays as it is.
    QString text = QString::number(value, 'f', 2);
    if (text.endsWith(u'0'))
        text.chop(1);
    // A small negative value rounds to "-0.00", and after the chop it must not show a minus sign.
    if (text == QLatin1String("-0.0"))
        text = QStringLiteral("0.0");
    return text.replace(u'.', QLocale().decimalPoint());
}

ChartTable calc_histo(const QVector<float>& totals, const Stats& stats, int classes, const Progress& progress)
{
    // K = classes − 1 is the divisor of the range, so the last of the classes starts at the
    // largest total; for example totals from 0 to 20 with 5 classes give a width of 5 and classes
    // [0;5[ up to [20;25[.
    const int K = classes - 1;
    const qint64 R = fixed4(double(stats.NoteMaxi - stats.NoteMini));
    ChartTable table = ChartTable::sized(1, max_of(classes, 1));
    table.series[0] = QStringLiteral("Effectif");
    QVector<std::optional<double>>& counts = table.values[0];
    // A single class, or all totals equal, puts every copy in one cell; it is labelled with the
    // common total, or with the full range.
    if (K <= 0 || R <= 0) {
        table.categories[0] = R <= 0 ? class_bound_text(stats.NoteMini)
                                     : u'[' + class_bound_text(stats.NoteMini) + u';' + class_bound_text(stats.NoteMaxi) + u']';
        counts[0] = double(totals.size());
        return table;
    }
    for (int i = 1; i <= K + 1; ++i) {
        const double low = double((i - 1) * R) / 10000.0 / K + stats.NoteMini;
        const double high = double(i * R) / 10000.0 / K + stats.NoteMini;
        table.categories[i - 1] = u'[' + class_bound_text(low) + u';' + class_bound_text(high) + u'[';
    }
    for (int k = 0; k < totals.size(); ++k) {
        if (progress && reports_progress(k))
            progress(k);
        // d / R is (total − smallest) × K / range in ten-thousandths; continuing the 0 to 20
        // example with K = 4 and R = 200000, a total of 5 gives 200000 / 200000 = 1, the upper
        // class, and 20 gives 4, the last class; the clamp keeps any result within 0 … K.
        const qint64 d = fixed4(double(totals[k] - stats.NoteMini)) * K;
        const int e = std::clamp(int(std::floor(double(d) / double(R))), 0, K);
        // Only classes that receive a total get a number; the others keep an empty cell.
        counts[e] = counts[e].value_or(0) + 1;
    }
    return table;
}

// For example, 25 candidates give 2.5, which rounds to 2, 35 give 3.5, which rounds to 4, and 100
// give 10.
int default_point_count(int candidates) { return int(round_half_even(max_of(candidates / 10.0, 2.0))); }

QVector<int> point_count_choices(int candidates)
{
    QVector<int> choices;
    // The list is empty when there are fewer than 3 candidates.
    for (int n = 2; n <= candidates - 1; ++n)
        choices << n;
    return choices;
}

// For example, averages from 9.6 to 12.3 give an axis from 9 to 13.
double SlidingAverage::axis_min() const { return std::floor(MoyGlissMin); }
double SlidingAverage::axis_max() const { return std::floor(MoyGlissMax) + 1; }

SlidingAverage calc_MoyGlissantes(const QVector<float>& totals, int points, const Progress& progress)
{
    const int w = points;
    // P is the number of windows of w consecutive totals; 10 totals averaged 3 at a time give 8
    // windows, labelled [1;3] to [8;10].
    const int P = int(totals.size()) - w + 1;
    SlidingAverage result;
    result.table = ChartTable::sized(1, max_of(P, 0));
    result.table.series[0] = QStringLiteral("Moy. glissante");
    // When there are fewer totals than points, the table has no column and both limits stay 0.
    if (P <= 0 || w <= 0)
        return result;
    QVector<std::optional<double>>& cells = result.table.values[0];
    for (int i = 1; i <= P; ++i)
        result.table.categories[i - 1] = u'[' + QString::number(i) + u';' + QString::number(i + w - 1) + u']';
    // In double: a running Single sum drifts over thousands of copies.
    double sum = 0;
    for (int k = 0; k < w; ++k)
        sum += totals[k];
    cells[0] = sum / w;
    result.MoyGlissMax = result.MoyGlissMin = float(*cells[0]);
    for (int i = 2; i <= P; ++i) {
        // Window 2 reports at once, so a caption appears before the first thousand windows are
        // done.
        if (progress && (i == 2 || reports_progress(i)))
            progress(i);
        // The window slides by one: totals[i − 2] is the first total of the previous window, and
        // totals[i + w − 2] is the last total of window i.
        sum = sum - totals[i - 2] + totals[i + w - 2];
        const double average = sum / w;
        cells[i - 1] = average;
        result.MoyGlissMax = max_of(result.MoyGlissMax, float(average));
        result.MoyGlissMin = min_of(result.MoyGlissMin, float(average));
    }
    return result;
}

QString copies_counted_text(int copies, int incomplete, int absent)
{
    // The text stays empty unless some copy is incomplete or some pupil is absent.
    if (incomplete <= 0 && absent <= 0)
        return {};
    QString text = QString::number(copies) + (copies > 1 ? QStringLiteral(" copies") : QStringLiteral(" copie"));
    if (incomplete > 0)
        text += QStringLiteral(", dont ") + QString::number(incomplete)
                + (incomplete > 1 ? QStringLiteral(" incomplètes") : QStringLiteral(" incomplète"));
    if (absent > 0)
        text += QStringLiteral(" ; ") + QString::number(absent) + (absent > 1 ? QStringLiteral(" absents") : QStringLiteral(" absent"));
    return text;
}
