#include "inverted_outline.h"

#include "page/page_geometry.h"

#include <QImage>
#include <QPainter>
#include <QRegion>

namespace {

// Inverts the pixels of one row or column segment that lie in the picture. A dotted outline
// inverts the pixels whose coordinates add up to an even number: every other pixel along each
// edge, the same ones at every drawing.
void invert_run(QImage& image, int x0, int y0, int x1, int y1, bool dotted)
{
    const int left = qMax(x0, 0), right = qMin(x1, image.width() - 1);
    const int top = qMax(y0, 0), bottom = qMin(y1, image.height() - 1);
    for (int y = top; y <= bottom; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = left; x <= right; ++x)
            if (!dotted || (x + y) % 2 == 0)
                line[x] ^= 0x00FFFFFF;
    }
}

} // namespace

void invert_outline(QImage& image, const page::Box& box, OutlineStyle style)
{
    const page::Box b = page::ordered(box);
    const bool dotted = style == OutlineStyle::Dotted;
    // Each pixel of the path once: the top and bottom rows whole, the sides between them.
    invert_run(image, b.left, b.top, b.right, b.top, dotted);
    if (b.bottom > b.top)
        invert_run(image, b.left, b.bottom, b.right, b.bottom, dotted);
    invert_run(image, b.left, b.top + 1, b.left, b.bottom - 1, dotted);
    if (b.right > b.left)
        invert_run(image, b.right, b.top + 1, b.right, b.bottom - 1, dotted);
}

void draw_inverted_box(QPainter& painter, const QRect& box)
{
    painter.save();
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    if (box.isValid() && painter.transform().isIdentity() && !painter.testRenderHint(QPainter::Antialiasing)) {
        // The pixels the 3-pixel pen covers, filled as a frame of rectangles: each pixel once,
        // and far cheaper than stroking the pen (this is drawn at every repaint of a question).
        const QRegion outer(box.adjusted(-1, -1, 1, 1));
        for (const QRect& part : outer.subtracted(QRegion(box.adjusted(2, 2, -2, -2))))
            painter.fillRect(part, Qt::white);
    } else {
        painter.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(box);
    }
    painter.restore();
}
