// The name box cut from a scanned page 1: the box's own rectangle, straight whatever the scan's
// rotation, and nothing of what lies around it.
#include "scan/name_box.h"

#include "scan_fixture.h"

#include <QPainter>
#include <QPageSize>
#include <gtest/gtest.h>

namespace {

using scan_test::kA4;

// A page "scanned" at 200 dpi, turned by `degrees` about its centre: sheet points → scan pixels.
QTransform sheet_to_scan(double degrees)
{
    const double scale = 200.0 / 72;
    QTransform turn;
    turn.translate(kA4.width() * scale / 2, kA4.height() * scale / 2);
    turn.rotate(degrees);
    turn.translate(-kA4.width() * scale / 2, -kA4.height() * scale / 2);
    return QTransform::fromScale(scale, scale) * turn;
}

// A white sheet with a black block inside the name box (x 200–260, y 50–75 in points; the box is
// x 84–497, y 36–86) and two just outside it, above and to the left.
QImage scanned_sheet(const QTransform& to_scan)
{
    QImage scan(QSize(1654, 2339), QImage::Format_Grayscale8);
    scan.fill(255);
    QPainter painter(&scan);
    painter.setTransform(to_scan);
    for (const QRectF& block : {QRectF(200, 50, 60, 25), QRectF(200, 20, 60, 14), QRectF(40, 40, 40, 40)})
        painter.fillRect(block, Qt::black);
    return scan;
}

} // namespace

TEST(NameBox, ThePictureIsTheBoxStraightAndNothingAroundIt)
{
    for (const double degrees : {0.0, 3.0, -2.5, 180.0}) {
        SCOPED_TRACE(degrees);
        const QTransform to_scan = sheet_to_scan(degrees);
        const QImage picture = scan::name_box_picture(scanned_sheet(to_scan), to_scan.inverted(), kA4, 2);
        // 413 × 50 points at 2 pixels a point.
        ASSERT_EQ(picture.size(), QSize(826, 100));
        // The block inside, x 200–260 and y 50–75 points, is at x 232–352, y 28–78 pixels.
        const QRect block(232, 28, 120, 50);
        int stray = 0, missing = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const bool dark = qGray(picture.pixel(x, y)) < 128;
                stray += dark && !block.adjusted(-3, -3, 3, 3).contains(x, y);
                missing += !dark && block.adjusted(3, 3, -3, -3).contains(x, y);
            }
        EXPECT_EQ(stray, 0) << "dark pixels outside the block: tilted, shifted, or from around the box";
        EXPECT_EQ(missing, 0);
    }
}

TEST(NameBox, ATransformThatCannotBeInvertedGivesNoPicture)
{
    const QImage scan = scanned_sheet(sheet_to_scan(0));
    EXPECT_TRUE(scan::name_box_picture(scan, QTransform(0, 0, 0, 0, 10, 10), kA4, 2).isNull());
    EXPECT_TRUE(scan::name_box_picture(QImage(), sheet_to_scan(0).inverted(), kA4, 2).isNull());
}
