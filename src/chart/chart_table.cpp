/*
 * Builds empty chart tables, writes them as tab-separated text, and picks round axis scales.
 * round_step chooses a step of 1, 2, 2.5 or 5 times a power of ten. round_scale widens the ends
 * outward to multiples of that step, while fixed_scale keeps the given ends.
 */
#include "chart_table.h"

#include "util/numbers.h"

#include <cmath>

ChartTable ChartTable::sized(int series_count, int category_count)
{
    ChartTable table;
    for (int s = 0; s < series_count; ++s)
        table.series << QString();
    for (int c = 0; c < category_count; ++c)
        table.categories << QString();
    // Every cell starts empty, series_count rows of category_count cells each.
    table.values = QVector<QVector<std::optional<double>>>(series_count, QVector<std::optional<double>>(category_count));
    return table;
}

QString ChartTable::text() const
{
    QStringList lines;
    // The heading starts with a TAB, so the category labels sit above the value columns that
    // follow each series name.
    lines << u'\t' + categories.join(u'\t');
    for (int s = 0; s < series_count(); ++s) {
        QString line = series[s];
        // Seven significant digits, as every other number the window copies.
        for (const std::optional<double>& value : values[s])
            line += u'\t' + (value ? general_text(float(*value)) : QString());
        lines << line;
    }
    return lines.join(QStringLiteral("\r\n"));
}

namespace {

double round_step(double span, int wanted_steps, bool whole = false)
{
    // Example: a span of 7 with 6 wanted steps gives raw = 1.1667 and power = 1. Factor 1 is too
    // small and 2 is taken, so the step is 2.
    const double raw = span / max_of(wanted_steps, 1);
    double power = std::pow(10.0, std::floor(std::log10(raw)));
    // With whole steps the power is at least 1, and 2.5 × 1 is skipped. A raw step of 2.2
    // therefore gives 5, and a raw step of 0.3 gives 1.
    if (whole)
        power = max_of(power, 1.0);
    for (const double factor : {1.0, 2.0, 2.5, 5.0}) {
        const double step = factor * power;
        if (whole && step != std::floor(step))
            continue;
        // The tolerance accepts a step equal to raw despite floating-point error in the division.
        if (step >= raw * (1 - 1e-9))
            return step;
    }
    // Reached only when raw exceeds 5 × power; the next power of ten covers it.
    return 10 * power;
}

} // namespace

ValueScale round_scale(double low, double high, int wanted_steps, bool whole)
{
    // Equal or inverted ends: high is replaced, to 1 when low is 0, otherwise to low plus a tenth
    // of |low|, so 50 gives 55.
    if (!(high > low)) // nothing to spread: one step around the value
        high = low + (low == 0 ? 1 : std::abs(low) * 0.1);
    const double step = round_step(high - low, wanted_steps, whole);
    // Example: round_scale(3, 10) uses step 2. Low becomes floor(1.5) × 2 = 2 and high becomes
    // ceil(5) × 2 = 10. The 1e-9 keeps an end already on a multiple from moving a step out.
    return {std::floor(low / step + 1e-9) * step, std::ceil(high / step - 1e-9) * step, step};
}

ValueScale fixed_scale(double low, double high, int wanted_steps)
{
    // Ends that do not form a range cannot stay fixed; round_scale then moves them.
    if (!(high > low))
        return round_scale(low, high, wanted_steps);
    return {low, high, round_step(high - low, wanted_steps)};
}
