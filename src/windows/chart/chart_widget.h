#pragma once
// A chart of bars or lines, flat or with depth, drawn with QPainter from a ChartTable. It draws
// the same on screen and into an image, and copies itself as a picture with its data as text.
#include "chart_base.h"
#include "chart_layout.h"

class ChartWidget : public ChartBase {
    Q_OBJECT
public:
    using Kind = ChartStyle::Kind;
    using Style = ChartStyle;

    explicit ChartWidget(QWidget* parent = nullptr);

    void set_chart(const ChartTable& table, const Style& style);
    const ChartTable& table() const { return table_; }
    const Style& style() const { return style_; }

    void render(QPainter& painter, const QRect& area) const override;
    // The picture at the widget's size and the data as a TAB and CR LF table.
    QMimeData* to_mime_data() const;

    // Where the plot and every text stand when drawn at `size`.
    ChartLayout layout_at(const QSize& size) const;

private:
    ChartTable table_;
    Style style_;
};
