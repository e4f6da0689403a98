/*
 * Lays out and paints a scatter chart of labelled points over shaded bands. layout derives both
 * axis scales from the chart's ranges and points. It then finds the plot rectangle, each point's
 * pixel position and a label rectangle per point, trying places in a fixed order. render rebuilds
 * this layout on every paint and draws from it. label_rects runs the same layout at the origin.
 */
#include "scatter_chart.h"

#include "chart/chart_table.h"
#include "chart_layout.h"
#include "util/numbers.h"

#include <QPainter>
#include <cmath>

namespace {

constexpr double kDot = 4; // radius of a point
const QColor kPointColor(62, 105, 196);

// Widens the requested range to cover every point, then rounds it: 5 is passed for the horizontal
// axis and 10 for the vertical. A range of 0..1 with a point at 1.3 reaches round_scale as 0..1.3.
ValueScale axis_scale(double low, double high, const QVector<ScatterChart::Point>& points, bool across)
{
    for (const ScatterChart::Point& point : points) {
        const double v = across ? point.x : point.y;
        low = min_of(low, v);
        high = max_of(high, v);
    }
    return round_scale(low, high, across ? 5 : 10);
}

QVector<double> ticks(const ValueScale& scale)
{
    QVector<double> values;
    // Rounding the step count absorbs floating error: low 0, high 1, step 0.2 gives 5 steps, so 6
    // ticks, even if the division yields 4.9999.
    const int count = int(std::lround((scale.high - scale.low) / scale.step));
    for (int i = 0; i <= count; ++i)
        values << scale.low + i * scale.step;
    return values;
}

bool overlaps(const QRectF& r, const QVector<QRectF>& taken)
{
    for (const QRectF& t : taken)
        if (r.intersects(t))
            return true;
    return false;
}

} // namespace

// dots and labels run parallel to chart_.points, index for index.
struct ScatterChart::Layout {
    QRectF plot;
    ValueScale x, y;
    QVector<QPointF> dots;
    QVector<QRectF> labels;

    // Maps values to pixels, with y flipped. With x from 0 to 10, a left edge of 50 and a width of
    // 200, vx = 5 maps to 150.
    QPointF at(double vx, double vy) const
    {
        return {plot.left() + (vx - x.low) / (x.high - x.low) * plot.width(),
                plot.bottom() - (vy - y.low) / (y.high - y.low) * plot.height()};
    }
};

ScatterChart::ScatterChart(QWidget* parent) : ChartBase(parent) {}

void ScatterChart::set_chart(const Chart& chart)
{
    chart_ = chart;
    update();
}

ScatterChart::Layout ScatterChart::layout(const QRect& area) const
{
    Layout l;
    l.x = axis_scale(chart_.x_low, chart_.x_high, chart_.points, true);
    l.y = axis_scale(chart_.y_low, chart_.y_high, chart_.points, false);
    const QFontMetricsF metrics(font());
    double tick_width = 0;
    for (const double v : ticks(l.y))
        tick_width = max_of(tick_width, metrics.horizontalAdvance(general_text(float(v))));
    const double line = metrics.height();
    // Left room holds the rotated y title (one line), 4 px of gap, the widest y tick text, and the
    // 6 px gap render leaves before the plot.
    const double left = area.left() + kChartMargin + line + 4 + tick_width + 6;
    const double top = area.top() + kChartMargin + line / 2;
    // Half the width of "0.0" is left on the right, so the last x tick label, centred on the
    // plot's right edge, can fit.
    const double right = area.right() - kChartMargin - metrics.horizontalAdvance(QStringLiteral("0.0")) / 2;
    // Bottom room holds one line of tick labels and one of the x title, plus the 4 and 2 px gaps.
    const double bottom = area.bottom() - kChartMargin - 2 * line - 6;
    // The plot keeps at least 10 px each way when the area is small.
    l.plot = QRectF(QPointF(left, top), QPointF(max_of(right, left + 10), max_of(bottom, top + 10)));

    // Labels: beside their point, to the right or left, then a line higher or lower and so on,
    // then above or below it: the first place that covers no other label nor point and stays in
    // the plot. Points in a cluster so keep every label readable.
    QVector<QRectF> taken;
    // Every dot is taken before any label is placed, so a label avoids points listed after its own
    // as well.
    for (const Point& point : chart_.points) {
        const QPointF dot = l.at(point.x, point.y);
        l.dots << dot;
        taken << QRectF(dot - QPointF(kDot, kDot), QSizeF(2 * kDot, 2 * kDot));
    }
    for (int i = 0; i < chart_.points.size(); ++i) {
        const QPointF dot = l.dots[i];
        const QSizeF size(metrics.horizontalAdvance(chart_.points[i].label) + 2, line);
        QVector<QRectF> places;
        // Each row tries the right side, then the left. The rows go: the point's own, then one
        // line up, one down, and so on to three. The last two places are centred above and below
        // the point, 16 places in all.
        for (const int shift : {0, -1, 1, -2, 2, -3, 3}) {
            const double top = dot.y() - line / 2 + shift * line;
            places << QRectF(QPointF(dot.x() + kDot + 2, top), size) << QRectF(QPointF(dot.x() - kDot - 2 - size.width(), top), size);
        }
        places << QRectF(QPointF(dot.x() - size.width() / 2, dot.y() - kDot - 1 - line), size)
               << QRectF(QPointF(dot.x() - size.width() / 2, dot.y() + kDot + 1), size);
        // If no place fits inside the plot clear of others, the label goes right of its point on
        // its own row anyway.
        QRectF chosen = places[0];
        for (const QRectF& place : places)
            if (l.plot.contains(place) && !overlaps(place, taken)) {
                chosen = place;
                break;
            }
        // Placed labels join `taken`, so an earlier point's label keeps its place and later labels
        // move around it.
        taken << chosen;
        l.labels << chosen;
    }
    return l;
}

