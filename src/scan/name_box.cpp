/*
 * Cuts the name box out of a scanned page: a white picture the size of the box at the chosen
 * resolution receives the whole scan, painted through one transform, so only the part of the scan
 * over the box falls inside it.
 */
#include "scan/name_box.h"

#include "scan/sheet_layout.h"

#include <QPainter>
#include <cmath>

namespace scan {

QImage name_box_picture(const QImage& scan, const QTransform& scan_to_sheet, QSizeF paper, double pixels_per_point)
{
    if (!scan_to_sheet.isInvertible() || scan.isNull() || pixels_per_point <= 0)
        return {};
    const QRectF box = sheet_layout(paper, {}, 1).name_box;
    // A box of 200 × 40 points at 2 pixels per point gives a picture of 400 × 80 pixels.
    QImage picture(int(std::lround(box.width() * pixels_per_point)), int(std::lround(box.height() * pixels_per_point)),
                   QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Scan pixels → sheet points → the box's corner at the origin → the picture's pixels.
    painter.setTransform(scan_to_sheet * QTransform::fromTranslate(-box.left(), -box.top())
                         * QTransform::fromScale(pixels_per_point, pixels_per_point));
    painter.drawImage(QPointF(0, 0), scan);
    return picture;
}

} // namespace scan
