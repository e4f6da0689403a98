/*
 * Converts between frame and source pixels of the zoomed page view, gives scroll bar ranges, finds
 * what a repaint copies, and holds dragged rectangles within bounds. Every rounding goes through
 * nearest, so halves round the same way everywhere and huge values are clamped before the int
 * conversion.
 */
#include "page_geometry.h"

#include "util/numbers.h"

#include <algorithm>

namespace page {

// Clamped so that an area read from a hand-edited file cannot overflow the integer.
int nearest(double value)
{
    // Half-even: 2.5 gives 2 and 3.5 gives 4.
    return int(round_half_even(std::clamp(value, double(-kCoordinateLimit), double(kCoordinateLimit))));
}

int frame_to_source(double coordinate, float zoom, int offset)
{
    // With zoom 2, offset 100 and frame 51: 151/2 is 75.5, which gives 76. Back again, 76·2−100 is
    // 52, so a round trip can shift a pixel.
    return nearest((coordinate + offset) / double(zoom));
}

int source_to_frame(int coordinate, float zoom, int offset)
{
    return nearest(double(zoom) * coordinate - offset);
}

Box box_to_source(const Box& frame, float zoom, int h, int v)
{
    return {frame_to_source(frame.left, zoom, h), frame_to_source(frame.top, zoom, v),
            frame_to_source(frame.right, zoom, h), frame_to_source(frame.bottom, zoom, v)};
}

Box box_to_frame(const Box& source, float zoom, int h, int v)
{
    return {source_to_frame(source.left, zoom, h), source_to_frame(source.top, zoom, v),
            source_to_frame(source.right, zoom, h), source_to_frame(source.bottom, zoom, v)};
}

QSize scaled_size(QSize image, float zoom)
{
    return {nearest(image.width() * double(zoom)), nearest(image.height() * double(zoom))};
}

bool fits_scroll_limits(QSize image, float zoom)
{
    const QSize scaled = scaled_size(image, zoom);
    // Both sides must stay strictly below the bound.
    return scaled.width() < kMaxScaled && scaled.height() < kMaxScaled;
}

float fitting_zoom(int frame_inner, int image) { return float(frame_inner) / float(image); }

namespace {

ScrollRange range(int frame, int scaled, int extra)
{
    // When the image fits, the range is all zero and nothing scrolls.
    if (frame >= scaled)
        return {};
    // With frame 500 and scaled 2000: maximum 1500, large 125 (126 vertically), small 13.
    const int large = nearest(double(frame) * frame / scaled) + extra;
    return {scaled - frame, large, large / 10 + 1};
}

} // namespace

ScrollRange horizontal_range(int frame, int scaled) { return range(frame, scaled, 0); }

ScrollRange vertical_range(int frame, int scaled) { return range(frame, scaled, 1); }

int rescaled_value(int value, float old_zoom, float new_zoom, int maximum)
{
    // With value 300 and zoom going from 1 to 2, the value becomes 600, capped at maximum.
    return min_of(nearest(double(value) * new_zoom / old_zoom), maximum);
}

PageCopy page_copy(QSize image, float zoom, int h, int v, QSize frame_outer)
{
    const double z = zoom;
    const int sx = nearest(h / z), sy = nearest(v / z);
    const int fw = frame_outer.width(), fh = frame_outer.height();
    PageCopy copy;
    int sw, dw, sh, dh;
    // When the rest of the image, once zoomed, is narrower than the frame, it is copied whole and
    // the remaining width is filled. For example, image 1000, zoom 0.5 and h 0 in an 800-pixel
    // frame give source width 1000, destination 500, and a fill from 500 to 799. Otherwise the
    // copy takes exactly the frame width.
    if (fw > (image.width() - sx) * z) {
        sw = image.width() - sx;
        dw = nearest(sw * z);
        // Each fill spans the frame's full height (the bottom fill its full width), so the two
        // overlap in the corner.
        copy.right_fill = QRect(QPoint(dw, 0), QPoint(fw - 1, fh - 1));
    } else {
        dw = fw;
        sw = nearest(dw / z);
    }
    if (fh > (image.height() - sy) * z) {
        sh = image.height() - sy;
        dh = nearest(sh * z);
        copy.bottom_fill = QRect(QPoint(0, dh), QPoint(fw - 1, fh - 1));
    } else {
        dh = fh;
        sh = nearest(dh / z);
    }
    copy.source = QRect(sx, sy, sw, sh);
    copy.destination = QRect(0, 0, dw, dh);
    return copy;
}

bool press_on_image(QPointF p, QSize scaled)
{
    // Edge pixels are excluded here, while pointer_on_image includes the left and top edges.
    return p.x() > 0 && p.x() < scaled.width() && p.y() > 0 && p.y() < scaled.height();
}

bool pointer_on_image(QPointF p, QSize scaled)
{
    return p.x() >= 0 && p.x() < scaled.width() && p.y() >= 0 && p.y() < scaled.height();
}

bool inside_box(QPointF p, const Box& box)
{
    return !(p.x() < box.left || p.x() > box.right || p.y() < box.top || p.y() > box.bottom);
}

QPoint selection_corner(QPointF p, QSize scaled, QSize frame_outer)
{
    // With scaled width 1000 and frame width 600, x is held within 2 to 595.
    const double x = max_of(2.0, min_of(p.x(), double(min_of(scaled.width() - 1, frame_outer.width() - 5))));
    const double y = max_of(2.0, min_of(p.y(), double(min_of(scaled.height() - 1, frame_outer.height() - 5))));
    return {nearest(x), nearest(y)};
}

QPoint mark_corner(QPointF p, const Box& selection)
{
    const double x = max_of(double(selection.left + 1), min_of(p.x(), double(selection.right - 1)));
    const double y = max_of(double(selection.top + 1), min_of(p.y(), double(selection.bottom - 1)));
    return {nearest(x), nearest(y)};
}

Box ordered(const Box& box)
{
    Box out = box;
    if (out.right < out.left)
        swap_values(out.left, out.right);
    if (out.bottom < out.top)
        swap_values(out.top, out.bottom);
    return out;
}

// The rectangle needs a difference of at least 5 pixels on each side.
bool big_enough(const Box& box) { return box.right - box.left > 4 && box.bottom - box.top > 4; }

Box clipped_mark(const Box& mark, const Box& selection)
{
    return {max_of(mark.left, selection.left + 1), max_of(mark.top, selection.top + 1),
            min_of(mark.right, selection.right - 1), min_of(mark.bottom, selection.bottom - 1)};
}

Box inner_box(const Box& selection)
{
    return {selection.left + 1, selection.top + 1, selection.right - 1, selection.bottom - 1};
}

int bring_into_view(int value, int maximum, int near, int far, int inner)
{
    // Near is tested first, so when both edges are out of view, the near one is shown. For
    // example, value 200 and near -30 give 166; value 200, far 620 and inner 600 give 224.
    if (near < 0)
        return min_of(maximum, max_of(0, value + near - 4));
    if (far > inner)
        return min_of(maximum, max_of(0, value + far - inner + 4));
    return value;
}

} // namespace page
