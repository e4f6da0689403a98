#include "chart_layout.h"

#include "util/numbers.h"

#include <QFontMetricsF>
#include <QTransform>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kLabelGap = 4;   // between the plot and its category labels, and between rows
constexpr double kBandShare = 0.35; // the share of the height category labels keep to
constexpr double kLargestBandShare = 0.5; // or, on a small chart, at most

// The longest labels by number of characters stand for the widest: measuring tens of thousands
// of labels would cost more than drawing the chart.
double widest_label(const QStringList& labels, const QFontMetricsF& metrics)
{
    qsizetype longest = 0;
    for (const QString& label : labels)
        longest = max_of(longest, label.size());
    double widest = 0;
    int measured = 0;
    for (const QString& label : labels)
        if (label.size() + 1 >= longest && measured++ < 64)
            widest = max_of(widest, metrics.horizontalAdvance(label));
    return widest;
}

QFont sized(QFont font, double points)
{
    font.setPointSizeF(points);
    return font;
}

double points_of(const QFont& font) { return font.pointSizeF() > 0 ? font.pointSizeF() : 10; }

QRectF line_box(const QFontMetricsF& metrics, const QString& text)
{
    return QRectF(0, -metrics.ascent(), metrics.horizontalAdvance(text), metrics.height());
}

// A text whose box (`local`, around the base line's start), turned by `angle`, has its top left
// corner at `top_left`.
ChartText placed(ChartText::Role role, int index, const QString& text, const QFont& font, const QRectF& local,
                 double angle, QPointF top_left)
{
    const QRectF turned = QTransform().rotate(angle).mapRect(local);
    ChartText t;
    t.role = role;
    t.index = index;
    t.text = text;
    t.font = font;
    t.angle = angle;
    t.origin = top_left - turned.topLeft();
    t.rect = QRectF(top_left, turned.size());
    return t;
}

// How the category labels are written: flat when they fit their slot, else turned, then turned
// on two alternating rows, each at the largest size that fits down to the smallest readable one.
// Labels that cannot all stand even so are thinned at their own size, as a dense line needs.
struct CategoryPlan {
    QFont font;
    bool turned = false;
    int rows = 1;
    int every = 1;
    double length = 0; // of a turned label
    double band = 0;   // height below the plot
};

std::optional<CategoryPlan> fitting_plan(const ChartTable& table, const QFont& font, double slot, double cap)
{
    const QFontMetricsF metrics(font);
    const double widest = widest_label(table.categories, metrics);
    const double line = metrics.height();
    if (widest + 4 <= slot)
        return CategoryPlan{font, false, 1, 1, 0, line};
    for (const int rows : {1, 2}) {
        const double band = rows * widest + (rows - 1) * kLabelGap;
        if (line + 2 <= rows * slot && band <= cap)
            return CategoryPlan{font, true, rows, 1, widest, band};
    }
    return std::nullopt;
}

// `cap` is the height the labels should keep to; a small chart lets them take up to `most`
// rather than leave one out.
CategoryPlan plan_categories(const ChartTable& table, const QFont& base, double slot, double cap, double most)
{
    const double points = points_of(base);
    const double smallest = min_of(points, kSmallestLabelPoints);
    if (QFontMetricsF(sized(base, smallest)).height() + 2 <= 2 * slot) {
        for (double p = points;; p = max_of(p - 1, smallest)) {
            if (const auto plan = fitting_plan(table, sized(base, p), slot, cap))
                return *plan;
            if (p <= smallest)
                break;
        }
        if (const auto plan = fitting_plan(table, sized(base, smallest), slot, most))
            return *plan;
    }
    const QFontMetricsF metrics(base);
    const double widest = widest_label(table.categories, metrics);
    if (widest + 4 <= slot)
        return {base, false, 1, 1, 0, metrics.height()};
    const double length = min_of(widest, cap);
    return {base, true, 1, max_of(1, int(std::ceil((metrics.height() + 2) / slot))), length, length};
}

// Each bar's value: the largest size at which every value fits its bar, down to the smallest
// readable one, then turned at that size.
struct ValuePlan {
    QFont font;
    bool turned = false;
};

ValuePlan plan_values(const QStringList& texts, const QFont& base, double bar)
{
    const double points = points_of(base);
    const double smallest = min_of(points, kSmallestLabelPoints);
    for (double p = points;; p = max_of(p - 1, smallest)) {
        const QFont font = sized(base, p);
        const QFontMetricsF metrics(font);
        double widest = 0;
        for (const QString& text : texts)
            widest = max_of(widest, metrics.tightBoundingRect(text).width());
        if (widest + 2 <= bar)
            return {font, false};
        if (p <= smallest)
            return {font, true};
    }
}

