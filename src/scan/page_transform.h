#pragma once
// Transforms fitted from matching points (QTransform's row convention: p' = p · M).
#include <QPointF>
#include <QTransform>
#include <optional>
#include <span>

namespace scan {

// The affine transform taking the three points `from` exactly onto `to`; nothing when `from` are
// (nearly) on one line.
std::optional<QTransform> affine_from_three(std::span<const QPointF, 3> from, std::span<const QPointF, 3> to);
// Rotation, uniform scale and shift, least squares over two or more pairs; nothing when the
// `from` points all coincide.
std::optional<QTransform> similarity_fit(std::span<const QPointF> from, std::span<const QPointF> to);

} // namespace scan
