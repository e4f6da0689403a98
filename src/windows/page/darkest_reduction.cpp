#include "darkest_reduction.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The first page pixel covered by each pixel of the result, and one past the last.
std::vector<int> block_starts(int page, int reduced)
{
    std::vector<int> starts(size_t(reduced) + 1);
    for (int i = 0; i <= reduced; ++i)
        starts[size_t(i)] = int(int64_t(i) * page / reduced);
    return starts;
}

// Byte by byte, so each colour (and the opaque alpha) keeps its own minimum. Fixed runs of 16
// bytes let the compiler use vector instructions.
void keep_darkest(uchar* __restrict into, const uchar* __restrict line, size_t bytes)
{
    size_t i = 0;
    for (; i + 16 <= bytes; i += 16)
        for (size_t k = 0; k < 16; ++k)
            into[i + k] = std::min(into[i + k], line[i + k]);
    for (; i < bytes; ++i)
        into[i] = std::min(into[i], line[i]);
}

QRgb darkest(QRgb a, QRgb b)
{
    return qRgb(std::min(qRed(a), qRed(b)), std::min(qGreen(a), qGreen(b)), std::min(qBlue(a), qBlue(b)));
}

} // namespace

QImage darkest_reduction(const QImage& source, QSize size)
{
    const QImage page = source.format() == QImage::Format_RGB32 ? source : source.convertToFormat(QImage::Format_RGB32);
    QImage reduced(size, QImage::Format_RGB32);
    if (page.isNull() || reduced.isNull())
        return reduced;
    const std::vector<int> columns = block_starts(page.width(), size.width());
    const std::vector<int> rows = block_starts(page.height(), size.height());
    // The rows of one block combined first, then the columns of that single row.
    std::vector<QRgb> row(size_t(page.width()));
    const size_t row_bytes = row.size() * sizeof(QRgb);
    for (int y = 0; y < size.height(); ++y) {
        const int top = rows[size_t(y)];
        const int bottom = std::max(top + 1, rows[size_t(y) + 1]);
        std::memcpy(row.data(), page.constScanLine(top), row_bytes);
        for (int line = top + 1; line < bottom; ++line)
            keep_darkest(reinterpret_cast<uchar*>(row.data()), page.constScanLine(line), row_bytes);
        auto* target = reinterpret_cast<QRgb*>(reduced.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int left = columns[size_t(x)];
            const int right = std::max(left + 1, columns[size_t(x) + 1]);
            QRgb pixel = row[size_t(left)];
            for (int column = left + 1; column < right; ++column)
                pixel = darkest(pixel, row[size_t(column)]);
            target[x] = pixel;
        }
    }
    return reduced;
}
