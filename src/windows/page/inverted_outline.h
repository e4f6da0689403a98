#pragma once
// Outlines drawn by inverting the pixels under them: drawing the same outline a second time
// gives the picture back, so an outline can be moved without repainting the page.
#include <QRect>

class QImage;
class QPainter;

namespace page {
struct Box;
}

enum class OutlineStyle { Solid, Dotted };

// A 1-pixel outline along the edges of `box` (edges included), clipped to the image, which must
// be RGB32. Each pixel is inverted once; a dotted outline inverts every other pixel of each edge.
void invert_outline(QImage& image, const page::Box& box, OutlineStyle style);
// A 3-pixel outline drawn inverted through a painter (the marking window's question picture).
void draw_inverted_box(QPainter& painter, const QRect& box);