struct ValueRange {
    double low = 0, high = 0;
};

ValueRange value_range(const ChartTable& table, const ChartStyle& style)
{
    // Stacked bars add up positive values per category.
    ValueRange r;
    for (int c = 0; c < table.category_count(); ++c) {
        double sum = 0;
        for (int s = 0; s < table.series_count(); ++s) {
            const std::optional<double> v = table.values[s][c];
            if (!v)
                continue;
            sum += max_of(*v, 0.0);
            r.low = min_of(r.low, *v);
            r.high = max_of(r.high, style.stacked ? sum : *v);
        }
    }
    if (style.kind == ChartStyle::Kind::Lines && !style.fixed_scale) {
        // Lines need not start at 0.
        bool first = true;
        for (const auto& row : table.values)
            for (const auto& v : row)
                if (v) {
                    r.low = first ? *v : min_of(r.low, *v);
                    r.high = first ? *v : max_of(r.high, *v);
                    first = false;
                }
    }
    return r;
}

ValueScale scale_for(const ValueRange& range, const ChartStyle& style, int wanted_steps)
{
    return style.fixed_scale ? fixed_scale(style.scale_min, style.scale_max, wanted_steps)
                             : round_scale(range.low, range.high, wanted_steps, style.whole_steps);
}

int step_count(const ValueScale& scale) { return int(std::floor((scale.high - scale.low) / scale.step + 0.5)); }

void add_value_axis(ChartLayout& l, const QFont& font)
{
    const QFontMetricsF metrics(font);
    for (int i = 0; i <= step_count(l.scale); ++i) {
        const QString text = general_text(l.scale.low + i * l.scale.step);
        const QRectF box = line_box(metrics, text);
        l.texts << placed(ChartText::Role::ValueAxis, i, text, font, box, 0,
                          QPointF(l.plot.left() - 6 - box.width(), l.y_of(l.scale.low + i * l.scale.step) - box.height() / 2));
    }
}

// Between the plot and the category labels. Turned labels wider than their slot (two rows, or
// thinned) would reach under the lowest number of the value axis.
double label_gap(const CategoryPlan& plan, double value_line)
{
    return plan.turned && (plan.rows > 1 || plan.every > 1) ? max_of(kLabelGap, value_line / 2 + 2) : kLabelGap;
}

void add_categories(ChartLayout& l, const ChartTable& table, const CategoryPlan& plan, double top)
{
    const QFontMetricsF metrics(plan.font);
    for (int c = 0; c < table.category_count(); c += plan.every) {
        const double center = l.plot.left() + (c + 0.5) * l.slot;
        if (!plan.turned) {
            const QString text = metrics.elidedText(table.categories[c], Qt::ElideRight, max_of(l.slot - 4, 1.0));
            const QRectF box = line_box(metrics, text);
            l.texts << placed(ChartText::Role::Category, c, text, plan.font, box, 0, QPointF(center - box.width() / 2, top));
            continue;
        }
        const QString text = metrics.elidedText(table.categories[c], Qt::ElideRight, plan.length + 1);
        const QRectF box = line_box(metrics, text);
        const int row = (c / plan.every) % plan.rows;
        l.texts << placed(ChartText::Role::Category, c, text, plan.font, box, 90,
                          QPointF(center - box.height() / 2, top + row * (plan.length + kLabelGap)));
    }
}

// Values above their bars; a value that would cover one already placed goes up above it.
// Returns the top of the highest.
double add_bar_values(ChartLayout& l, const ChartTable& table, const ChartStyle& style)
{
    QStringList texts;
    for (const auto& row : table.values)
        for (const auto& v : row)
            if (v)
                texts << general_text(*v);
    if (texts.isEmpty())
        return l.plot.top();
    QFont base(style.category_axis_font.family());
    base.setBold(true);
    base.setPointSizeF(style.value_label_points);
    const ValuePlan plan = plan_values(texts, base, l.bar);
    const QFontMetricsF metrics(plan.font);
    const double angle = plan.turned ? -90 : 0;
    const qsizetype first = l.texts.size();
    double highest = l.plot.top();
    for (int c = 0; c < table.category_count(); ++c) {
        for (int s = 0; s < table.series_count(); ++s) {
            const std::optional<double> v = table.values[s][c];
            if (!v)
                continue;
            const QRectF front = l.bar_front(table, style, s, c);
            const QString text = general_text(*v);
            const QRectF ink = metrics.tightBoundingRect(text);
            const QRectF turned = QTransform().rotate(angle).mapRect(ink);
            QRectF rect(QPointF(front.center().x() + l.depth * 0.4 - turned.width() / 2,
                                front.top() - 4 - l.depth * 0.8 - turned.height()),
                        turned.size());
            for (bool moved = true; moved;) {
                moved = false;
                for (qsizetype j = l.texts.size() - 1; j >= first && l.texts[j].rect.right() >= rect.left() - l.slot; --j)
                    if (l.texts[j].rect.intersects(rect)) {
                        rect.moveBottom(l.texts[j].rect.top() - 1);
                        moved = true;
                    }
            }
            l.texts << placed(ChartText::Role::BarValue, c, text, plan.font, ink, angle, rect.topLeft());
            highest = min_of(highest, rect.top());
        }
    }
    return highest;
}

} // namespace

