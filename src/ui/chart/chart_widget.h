#pragma once
// A chart of bars or lines, flat or with depth, drawn with QPainter from a ChartTable. It draws
// the same on screen and into an image, and copies itself as a picture with its data as text.
#include "chart_table.h"

#include <QColor>
#include <QFont>
#include <QWidget>

class QMimeData;

class ChartWidget : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Bars, Lines };

    struct Style {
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
        QColor background = Qt::white;
    };

    explicit ChartWidget(QWidget* parent = nullptr);

    void set_chart(const ChartTable& table, const Style& style);
    const ChartTable& table() const { return table_; }
    const Style& style() const { return style_; }

    void render(QPainter& painter, const QRect& area) const;
    QImage to_image(const QSize& size) const;
    // The picture at the widget's size and the data as a TAB and CR LF table.
    QMimeData* to_mime_data() const;

    // Where the category labels that are drawn stand (crowded labels are turned, then thinned).
    QVector<QRectF> category_label_rects(const QSize& size) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Layout;
    Layout layout(const QRect& area) const;

    ChartTable table_;
    Style style_;
};
