#include "windows/chart/scatter_chart.h"

#include <QImage>
#include <QMimeData>
#include <QPixmap>
#include <gtest/gtest.h>
#include <limits>

namespace {

constexpr double kEnd = std::numeric_limits<double>::infinity();

ScatterChart::Chart crowded()
{
    ScatterChart::Chart chart;
    chart.x_title = "Facilité";
    chart.y_title = "Discrimination";
    chart.y_low = -1;
    // Five points within a few pixels of each other, one at a corner and one beyond the axes.
    chart.points = {{"Q1", 0.55, 0.70}, {"Q2", 0.56, 0.71}, {"Q3", 0.55, 0.72}, {"Q4", 0.57, 0.70},
                    {"Q5", 0.56, 0.69}, {"Q6", 1.00, 1.00}, {"Q7", 1.30, -0.50}};
    chart.bands = {{-kEnd, kEnd, -kEnd, 0, QColor(200, 0, 0)}};
    return chart;
}

TEST(ScatterChart, LabelsKeepApartAndInside)
{
    ScatterChart widget;
    widget.set_chart(crowded());
    const QSize size(400, 400);
    const QVector<QRectF> labels = widget.label_rects(size);
    ASSERT_EQ(labels.size(), 7);
    for (int i = 0; i < labels.size(); ++i)
        for (int j = i + 1; j < labels.size(); ++j)
            EXPECT_FALSE(labels[i].intersects(labels[j])) << "Q" << i + 1 << " and Q" << j + 1;
    for (const QRectF& label : labels)
        EXPECT_TRUE(QRectF(QPointF(), QSizeF(size)).contains(label)) << label.x() << "," << label.y();
}

// The band below 0 is shaded under the middle of a −1 … 1 axis, never above it.
TEST(ScatterChart, BandBelowZero)
{
    ScatterChart widget;
    widget.set_chart(crowded());
    const QImage image = widget.to_image(QSize(400, 400));
    const auto shaded = [&](int from, int to) {
        int count = 0;
        for (int y = from; y < to; ++y)
            for (int x = 0; x < image.width(); ++x)
                count += image.pixelColor(x, y) == QColor(200, 0, 0);
        return count;
    };
    EXPECT_EQ(shaded(0, 160), 0);
    EXPECT_GT(shaded(240, 320), 80 * 200) << "most of the plot's width";
}

// The screen, the image and the copy show one picture; the copy carries the text it is given.
TEST(ScatterChart, ScreenImageAndCopyAgree)
{
    ScatterChart widget;
    widget.set_chart(crowded());
    widget.resize(400, 300);
    const QImage image = widget.to_image(QSize(400, 300));
    EXPECT_EQ(widget.grab().toImage().convertToFormat(QImage::Format_RGB32), image);
    std::unique_ptr<QMimeData> copy(widget.picture_with_text("Q1\t0,55"));
    EXPECT_EQ(qvariant_cast<QImage>(copy->imageData()).convertToFormat(QImage::Format_RGB32), image);
    EXPECT_EQ(copy->text(), QString("Q1\t0,55"));
}

} // namespace