QVector<QRectF> ScatterChart::label_rects(const QSize& size) const { return layout(QRect(QPoint(), size)).labels; }

void ScatterChart::render(QPainter& p, const QRect& area) const
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(area, Qt::white);
    const Layout l = layout(area);
    p.setFont(font());
    const QFontMetricsF metrics(font());

    p.save();
    // Sides are clamped to the axis range, so an infinite side maps to the axis end. The clip
    // keeps fills inside the plot.
    p.setClipRect(l.plot);
    for (const Band& band : chart_.bands) {
        const QPointF from = l.at(max_of(band.x_from, l.x.low), max_of(band.y_from, l.y.low));
        const QPointF to = l.at(min_of(band.x_to, l.x.high), min_of(band.y_to, l.y.high));
        // from is the pixel of the lower-left corner, below `to` on screen, so the rect is
        // normalized.
        p.fillRect(QRectF(from, to).normalized(), band.color);
    }
    p.restore();

    // Grid lines and tick labels.
    for (const double v : ticks(l.x)) {
        const double x = l.at(v, l.y.low).x();
        p.setPen(QPen(QColor(215, 215, 215), 1));
        p.drawLine(QPointF(x, l.plot.top()), QPointF(x, l.plot.bottom()));
        p.setPen(Qt::black);
        const QString text = general_text(float(v));
        p.drawText(QPointF(x - metrics.horizontalAdvance(text) / 2, l.plot.bottom() + 4 + metrics.ascent()), text);
    }
    for (const double v : ticks(l.y)) {
        const double y = l.at(l.x.low, v).y();
        // The zero line is darker than the other grid lines.
        p.setPen(QPen(v == 0 ? QColor(150, 150, 150) : QColor(215, 215, 215), 1));
        p.drawLine(QPointF(l.plot.left(), y), QPointF(l.plot.right(), y));
        p.setPen(Qt::black);
        const QString text = general_text(float(v));
        // Y tick labels end 6 px left of the plot and are centred vertically on their line.
        p.drawText(QPointF(l.plot.left() - 6 - metrics.horizontalAdvance(text), y + metrics.ascent() / 2 - 1), text);
    }
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(l.plot.bottomLeft(), l.plot.topLeft());
    p.drawLine(l.plot.bottomLeft(), l.plot.bottomRight());

    // Axis titles.
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    const QFontMetricsF bold_metrics(bold);
    // The baseline is lifted by the descent, so descenders stay above the margin.
    p.drawText(QPointF(l.plot.center().x() - bold_metrics.horizontalAdvance(chart_.x_title) / 2,
                       area.bottom() - kChartMargin - bold_metrics.descent()),
               chart_.x_title);
    p.save();
    // After the -90° turn the title reads bottom to top. Its origin is half its width below the
    // plot's centre, so it is centred on the plot.
    p.translate(area.left() + kChartMargin + bold_metrics.ascent(), l.plot.center().y() + bold_metrics.horizontalAdvance(chart_.y_title) / 2);
    p.rotate(-90);
    p.drawText(QPointF(0, 0), chart_.y_title);
    p.restore();

    // Points and their labels.
    p.setFont(font());
    p.setPen(QPen(kPointColor.darker(150), 1));
    p.setBrush(kPointColor);
    for (const QPointF& dot : l.dots)
        p.drawEllipse(dot, kDot, kDot);
    for (int i = 0; i < l.labels.size(); ++i) {
        const QRectF& label = l.labels[i];
        const QPointF dot = l.dots[i];
        // A label on another row, above or below its point, gets a leader. The leader ends at the
        // label's near side: its left edge when it is right of the dot, else its right edge.
        if (dot.y() < label.top() || dot.y() > label.bottom()) { // moved up or down: a leader
            p.setPen(QPen(QColor(120, 120, 120), 0.8));
            const double x = label.left() > dot.x() ? label.left() : label.right();
            p.drawLine(dot, QPointF(x, label.center().y()));
        }
        p.setPen(Qt::black);
        // The rect is 2 px wider than the text, which is centred in it.
        p.drawText(label, Qt::AlignCenter, chart_.points[i].label);
    }
    p.restore();
}