QRectF ChartLayout::bar_front(const ChartTable& table, const ChartStyle& style, int s, int c) const
{
    double from = 0;
    if (style.stacked)
        for (int below = 0; below < s; ++below)
            from += table.values[below][c].value_or(0);
    const double to = from + table.values[s][c].value_or(0);
    const double x = plot.left() + c * slot + bar * style.bar_gap / 2 + (style.stacked ? 0 : s * bar);
    QRectF front(QPointF(x, y_of(max_of(from, to))), QPointF(x + bar, y_of(min_of(from, to))));
    if (!style.stacked && from == 0)
        front.setBottom(y_of(std::clamp(0.0, scale.low, scale.high)));
    return front;
}

ChartLayout chart_layout(const ChartTable& table, const ChartStyle& style, const QRectF& area, const QFont& legend_font)
{
    ChartLayout l;
    const int n = max_of(table.category_count(), 1);
    const ValueRange range = value_range(table, style);
    const QFontMetricsF value_metrics(style.value_axis_font);
    const double value_line = value_metrics.height();
    double value_width = 0;
    l.scale = scale_for(range, style, 6);
    for (int i = 0; i <= step_count(l.scale); ++i)
        value_width = max_of(value_width, value_metrics.horizontalAdvance(general_text(l.scale.low + i * l.scale.step)));

    double top = area.top() + kChartMargin;
    if (style.legend && table.series_count() > 0) {
        l.legend = QRectF(area.left(), top, area.width(), QFontMetricsF(legend_font).height() + 6);
        top = l.legend.bottom() + 4;
    }
    const double left = area.left() + kChartMargin + value_width + 6;
    const double width = max_of(area.right() - kChartMargin - left, 10.0);
    l.depth = style.three_d ? min_of(16.0, width / n * 0.5 + 4) : 0;
    l.slot = (width - l.depth) / n;
    const int per_slot = style.stacked ? 1 : max_of(table.series_count(), 1);
    l.bar = l.slot / (per_slot + style.bar_gap);

    const CategoryPlan categories = plan_categories(table, style.category_axis_font, l.slot, area.height() * kBandShare,
                                                    area.height() * kLargestBandShare);
    const double gap = label_gap(categories, value_line);
    const double bottom = area.bottom() - kChartMargin - categories.band - gap;
    const bool bar_values = style.value_labels && style.kind == ChartStyle::Kind::Bars;
    // Room above the plot for the highest value, grown until the values placed fit under the top.
    double room = bar_values ? QFontMetricsF(sized(style.category_axis_font, style.value_label_points)).height()
                             : value_line / 2;
    for (int pass = 0; pass < 3; ++pass) {
        l.plot = QRectF(left, top + room + l.depth, width - l.depth, max_of(bottom - top - room - l.depth, 10.0));
        // Fewer steps on a short axis, so that its numbers stay apart.
        l.scale = scale_for(range, style, std::clamp(int(l.plot.height() / (1.5 * value_line)), 1, 6));
        l.texts.clear();
        add_value_axis(l, style.value_axis_font);
        add_categories(l, table, categories, l.plot.bottom() + gap);
        const double highest = bar_values ? add_bar_values(l, table, style) : l.plot.top();
        if (highest >= top - 0.5)
            break;
        room += top - highest;
    }
    // Only where the plot cannot give way any more: a value that would leave the chart.
    const double ceiling = l.legend.isEmpty() ? area.top() : l.legend.bottom();
    l.texts.removeIf([&](const ChartText& t) { return t.role == ChartText::Role::BarValue && t.rect.top() < ceiling; });
    return l;
}
