#pragma once
// The data a chart draws: category labels, named series, and one value or none per series and
// category. No widgets: the analysis core builds it, the chart widget draws it.
#include <QStringList>
#include <QVector>
#include <optional>

struct ChartTable {
    QStringList categories;
    QStringList series;
    // values[s][c]; an empty cell draws nothing.
    QVector<QVector<std::optional<double>>> values;

    static ChartTable sized(int series_count, int category_count);
    int category_count() const { return int(categories.size()); }
    int series_count() const { return int(series.size()); }

    // The data as text: a heading line of categories after a TAB, then one line per series;
    // TAB between cells, CR LF between lines, numbers in the general form of the locale (seven
    // significant digits at most).
    QString text() const;
};

// A value axis with round steps (1, 2, 2.5 or 5 times a power of ten) covering [low, high];
// with `whole`, the steps are whole numbers (an axis of counts).
struct ValueScale {
    double low = 0;
    double high = 1;
    double step = 1;
};
ValueScale round_scale(double low, double high, int wanted_steps = 6, bool whole = false);
// Round steps inside a scale whose ends are fixed.
ValueScale fixed_scale(double low, double high, int wanted_steps = 6);
