/*
 * Paints a bar or line chart from the table and style given to set_chart into any rectangle, on
 * screen or into an image. Each paint asks chart_layout for the plot, scale, depth and the place
 * of every text, then paints in layers: background, legend, back walls and value grid, axes, data,
 * and the texts last. layout_at calls the same function with the same inputs, so a layout checked
 * there is the one painted at that size.
 */
#include "chart_widget.h"

#include "util/numbers.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

const QColor kPalette[] = {QColor(62, 105, 196), QColor(214, 80, 62), QColor(72, 162, 88), QColor(230, 170, 40),
                           QColor(140, 90, 180), QColor(60, 160, 170)};

// Colours repeat after the six palette entries: series 6 gets the colour of series 0.
QColor series_color(int s) { return kPalette[s % std::size(kPalette)]; }

// A line of many more points than pixels is drawn as the band it sweeps in each pixel column
// (from its lowest to its highest point there), with depth strokes along its top edge: the same
// picture at a cost bounded by the width. Stroking every point would make the painter fill one
// huge self-crossing path, which costs seconds.
void draw_dense_line(QPainter& p, const QPolygonF& line, const QColor& color, QPointF depth)
{
    QVector<QRectF> band;
    QVector<QLineF> ribbon;
    // Groups consecutive points that share a pixel column. Render passes points in category order,
    // so x only grows.
    for (qsizetype i = 0; i < line.size();) {
        const double column = std::floor(line[i].x());
        double high = line[i].y(), low = line[i].y();
        for (; i < line.size() && std::floor(line[i].x()) == column; ++i) {
            high = min_of(high, line[i].y());
            low = max_of(low, line[i].y());
        }
        // Smaller y is higher on screen. The +1 keeps a flat column one pixel tall: y from 40.2 to
        // 43.7 gives a rect at 40.2 of height 4.5.
        band << QRectF(column, high, 1, low - high + 1);
        ribbon << QLineF(QPointF(column, high), QPointF(column, high) + depth);
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    // The strokes toward the back plane are only drawn when there is depth. A width of 0 is Qt's
    // one-pixel cosmetic pen.
    if (!depth.isNull()) {
        p.setPen(QPen(color.lighter(125), 0));
        p.drawLines(ribbon);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRects(band);
    p.restore();
}

} // namespace

ChartWidget::ChartWidget(QWidget* parent) : ChartBase(parent) {}

// Nothing is cached: the layout is rebuilt from these copies on each paint.
void ChartWidget::set_chart(const ChartTable& table, const Style& style)
{
    table_ = table;
    style_ = style;
    update();
}

// The rectangle starts at (0, 0), so it matches a render into an area at the origin.
ChartLayout ChartWidget::layout_at(const QSize& size) const { return chart_layout(table_, style_, QRect(QPoint(), size), font()); }

void ChartWidget::render(QPainter& p, const QRect& area) const
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(area, style_.background);
    const ChartLayout l = chart_layout(table_, style_, area, font());
    // The back plane lies right and up, because y grows downward: a depth of 12 gives (12, -12).
    const QPointF back(l.depth, -l.depth);

    // Legend along the top.
    if (!l.legend.isEmpty()) {
        const QFontMetricsF metrics(font());
        double total = 0;
        for (const QString& name : table_.series)
            total += 14 + metrics.horizontalAdvance(name) + 16;
        double x = l.legend.center().x() - total / 2;
        p.setFont(font());
        for (int s = 0; s < table_.series_count(); ++s) {
            p.fillRect(QRectF(x, l.legend.center().y() - 5, 10, 10), series_color(s));
            p.setPen(Qt::black);
            // Lowering the baseline by half the ascent centres the name on the swatch.
            p.drawText(QPointF(x + 14, l.legend.center().y() + metrics.ascent() / 2 - 1), table_.series[s]);
            x += 14 + metrics.horizontalAdvance(table_.series[s]) + 16;
        }
    }

    // Walls and value grid.
    p.setPen(QPen(QColor(215, 215, 215), 1));
    // Each value-axis text's index is its step number, so its grid line lies at low + index·step.
    // In a flat chart `back` is zero, so the first segment is a point and the second runs across
    // the plot.
    for (const ChartText& t : l.texts) {
        if (t.role != ChartText::Role::ValueAxis)
            continue;
        const double y = l.y_of(l.scale.low + t.index * l.scale.step);
        p.drawLine(QPointF(l.plot.left(), y), QPointF(l.plot.left(), y) + back);
        p.drawLine(QPointF(l.plot.left(), y) + back, QPointF(l.plot.right(), y) + back);
    }
    // Category lines are only drawn when a slot is at least 3 px wide. They start at c = 1, so
    // none is drawn on the plot's left edge.
    if (style_.category_grid && l.slot >= 3) {
        p.setPen(QPen(QColor(225, 225, 225), 1, Qt::DotLine));
        for (int c = 1; c < table_.category_count(); ++c) {
            const QPointF foot(l.plot.left() + c * l.slot, l.plot.bottom());
            p.drawLine(foot + back, QPointF(foot.x(), l.plot.top()) + back);
        }
    }
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(l.plot.bottomLeft(), l.plot.topLeft());
    p.drawLine(l.plot.bottomLeft(), l.plot.bottomRight());
    if (l.depth > 0) {
        p.setPen(QPen(QColor(160, 160, 160), 1));
        p.drawLine(l.plot.bottomLeft(), l.plot.bottomLeft() + back);
        p.drawLine(l.plot.bottomRight(), l.plot.bottomRight() + back);
        p.drawLine(l.plot.bottomLeft() + back, l.plot.bottomRight() + back);
    }

    // Data.
    const auto box = [&](QRectF front, QColor color) {
        if (l.depth > 0) {
            const QPointF d = back * 0.8;
            p.setPen(QPen(color.darker(150), 0.8));
            p.setBrush(color.lighter(130));
            p.drawPolygon(QPolygonF({front.topLeft(), front.topLeft() + d, front.topRight() + d, front.topRight()}));
            p.setBrush(color.darker(130));
            p.drawPolygon(QPolygonF({front.topRight(), front.topRight() + d, front.bottomRight() + d, front.bottomRight()}));
        }
        p.setPen(QPen(color.darker(150), 0.8));
        p.setBrush(color);
        p.drawRect(front);
    };
    if (style_.kind == Kind::Bars) {
        for (int c = 0; c < table_.category_count(); ++c)
            for (int s = 0; s < table_.series_count(); ++s)
                if (table_.values[s][c]) // an empty cell: no bar
                    box(l.bar_front(table_, style_, s, c), series_color(s));
    } else {
        for (int s = 0; s < table_.series_count(); ++s) {
            const QColor color = series_color(s);
            QPolygonF run;
            // Draws the run of consecutive filled cells gathered so far. An empty cell flushes the
            // run, so the line breaks there instead of bridging the gap.
            const auto flush = [&] {
                if (run.isEmpty())
                    return;
                // The run is dense at two or more points per pixel of plot width. For a 400 px
                // plot, 800 points take the band drawing.
                if (run.size() >= 2 * l.plot.width()) {
                    draw_dense_line(p, run, color, back * 0.8);
                    run.clear();
                    return;
                }
                if (l.depth > 0) {
                    p.setPen(QPen(color.darker(140), 0.8));
                    p.setBrush(color.lighter(125));
                    for (int i = 1; i < run.size(); ++i) {
                        // Quads between each pair of neighbouring points and their copies toward
                        // the back form a ribbon. It is painted before the polyline, so the line
                        // stays on top.
                        const QPointF quad[] = {run[i - 1], run[i], run[i] + back * 0.8, run[i - 1] + back * 0.8};
                        p.drawConvexPolygon(quad, 4);
                    }
                }
                p.setPen(QPen(color, l.depth > 0 ? 2 : 2.5));
                p.setBrush(Qt::NoBrush);
                p.drawPolyline(run);
                run.clear();
            };
            for (int c = 0; c < table_.category_count(); ++c) {
                const std::optional<double> v = table_.values[s][c];
                if (!v) {
                    flush();
                    continue;
                }
                // Points sit at slot centres: with a slot of 20, category 2 lies 50 px right of
                // the plot's left edge.
                run << QPointF(l.plot.left() + (c + 0.5) * l.slot, l.y_of(*v));
            }
            flush();
        }
    }

    // Texts, where the layout put them.
    p.setPen(Qt::black);
    // Texts are painted over the data. Each is turned about its origin by its clockwise angle, as
    // the layout placed it.
    for (const ChartText& t : l.texts) {
        p.save();
        p.setFont(t.font);
        p.translate(t.origin);
        p.rotate(t.angle);
        p.drawText(QPointF(0, 0), t.text);
        p.restore();
    }
    p.restore();
}

QMimeData* ChartWidget::to_mime_data() const { return picture_with_text(table_.text()); }
