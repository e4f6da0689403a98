/*
 * Simulates a copier's damage to clean pages for scan tests. copier_faults draws one page's
 * faults, and degradation_transform turns them into a transform about the page centre. degrade
 * paints the page through that transform onto white, then adds black-and-white specks, blurs and
 * passes it through JPEG, in that order. tear_off blanks a square given in points on a clean page.
 */
#include "degrade.h"

#include "scan/scan_source.h"

#include <QBuffer>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

namespace scan_test {

Degradation copier_faults(std::mt19937& random, int index)
{
    // Each draw advances the generator, so the same seed and call order give the same faults.
    // Every fourth page from index 1 (1, 5, 9…) is upside down.
    std::uniform_real_distribution<double> angle(-3, 3), shift(-5, 5), scale(0.97, 1.03);
    Degradation d;
    d.angle = angle(random);
    d.upside_down = index % 4 == 1;
    d.shift_mm = QPointF(shift(random), shift(random));
    d.scale = scale(random);
    d.noise = 0.02;
    d.blur_sigma = 1;
    d.jpeg_quality = 60;
    return d;
}

QTransform degradation_transform(const Degradation& d, QSize page, int dpi)
{
    const QPointF centre(page.width() / 2.0, page.height() / 2.0);
    // Millimetres to pixels: 5 mm at 200 dpi gives 5 × 200 / 25.4 ≈ 39.4 pixels.
    const QPointF shift = d.shift_mm * (dpi / 25.4);
    QTransform t;
    // Read from the last step up: the page's centre is moved to the origin, scaled, rotated, then
    // placed back at the centre plus the shift.
    t.translate(centre.x() + shift.x(), centre.y() + shift.y());
    t.rotate(d.angle + (d.upside_down ? 180 : 0));
    t.scale(d.scale, d.scale);
    t.translate(-centre.x(), -centre.y());
    return t;
}

namespace {

void add_noise(QImage& grey, double share, unsigned seed)
{
    // xorshift64: a fast, reproducible stream for millions of pixels.
    uint64_t state = 0x9E3779B97F4A7C15ull ^ seed;
    auto random = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return uint32_t(state >> 32);
    };
    // Thresholds on a 32-bit draw: with share 0.02, about 1% of pixels turn black and another 1%
    // white, and the rest keep their value.
    const auto black = uint32_t(share / 2 * 4294967296.0), white = uint32_t(share * 4294967296.0);
    for (int y = 0; y < grey.height(); ++y) {
        uchar* line = grey.scanLine(y);
        for (int x = 0; x < grey.width(); ++x) {
            const uint32_t v = random();
            if (v < black)
                line[x] = 0;
            else if (v < white)
                line[x] = 255;
        }
    }
}

// Separable Gaussian, edges clamped.
void blur(QImage& grey, double sigma)
{
    // Three sigmas on each side: sigma 1 gives radius 3 and a 7-tap kernel, normalised so its taps
    // sum to one.
    const int radius = int(std::ceil(3 * sigma));
    std::vector<float> kernel(size_t(2 * radius + 1));
    double sum = 0;
    for (int i = -radius; i <= radius; ++i)
        sum += kernel[size_t(i + radius)] = float(std::exp(-i * i / (2 * sigma * sigma)));
    for (float& k : kernel)
        k = float(k / sum);
    const int w = grey.width(), h = grey.height();
    // row holds one line padded on each side by radius copies of its edge pixels. pass keeps the
    // horizontal result as floats, so rounding happens once, after the vertical pass.
    std::vector<float> row(size_t(w + 2 * radius)), pass(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const uchar* line = grey.constScanLine(y);
        for (int x = -radius; x < w + radius; ++x)
            row[size_t(x + radius)] = line[std::clamp(x, 0, w - 1)];
        float* out = &pass[size_t(y) * size_t(w)];
        for (int x = 0; x < w; ++x) {
            float v = 0;
            for (int i = 0; i <= 2 * radius; ++i)
                v += kernel[size_t(i)] * row[size_t(x + i)];
            out[x] = v;
        }
    }
    auto column = std::vector<float>(size_t(w));
    for (int y = 0; y < h; ++y) {
        std::fill(column.begin(), column.end(), 0.f);
        for (int i = -radius; i <= radius; ++i) {
            const float k = kernel[size_t(i + radius)];
            // Rows above the top or below the bottom are read as the edge row.
            const float* in = &pass[size_t(std::clamp(y + i, 0, h - 1)) * size_t(w)];
            for (int x = 0; x < w; ++x)
                column[size_t(x)] += k * in[x];
        }
        uchar* line = grey.scanLine(y);
        for (int x = 0; x < w; ++x)
            line[x] = uchar(std::clamp(int(column[size_t(x)] + 0.5f), 0, 255));
    }
}

QImage jpeg_round_trip(const QImage& grey, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Encoding and decoding in memory brings JPEG block artefacts into the page. The decoded image
    // is made grey again by scan::to_grey.
    grey.save(&buffer, "JPEG", quality);
    QImage back;
    back.loadFromData(bytes, "JPEG");
    return scan::to_grey(back);
}

} // namespace

QImage degrade(const QImage& clean, const Degradation& d, int dpi, unsigned seed)
{
    // White where the turned or shifted page no longer covers the canvas, as on a copier's paper.
    QImage canvas(clean.size(), QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setTransform(degradation_transform(d, clean.size(), dpi));
        painter.drawImage(0, 0, clean.convertToFormat(QImage::Format_RGB32));
    }
    QImage grey = canvas.convertToFormat(QImage::Format_Grayscale8);
    // Noise comes before the blur, so its specks are softened too. A negative jpeg_quality skips
    // the JPEG pass.
    if (d.noise > 0)
        add_noise(grey, d.noise, seed);
    if (d.blur_sigma > 0)
        blur(grey, d.blur_sigma);
    if (d.jpeg_quality >= 0)
        grey = jpeg_round_trip(grey, d.jpeg_quality);
    return grey;
}

void tear_off(QImage& clean, const QRectF& square_points, int dpi)
{
    // Points are 1/72 inch: 10 points at 200 dpi span about 27.8 pixels. The square is widened by
    // 2 pixels on each side and cut to the image. One byte is written per pixel, so clean is
    // expected in an 8-bit format.
    const double k = dpi / 72.0;
    const QRect square = QRectF(square_points.topLeft() * k, square_points.size() * k).toAlignedRect().adjusted(-2, -2, 2, 2)
                             .intersected(clean.rect());
    for (int y = square.top(); y <= square.bottom(); ++y)
        std::fill_n(clean.scanLine(y) + square.left(), square.width(), uchar(255));
}

} // namespace scan_test
