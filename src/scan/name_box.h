#pragma once
// The name box of a copy's page 1 as the candidate filled it in, cut from the scanned page: what
// the teacher reads to name a copy printed blank.
#include <QImage>
#include <QSizeF>
#include <QTransform>

namespace scan {

// The box's rectangle (sheet_layout()'s name_box for `paper`, in points) taken from the scan
// through the inverse of the page's transform (scan pixels → sheet points), so the picture comes
// out straight whatever the scan's rotation, at `pixels_per_point`. White where the scan ends;
// null when the transform cannot be inverted.
QImage name_box_picture(const QImage& scan, const QTransform& scan_to_sheet, QSizeF paper, double pixels_per_point);

} // namespace scan
