/*
 * Builds and exports a grid of optional values with one row per series and one column per
 * category; sized gives empty names and empty cells, and text writes a tab-separated table.
 */
#include "chart_table.h"

#include "util/numbers.h"

ChartTable ChartTable::sized(int series_count, int category_count)
{
    ChartTable table;
    for (int s = 0; s < series_count; ++s)
        table.series << QString();
    for (int c = 0; c < category_count; ++c)
        table.categories << QString();
    table.values = QVector<QVector<std::optional<double>>>(series_count, QVector<std::optional<double>>(category_count));
    return table;
}

QString ChartTable::text() const
{
    QStringList lines;
    // The header starts with a tab for the empty corner cell; an empty value writes nothing
    // between its tabs, so series A with values 1 and none gives A, tab, 1, tab.
    lines << u'\t' + categories.join(u'\t');
    for (int s = 0; s < series_count(); ++s) {
        QString line = series[s];
        for (const std::optional<double>& value : values[s])
            line += u'\t' + (value ? general_text(*value) : QString());
        lines << line;
    }
    return lines.join(QStringLiteral("\r\n"));
}
