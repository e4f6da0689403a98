#pragma once
// A chart of labelled points on two value axes, with shaded bands, drawn with QPainter in the
// look of ChartWidget. It draws the same on screen and into an image.
#include "chart_base.h"

#include <QColor>
#include <QRectF>
#include <QString>
#include <QVector>

class ScatterChart : public ChartBase {
    Q_OBJECT
public:
    struct Point {
        QString label;
        double x = 0;
        double y = 0;
    };
    // A shaded area in the axes' values; an infinite side runs to the end of its axis.
    struct Band {
        double x_from = 0, x_to = 0, y_from = 0, y_to = 0;
        QColor color;
    };
    struct Chart {
        QString x_title, y_title;
        // The axes span at least these ranges, and more when a point lies outside.
        double x_low = 0, x_high = 1, y_low = 0, y_high = 1;
        QVector<Band> bands;
        QVector<Point> points;
    };

    explicit ScatterChart(QWidget* parent = nullptr);

    void set_chart(const Chart& chart);
    const Chart& chart() const { return chart_; }

    void render(QPainter& painter, const QRect& area) const override;

    // Where each point's label stands; a label is put beside its point where it covers no other
    // label nor point, when such a place exists.
    QVector<QRectF> label_rects(const QSize& size) const;

private:
    struct Layout;
    Layout layout(const QRect& area) const;

    Chart chart_;
};
