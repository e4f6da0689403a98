#pragma once
// A copier's faults, applied to a clean rendered page in the tests: a reproducible set for a
// seed.
#include <QImage>
#include <QPointF>
#include <QTransform>
#include <random>

namespace scan_test {

struct Degradation {
    double angle = 0;         // degrees
    bool upside_down = false;
    QPointF shift_mm;         // of the sheet on the glass
    double scale = 1;
    double noise = 0;         // share of pixels turned black or white (half each)
    double blur_sigma = 0;    // pixels
    int jpeg_quality = -1;    // -1: no JPEG round trip
};

// The copier's usual faults, drawn: ±3°, every fourth page upside down, up to 5 mm of shift,
// 97–103 %, 2 % salt and pepper, blur σ = 1 px, JPEG quality 60.
Degradation copier_faults(std::mt19937& random, int index);
// Where a point of the clean page goes on the degraded one (pixels of a page rendered at `dpi`).
QTransform degradation_transform(const Degradation& d, QSize page, int dpi);
// The clean page as the copier gives it back; `seed` draws the noise.
QImage degrade(const QImage& clean, const Degradation& d, int dpi, unsigned seed);
// White over a code's printed square (points) on a grey page, as if that corner had been torn off.
void tear_off(QImage& clean, const QRectF& square_points, int dpi);

} // namespace scan_test
