/*
 * Draws a ChartTable as bars or lines into any painter area. layout measures the data, fonts and
 * area into a Layout (value scale, plot rectangle, depth offset, slot width, legend and label
 * boxes), and render paints from it in a fixed order: background, legend, walls and grid, axes,
 * data, then category labels. The paint event, to_image and to_mime_data all go through render, so
 * screen, image and clipboard match, and category_label_rects runs the same layout without
 * painting.
 */
#include "chart_widget.h"

#include "util/numbers.h"

#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

// Series colours cycle through these six, so series 6 takes the first colour again.
const QColor kPalette[] = {QColor(62, 105, 196), QColor(214, 80, 62), QColor(72, 162, 88), QColor(230, 170, 40),
                           QColor(140, 90, 180), QColor(60, 160, 170)};
constexpr int kMargin = 8;

QColor series_color(int s) { return kPalette[s % std::size(kPalette)]; }

// A line of many more points than pixels is drawn as the band it sweeps in each pixel column
// (from its lowest to its highest point there), with depth strokes along its top edge: the same
// picture at a cost bounded by the width. Stroking every point would make the painter fill one
// huge self-crossing path, which costs seconds.
void draw_dense_line(QPainter& p, const QPolygonF& line, const QColor& color, QPointF depth)
{
    QVector<QRectF> band;
    QVector<QLineF> ribbon;
    // Points must come sorted by x for each pixel column to form one group; a column's band spans
    // its highest to its lowest y plus one pixel, so a flat stretch still shows.
    for (qsizetype i = 0; i < line.size();) {
        const double column = std::floor(line[i].x());
        double high = line[i].y(), low = line[i].y();
        for (; i < line.size() && std::floor(line[i].x()) == column; ++i) {
            high = min_of(high, line[i].y());
            low = max_of(low, line[i].y());
        }
        band << QRectF(column, high, 1, low - high + 1);
        ribbon << QLineF(QPointF(column, high), QPointF(column, high) + depth);
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    // The depth strokes go down before the bands, so each band covers their feet.
    if (!depth.isNull()) {
        p.setPen(QPen(color.lighter(125), 0));
        p.drawLines(ribbon);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRects(band);
    p.restore();
}

// The longest labels by number of characters stand for the widest: measuring tens of thousands
// of labels would cost more than drawing the chart.
double widest_label(const QStringList& labels, const QFontMetricsF& metrics)
{
    qsizetype longest = 0;
    for (const QString& label : labels)
        longest = max_of(longest, label.size());
    double widest = 0;
    int measured = 0;
    // Labels within one character of the longest are measured, at most 64 of them: with a longest
    // of 12 characters, labels of 11 or 12 count.
    for (const QString& label : labels)
        if (label.size() + 1 >= longest && measured++ < 64)
            widest = max_of(widest, metrics.horizontalAdvance(label));
    return widest;
}

} // namespace

struct ChartWidget::Layout {
    QRectF plot;       // the front plane of the values
    double depth = 0;  // oblique offset of the back plane (3D)
    ValueScale scale;
    double slot = 0;   // width given to one category
    bool turned = false;
    int label_every = 1;
    QRectF legend;
    QVector<QRectF> labels;

    // Maps a value to a y coordinate, scale.low at the plot's bottom and scale.high at its top:
    // with bottom 200, height 100 and a scale of 0 to 50, the value 25 gives 150.
    double y_of(double value) const
    {
        return plot.bottom() - (value - scale.low) / (scale.high - scale.low) * plot.height();
    }
};

ChartWidget::ChartWidget(QWidget* parent) : QWidget(parent) { setMinimumSize(120, 90); }

void ChartWidget::set_chart(const ChartTable& table, const Style& style)
{
    table_ = table;
    style_ = style;
    update();
}

ChartWidget::Layout ChartWidget::layout(const QRect& area) const
{
    Layout l;
    // At least one slot, so an empty table still divides the width without a division by zero.
    const int n = max_of(table_.category_count(), 1);
    // Value range: stacked bars add up positive values per category.
    double low = 0, high = 0;
    // Negative values lower the range but never add to a stack; when stacked, high follows the
    // running positive sum, so 3, -2 and 4 in one category give high 7 and low -2.
    for (int c = 0; c < table_.category_count(); ++c) {
        double sum = 0;
        for (int s = 0; s < table_.series_count(); ++s) {
            const std::optional<double> v = table_.values[s][c];
            if (!v)
                continue;
            sum += max_of(*v, 0.0);
            low = min_of(low, *v);
            high = max_of(high, style_.stacked ? sum : *v);
        }
    }
    // Lines replace that range with the data's own minimum and maximum, so it includes zero only
    // when the data do.
    if (style_.kind == Kind::Lines && !style_.fixed_scale) {
        // Lines need not start at 0.
        bool first = true;
        for (const auto& row : table_.values)
            for (const auto& v : row)
                if (v) {
                    low = first ? *v : min_of(low, *v);
                    high = first ? *v : max_of(high, *v);
                    first = false;
                }
    }
    l.scale = style_.fixed_scale ? fixed_scale(style_.scale_min, style_.scale_max) : round_scale(low, high);

    const QFontMetricsF value_metrics(style_.value_axis_font);
    const QFontMetricsF category_metrics(style_.category_axis_font);
    double value_width = 0;
    // Half a step of slack lets the last grid value through despite floating-point drift in the
    // repeated additions.
    for (double v = l.scale.low; v <= l.scale.high + l.scale.step / 2; v += l.scale.step)
        value_width = max_of(value_width, value_metrics.horizontalAdvance(general_text(v)));
    double top = area.top() + kMargin;
    if (style_.legend && table_.series_count() > 0) {
        l.legend = QRectF(area.left(), top, area.width(), QFontMetricsF(font()).height() + 6);
        top = l.legend.bottom() + 4;
    }
    if (style_.value_labels)
        top += QFontMetricsF(QFont(style_.category_axis_font.family(), int(style_.value_label_points))).height();
    else
        top += value_metrics.height() / 2;
    const double left = area.left() + kMargin + value_width + 6;
    const double right = area.right() - kMargin;
    const double width = max_of(right - left, 10.0);
    // Depth is half a slot plus 4, capped at 16: width 400 over 10 categories gives min(16, 24) =
    // 16, taken from both the slot widths and the plot's top.
    l.depth = style_.three_d ? min_of(16.0, width / n * 0.5 + 4) : 0;
    l.slot = (width - l.depth) / n;

    // Category labels: flat when they fit their slot, else turned; thinned when even turned
    // labels would touch.
    const double widest = widest_label(table_.categories, category_metrics);
    const double line = category_metrics.height();
    l.turned = widest + 4 > l.slot;
    l.label_every = l.turned ? max_of(1, int(std::ceil((line + 2) / l.slot))) : 1;
    // Turned labels take at most 35% of the area's height; longer ones are elided when drawn.
    const double label_height = l.turned ? min_of(widest, area.height() * 0.35) : line;
    const double bottom = area.bottom() - kMargin - label_height - 4;
    l.plot = QRectF(left, top + l.depth, width - l.depth, max_of(bottom - top - l.depth, 10.0));
    for (int c = 0; c < table_.category_count(); c += l.label_every) {
        const double center = l.plot.left() + (c + 0.5) * l.slot;
        l.labels << (l.turned ? QRectF(center - line / 2, l.plot.bottom() + 4, line, label_height)
                              : QRectF(center - l.slot / 2, l.plot.bottom() + 4, l.slot, line));
    }
    return l;
}

QVector<QRectF> ChartWidget::category_label_rects(const QSize& size) const { return layout(QRect(QPoint(), size)).labels; }

void ChartWidget::render(QPainter& p, const QRect& area) const
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(area, style_.background);
    const Layout l = layout(area);
    // Back-plane offset, right and up by the depth; it is zero when flat, so the wall lines
    // collapse onto the front.
    const QPointF back(l.depth, -l.depth);

    // Legend along the top.
    if (!l.legend.isEmpty()) {
        const QFontMetricsF metrics(font());
        // The legend's full width is summed first so the entries centre as one row, each a
        // 10-pixel swatch, 4 pixels of space, the name and 16 pixels more.
        double total = 0;
        for (const QString& name : table_.series)
            total += 14 + metrics.horizontalAdvance(name) + 16;
        double x = l.legend.center().x() - total / 2;
        p.setFont(font());
        for (int s = 0; s < table_.series_count(); ++s) {
            p.fillRect(QRectF(x, l.legend.center().y() - 5, 10, 10), series_color(s));
            p.setPen(Qt::black);
            p.drawText(QPointF(x + 14, l.legend.center().y() + metrics.ascent() / 2 - 1), table_.series[s]);
            x += 14 + metrics.horizontalAdvance(table_.series[s]) + 16;
        }
    }

    // Walls and value grid.
    p.setFont(style_.value_axis_font);
    const QFontMetricsF value_metrics(style_.value_axis_font);
    // Each grid value draws a short line from the front left edge back to the wall, a line along
    // the back wall, and its number right-aligned 6 pixels left of the plot.
    for (double v = l.scale.low; v <= l.scale.high + l.scale.step / 2; v += l.scale.step) {
        const double y = l.y_of(v);
        p.setPen(QPen(QColor(215, 215, 215), 1));
        p.drawLine(QPointF(l.plot.left(), y), QPointF(l.plot.left(), y) + back);
        p.drawLine(QPointF(l.plot.left(), y) + back, QPointF(l.plot.right(), y) + back);
        p.setPen(Qt::black);
        const QString text = general_text(v);
        p.drawText(QPointF(l.plot.left() - 6 - value_metrics.horizontalAdvance(text), y + value_metrics.ascent() / 2 - 1), text);
    }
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
    const double zero = l.y_of(std::clamp(0.0, l.scale.low, l.scale.high));
    // With depth, a bar first gets its top and right faces, offset by 80% of the back vector; its
    // front face is drawn last so it covers their joins.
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
    QFont label_font(style_.category_axis_font.family());
    label_font.setBold(true);
    label_font.setPointSizeF(style_.value_label_points);
    if (style_.kind == Kind::Bars) {
        const int per_slot = style_.stacked ? 1 : max_of(table_.series_count(), 1);
        // Each slot holds one bar per series (one when stacked) plus bar_gap bar widths, half on
        // each side: slot 60, three series and a gap of 1 give bars of 15, the first starting 7.5
        // in.
        const double bar = l.slot / (per_slot + style_.bar_gap);
        for (int c = 0; c < table_.category_count(); ++c) {
            double base = 0;
            for (int s = 0; s < table_.series_count(); ++s) {
                const std::optional<double> v = table_.values[s][c];
                if (!v)
                    continue; // an empty cell: no bar and no label
                const double x = l.plot.left() + c * l.slot + bar * style_.bar_gap / 2 + (style_.stacked ? 0 : s * bar);
                // Stacked bars start at the running base, so a negative value steps the stack down
                // from it.
                const double from = style_.stacked ? base : 0;
                const double to = from + *v;
                base = style_.stacked ? to : base;
                // The rectangle runs from the larger to the smaller value, so negative bars hang
                // downwards.
                QRectF front(QPointF(x, l.y_of(max_of(from, to))), QPointF(x + bar, l.y_of(min_of(from, to))));
                if (!style_.stacked && from == 0)
                    front.setBottom(zero);
                box(front, series_color(s));
                const QString text = general_text(*v);
                const QFontMetricsF m(label_font);
                // A value label wider than its category would run into its neighbour's.
                if (style_.value_labels && m.horizontalAdvance(text) <= l.slot) {
                    p.setFont(label_font);
                    p.setPen(Qt::black);
                    p.drawText(QPointF(front.center().x() - m.horizontalAdvance(text) / 2 + l.depth * 0.4,
                                       front.top() - 4 - l.depth * 0.8),
                               text);
                }
            }
        }
    } else {
        for (int s = 0; s < table_.series_count(); ++s) {
            const QColor color = series_color(s);
            QPolygonF run;
            // A missing value ends the current run and each run is drawn on its own, so a gap
            // leaves a break in the line instead of joining its neighbours.
            const auto flush = [&] {
                if (run.isEmpty())
                    return;
                // With two or more points per pixel of plot width, the run goes to draw_dense_line
                // instead of per-segment quads and a polyline.
                if (run.size() >= 2 * l.plot.width()) {
                    draw_dense_line(p, run, color, back * 0.8);
                    run.clear();
                    return;
                }
                if (l.depth > 0) {
                    p.setPen(QPen(color.darker(140), 0.8));
                    p.setBrush(color.lighter(125));
                    for (int i = 1; i < run.size(); ++i) {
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
                run << QPointF(l.plot.left() + (c + 0.5) * l.slot, l.y_of(*v));
            }
            flush();
        }
    }

    // Category labels.
    p.setFont(style_.category_axis_font);
    p.setPen(Qt::black);
    const QFontMetricsF category_metrics(style_.category_axis_font);
    for (int i = 0; i < l.labels.size(); ++i) {
        // Label i shows category i times label_every, matching the thinning done in layout.
        const QString& text = table_.categories[i * l.label_every];
        const QRectF r = l.labels[i];
        if (!l.turned) {
            // Never wider than its slot, so that it cannot run into its neighbour.
            p.drawText(r, Qt::AlignHCenter | Qt::AlignTop, category_metrics.elidedText(text, Qt::ElideRight, r.width()));
            continue;
        }
        p.save();
        // Turned labels rotate a quarter turn clockwise about the box's top centre, so the text
        // reads downwards, elided to the box's height.
        p.translate(r.center().x() - category_metrics.ascent() / 2, r.top());
        p.rotate(90);
        p.drawText(QPointF(0, 0), category_metrics.elidedText(text, Qt::ElideRight, r.height()));
        p.restore();
    }
    p.restore();
}

void ChartWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    render(painter, rect());
}

QImage ChartWidget::to_image(const QSize& size) const
{
    // RGB32 has no alpha, and render fills the area with the style's background first.
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    render(painter, image.rect());
    return image;
}

QMimeData* ChartWidget::to_mime_data() const
{
    // The new QMimeData is returned without an owner; its picture is rendered at the widget's
    // current size.
    auto* data = new QMimeData;
    data->setImageData(to_image(size()));
    data->setText(table_.text());
    return data;
}
