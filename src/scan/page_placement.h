#pragma once
// Placing by hand a scanned page whose codes were not read: from three points the teacher clicks,
// or taken as it is. The points clicked are the outer corners of the three printed codes (top
// right, bottom left, bottom right: the corner of each square nearest the paper's edge), which a
// scan keeps where it cuts the paper's own corners, and which stay visible on a code too damaged
// to read.
#include "scan/sheet_code.h"

#include <QPointF>
#include <QSize>
#include <QSizeF>
#include <QTransform>
#include <array>
#include <optional>
#include <span>

namespace scan {

// Where those corners are on the sheet, in points, in Corner order.
std::array<QPointF, kCornerCount> code_corner_points(QSizeF paper);
// Scan pixels → sheet points from those corners as clicked on the scan, in Corner order; nothing
// when the clicks are (nearly) on one line.
std::optional<QTransform> transform_from_corners(std::span<const QPointF, kCornerCount> clicked, QSizeF paper);
// A page taken upright as the scanner gave it: its top-left corner on the paper's, its width the
// paper's, one scale both ways (no rotation, no stretch of its own).
QTransform upright_transform(QSize scan_pixels, QSizeF paper);
// A transform as the exam keeps it (ScannedPage::transform: m11 m12 m21 m22 dx dy).
std::array<double, 6> stored_transform(const QTransform& transform);

} // namespace scan
