#include "scan/page_transform.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace scan {

std::optional<QTransform> affine_from_three(std::span<const QPointF, 3> from, std::span<const QPointF, 3> to)
{
    // Solve [x y 1] · [a b; c d; e f] = [x' y'] for the three pairs by Cramer's rule.
    const double x0 = from[0].x(), y0 = from[0].y(), x1 = from[1].x(), y1 = from[1].y(), x2 = from[2].x(), y2 = from[2].y();
    const double det = x0 * (y1 - y2) - y0 * (x1 - x2) + (x1 * y2 - x2 * y1);
    const double span = std::max({std::abs(x1 - x0), std::abs(y1 - y0), std::abs(x2 - x0), std::abs(y2 - y0)});
    if (span == 0 || std::abs(det) < 1e-6 * span * span)
        return std::nullopt;
    auto solve = [&](double v0, double v1, double v2) {
        const double a = (v0 * (y1 - y2) - y0 * (v1 - v2) + (v1 * y2 - v2 * y1)) / det;
        const double c = (x0 * (v1 - v2) - v0 * (x1 - x2) + (x1 * v2 - x2 * v1)) / det;
        const double e = (x0 * (y1 * v2 - y2 * v1) - y0 * (x1 * v2 - x2 * v1) + v0 * (x1 * y2 - x2 * y1)) / det;
        return std::array<double, 3>{a, c, e};
    };
    const auto u = solve(to[0].x(), to[1].x(), to[2].x());
    const auto v = solve(to[0].y(), to[1].y(), to[2].y());
    return QTransform(u[0], v[0], u[1], v[1], u[2], v[2]);
}

std::optional<QTransform> similarity_fit(std::span<const QPointF> from, std::span<const QPointF> to)
{
    if (from.size() < 2 || from.size() != to.size())
        return std::nullopt;
    QPointF from_mean, to_mean;
    for (size_t i = 0; i < from.size(); ++i) {
        from_mean += from[i];
        to_mean += to[i];
    }
    from_mean /= double(from.size());
    to_mean /= double(from.size());
    // z' = k z + t in complex numbers, k = Σ w · conj(z) / Σ |z|² over the centred points.
    double re = 0, im = 0, norm = 0;
    for (size_t i = 0; i < from.size(); ++i) {
        const QPointF z = from[i] - from_mean, w = to[i] - to_mean;
        re += w.x() * z.x() + w.y() * z.y();
        im += w.y() * z.x() - w.x() * z.y();
        norm += z.x() * z.x() + z.y() * z.y();
    }
    if (norm == 0)
        return std::nullopt;
    const double a = re / norm, b = im / norm;
    // x' = a x - b y + tx, y' = b x + a y + ty
    const double tx = to_mean.x() - (a * from_mean.x() - b * from_mean.y());
    const double ty = to_mean.y() - (b * from_mean.x() + a * from_mean.y());
    return QTransform(a, b, -b, a, tx, ty);
}

} // namespace scan
