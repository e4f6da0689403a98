/*
 * Works with affine maps stored as six doubles in row-vector order: applying, composing, inverting
 * and reading the turn. ScannedCopies indexes filed pages twice, by candidate to copy and by
 * (copy, page) to page, so page_of needs two lookups.
 */
#include "marking/scanned_area.h"

#include <cmath>
#include <numbers>

QPointF map_point(const Affine& a, QPointF p)
{
    // x' = x·m11 + y·m21 + dx, and y' = x·m12 + y·m22 + dy.
    return {p.x() * a[0] + p.y() * a[2] + a[4], p.x() * a[1] + p.y() * a[3] + a[5]};
}

Affine followed_by(const Affine& f, const Affine& t)
{
    // The row-convention product f·t, so f applies first. f's translation goes through t's linear
    // part, then t's translation is added.
    return {f[0] * t[0] + f[1] * t[2], f[0] * t[1] + f[1] * t[3],
            f[2] * t[0] + f[3] * t[2], f[2] * t[1] + f[3] * t[3],
            f[4] * t[0] + f[5] * t[2] + t[4], f[4] * t[1] + f[5] * t[3] + t[5]};
}

std::optional<Affine> inverse_of(const Affine& a)
{
    const double det = a[0] * a[3] - a[1] * a[2];
    const double size = std::abs(a[0]) + std::abs(a[1]) + std::abs(a[2]) + std::abs(a[3]);
    // The determinant is compared with the square of the coefficients' size, so scaling a map does
    // not change the test. NaN and infinite values are rejected too.
    if (!std::isfinite(det) || std::abs(det) <= 1e-12 * size * size)
        return std::nullopt;
    const double m11 = a[3] / det, m12 = -a[1] / det, m21 = -a[2] / det, m22 = a[0] / det;
    return Affine{m11, m12, m21, m22, -(a[4] * m11 + a[5] * m21), -(a[4] * m12 + a[5] * m22)};
}

std::optional<Affine> subject_to_scan(const Affine& subject_to_sheet, const Affine& scan_to_sheet)
{
    const std::optional<Affine> sheet_to_scan = inverse_of(scan_to_sheet);
    if (!sheet_to_scan)
        return std::nullopt;
    return followed_by(subject_to_sheet, *sheet_to_scan);
}

double turn_degrees(const Affine& a)
{
    // The angle of the image of the x unit vector, (m11, m12).
    return std::atan2(a[1], a[0]) * 180 / std::numbers::pi;
}

ScannedCopies::ScannedCopies(const QVector<PrintedCopy>& copies, const QVector<ScannedPage>& pages)
{
    for (const PrintedCopy& copy : copies)
        if (copy.candidate != 0)
            copy_of_.insert(copy.candidate, copy.copy);
    for (const ScannedPage& page : pages)
        if (page.state == PageState::kFiled && page.copy > 0 && page.page > 0)
            pages_.insert({page.copy, page.page}, page);
}

const ScannedPage* ScannedCopies::page_of(qint64 candidate, int page) const
{
    const auto copy = copy_of_.constFind(candidate);
    if (copy == copy_of_.cend())
        return nullptr;
    const auto found = pages_.constFind({*copy, page});
    // The pointer points into this object's hash.
    return found == pages_.cend() ? nullptr : &*found;
}
