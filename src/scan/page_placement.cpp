/*
 * Gives the sheet points used to place a page by hand, and builds transforms from them. The three
 * outer code corners come from the layout built for page 2. Clicks are mapped exactly onto those
 * corners by an affine fit. A page taken upright is only scaled to the paper's width.
 */
#include "scan/page_placement.h"

#include "scan/page_transform.h"
#include "scan/sheet_layout.h"

namespace scan {

std::array<QPointF, kCornerCount> code_corner_points(QSizeF paper)
{
    const SheetLayout layout = sheet_layout(paper, {}, 2);
    return {layout.codes[size_t(Corner::TopRight)].topRight(), layout.codes[size_t(Corner::BottomLeft)].bottomLeft(),
            layout.codes[size_t(Corner::BottomRight)].bottomRight()};
}

std::optional<QTransform> transform_from_corners(std::span<const QPointF, kCornerCount> clicked, QSizeF paper)
{
    const auto sheet = code_corner_points(paper);
    return affine_from_three(clicked, std::span<const QPointF, 3>(sheet));
}

QTransform upright_transform(QSize scan_pixels, QSizeF paper)
{
    // A scan of zero width keeps scale 1 instead of dividing by zero.
    const double scale = scan_pixels.width() > 0 ? paper.width() / scan_pixels.width() : 1;
    return QTransform::fromScale(scale, scale);
}

std::array<double, 6> stored_transform(const QTransform& t) { return {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()}; }

} // namespace scan
