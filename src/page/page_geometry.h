#pragma once
// Geometry of the editor's page view: the page image shown at a zoom factor, scrolled by two
// bars whose values are offsets in zoomed pixels. Frame pixels count from the top-left corner of
// what is visible; source pixels are pixels of the page image.
#include <QPointF>
#include <QRect>
#include <QSize>
#include <cstdint>

namespace page {

// A rectangle by its four edges, all included, as the barême stores areas.
struct Box {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Box&) const = default;
};

// Coordinates beyond this bound (hand-edited files) are brought back to it, so that no
// arithmetic on them overflows an integer.
constexpr int kCoordinateLimit = 1 << 30;
// Nearest integer, halves to the even neighbour, within ±kCoordinateLimit.
int nearest(double value);

// frame -> source: nearest((coordinate + offset) / zoom); source -> frame: nearest(zoom * coordinate - offset).
int frame_to_source(double coordinate, float zoom, int offset);
int source_to_frame(int coordinate, float zoom, int offset);
Box box_to_source(const Box& frame, float zoom, int h, int v);
Box box_to_frame(const Box& source, float zoom, int h, int v);

QSize scaled_size(QSize image, float zoom);
// Frame pixels are 16-bit: a zoomed image must stay below this size in both directions.
constexpr int kMaxScaled = 32768;
bool fits_scroll_limits(QSize image, float zoom);
// "(largeur page)" / "(hauteur page)": the frame's inner size over the image's.
float fitting_zoom(int frame_inner, int image);

// A scroll bar's range (its minimum is always 0) and steps.
struct ScrollRange {
    int maximum = 0;
    int large = 0;
    int small = 0;
    bool operator==(const ScrollRange&) const = default;
};
ScrollRange horizontal_range(int frame, int scaled);
// The vertical large change is one more than the horizontal one for the same sizes.
ScrollRange vertical_range(int frame, int scaled);
// The value after a zoom change, so that the source point at the frame's origin stays in place.
int rescaled_value(int value, float old_zoom, float new_zoom, int maximum);

// What a repaint copies: the visible source rectangle scaled onto `destination`, and the parts
// of the frame beyond the image (empty when the image reaches that edge) filled light grey.
struct PageCopy {
    QRect source;
    QRect destination;
    QRect right_fill;
    QRect bottom_fill;
};
PageCopy page_copy(QSize image, float zoom, int h, int v, QSize frame_outer);

// Where a left press may start a question rectangle (strictly inside the zoomed image).
bool press_on_image(QPointF p, QSize scaled);
// Where the pointer shows the cross-hair outside sub-question mode.
bool pointer_on_image(QPointF p, QSize scaled);
bool inside_box(QPointF p, const Box& box);

// The moving corner of a question rectangle: on the image, 5 pixels inside the frame's outer
// right and bottom edges, never left of or above frame pixel 2.
QPoint selection_corner(QPointF p, QSize scaled, QSize frame_outer);
// The moving corner of a sub-rectangle: strictly inside the question rectangle.
QPoint mark_corner(QPointF p, const Box& selection);
// Left <= right and top <= bottom.
Box ordered(const Box& box);
// A dragged rectangle is kept when it is more than 4 frame pixels wide and high.
bool big_enough(const Box& box);
// The sub-rectangle's projection as drawn: one pixel inside the question rectangle.
Box clipped_mark(const Box& mark, const Box& selection);
// A new sub-rectangle: the question rectangle one pixel inside.
Box inner_box(const Box& selection);

// The scroll value that brings [near, far] (frame pixels) into a frame of `inner` pixels, the
// near edge 4 pixels inside when the range allows it; the value unchanged when already visible.
int bring_into_view(int value, int maximum, int near, int far, int inner);

} // namespace page
