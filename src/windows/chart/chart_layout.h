#pragma once
// Where a chart puts its plot and every text it writes, apart from the painting, so that the
// placement can be checked: every category keeps its label, every bar its value, and no two
// texts cover each other.
#include "chart/chart_table.h"

#include <QColor>
#include <QFont>
#include <QRectF>

struct ChartStyle {
    enum class Kind { Bars, Lines };
    Kind kind = Kind::Bars;
    bool three_d = false;
    bool stacked = false;
    bool legend = false;        // shown at the top
    double bar_gap = 0;         // space between neighbouring bars, in bar widths
    bool value_labels = false;  // each bar topped by its value
    double value_label_points = 10;
    QFont value_axis_font;
    QFont category_axis_font;
    bool category_grid = false; // lines between categories
    bool fixed_scale = false;
    double scale_min = 0, scale_max = 1;
    bool whole_steps = false;   // counts: the value axis steps by whole numbers
    QColor background = Qt::white;
};

struct ChartText {
    enum class Role { ValueAxis, Category, BarValue };
    Role role = Role::ValueAxis;
    int index = 0;      // category of a label or value; step of an axis text
    QString text;
    QFont font;
    QPointF origin;     // start of the base line
    double angle = 0;   // degrees, clockwise, about the origin
    QRectF rect;        // what the text covers on the chart
};

struct ChartLayout {
    QRectF plot;       // the front plane of the values
    double depth = 0;  // oblique offset of the back plane (3D)
    ValueScale scale;
    double slot = 0;   // width given to one category
    double bar = 0;    // width of one bar
    QRectF legend;
    QVector<ChartText> texts;

    double y_of(double value) const
    {
        return plot.bottom() - (value - scale.low) / (scale.high - scale.low) * plot.height();
    }
    // The front face of the bar of series s in category c, and where it starts from.
    QRectF bar_front(const ChartTable& table, const ChartStyle& style, int s, int c) const;
};

// Room between a chart's frame and its plot's texts, the same for every kind of chart.
inline constexpr int kChartMargin = 8;

// Smallest font a category label or a bar value is shrunk to before it is turned or stacked.
constexpr double kSmallestLabelPoints = 7;

ChartLayout chart_layout(const ChartTable& table, const ChartStyle& style, const QRectF& area, const QFont& legend_font);
