#pragma once
// Where a question's area lies on the candidate's own scanned page. The subject page is printed
// fitted on the sheet (subject pixels → sheet points); a filed scan carries its own transform
// (scan pixels → sheet points). Their composition takes a subject pixel to the scan pixel that
// holds it, so the area can be cut straight from a crooked scan.
#include "exam/exam_pages.h"

#include <QHash>
#include <QPointF>
#include <QVector>
#include <array>
#include <optional>

// An affine map in QTransform's row convention (p' = p · M): m11 m12 m21 m22 dx dy.
using Affine = std::array<double, 6>;

QPointF map_point(const Affine& a, QPointF p);
// `first`, then `then`.
Affine followed_by(const Affine& first, const Affine& then);
// Nothing when the map flattens the plane.
std::optional<Affine> inverse_of(const Affine& a);
// Subject pixels → scan pixels; nothing when the scan's transform cannot be inverted.
std::optional<Affine> subject_to_scan(const Affine& subject_to_sheet, const Affine& scan_to_sheet);
// The angle by which the map turns the horizontal, in degrees, counter-clockwise on screen
// negative (y grows downwards).
double turn_degrees(const Affine& a);

// The filed pages of an exam's printed copies, looked up by candidate and page.
class ScannedCopies {
public:
    ScannedCopies() = default;
    // Pages in another state than filed, and copies printed blank and never named, are left out.
    ScannedCopies(const QVector<PrintedCopy>& copies, const QVector<ScannedPage>& pages);
    bool empty() const { return pages_.isEmpty(); }
    // The page filed for this candidate's copy; null when none.
    const ScannedPage* page_of(qint64 candidate, int page) const;

private:
    QHash<qint64, int> copy_of_; // candidate → copy
    QHash<std::pair<int, int>, ScannedPage> pages_; // (copy, page)
};
