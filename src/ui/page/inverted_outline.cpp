/*
 * Draws question outlines by inverting pixels, so drawing the same outline again restores the
 * image. invert_outline walks the box's border once through Inverter, which flips the colour of
 * each pixel inside the image, and when dotted only every other step along the path;
 * draw_inverted_box does the same with a painter XOR mode and a 3-pixel pen.
 */
#include "inverted_outline.h"

#include "page/page_geometry.h"

#include <QImage>
#include <QPainter>

namespace {

class Inverter {
public:
    Inverter(QImage& image, OutlineStyle style) : image_(image), dotted_(style == OutlineStyle::Dotted) {}

    void pixel(int x, int y)
    {
        const bool on = !dotted_ || (step_++ % 2 == 0);
        if (on && x >= 0 && y >= 0 && x < image_.width() && y < image_.height()) {
            auto* line = reinterpret_cast<QRgb*>(image_.scanLine(y));
            // XOR with 0x00FFFFFF flips red, green and blue and leaves alpha, so a pixel hit twice
            // would turn back.
            line[x] ^= 0x00FFFFFF;
        }
    }

private:
    QImage& image_;
    bool dotted_;
    int step_ = 0;
};

} // namespace

void invert_outline(QImage& image, const page::Box& box, OutlineStyle style)
{
    const page::Box b = page::ordered(box);
    Inverter inv(image, style);
    // Clockwise from the top-left corner, every pixel of the path once.
    for (int x = b.left; x <= b.right; ++x)
        inv.pixel(x, b.top);
    for (int y = b.top + 1; y <= b.bottom; ++y)
        inv.pixel(b.right, y);
    // For a box one row or one column thick, these guards keep the bottom and left passes from
    // inverting pixels a second time.
    if (b.bottom > b.top)
        for (int x = b.right - 1; x >= b.left; --x)
            inv.pixel(x, b.bottom);
    if (b.right > b.left)
        for (int y = b.bottom - 1; y > b.top; --y)
            inv.pixel(b.left, y);
}

void draw_inverted_box(QPainter& painter, const QRect& box)
{
    painter.save();
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(box);
    painter.restore();
}
