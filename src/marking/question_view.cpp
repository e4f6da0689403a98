/*
 * Maps a question's rectangle of the page image into the picture box. question_view picks one
 * scale and origin, and derives from them the destination, the sub-question outline and the
 * on-page part, so all three line up.
 */
#include "question_view.h"

#include "page/page_geometry.h"
#include "util/numbers.h"

#include <algorithm>

namespace {

int R(double value) { return page::nearest(value); }

// Half the bound keeps a difference of two coordinates within an int.
int coordinate(int32_t value) { return std::clamp(value, -page::kCoordinateLimit / 2, page::kCoordinateLimit / 2); }

QRect destination_for(QSize source, QSize box, float sx, float sy)
{
    const int w = box.width(), h = box.height();
    // Not scaled: drawn at its own size and centred. A 200-pixel-wide source in a 300-pixel box
    // starts at x 50.
    if (sx == 1 && sy == 1)
        return QRect(R((w - source.width()) / 2.0), R((h - source.height()) / 2.0), source.width(), source.height());
    // The tighter axis fills its side of the box. A box of 400×300 with a source of 800×400 gives
    // sx 0.5 and sy 0.75, so the rectangle is 400×200 at y 50.
    if (sx < sy)
        return QRect(0, R((h - double(sx) * source.height()) / 2), w, R(double(sx) * source.height()));
    return QRect(R((w - double(sy) * source.width()) / 2), 0, R(double(sy) * source.width()), h);
}

} // namespace

QRect question_source(const BaremeQuestion& q, QSize page)
{
    const int left = coordinate(q.xgq), top = coordinate(q.yhq);
    const int width = coordinate(q.xdq) - left, height = coordinate(q.ybq) - top;
    // xgq is tested before clamping, where -1 marks a rectangle never drawn.
    if (q.xgq == -1 || width <= 0 || height <= 0)
        return QRect(QPoint(0, 0), page);
    return QRect(left, top, width, height);
}

QuestionView question_view(const BaremeQuestion& q, QSize page, QSize picture_box)
{
    QuestionView view;
    view.source = question_source(q, page);
    // Here destination stays null and scale stays 1.
    if (view.source.isEmpty() || picture_box.isEmpty())
        return view;
    const float sx = min_of(1.0f, float(picture_box.width()) / float(view.source.width()));
    const float sy = min_of(1.0f, float(picture_box.height()) / float(view.source.height()));
    view.destination = destination_for(view.source.size(), picture_box, sx, sy);
    view.scale = min_of(sx, sy);
    const double s = view.scale;
    const QPoint origin = view.destination.topLeft();
    const auto x_of = [&](double x) { return R(s * (x - view.source.left()) + origin.x()); };
    const auto y_of = [&](double y) { return R(s * (y - view.source.top()) + origin.y()); };
    // xgsq -1 means no sub-question, so box stays null.
    if (q.xgsq != -1)
        view.box = QRect(QPoint(x_of(q.xgsq), y_of(q.yhsq)), QPoint(x_of(q.xdsq), y_of(q.ybsq)));
    view.on_page = view.source & QRect(QPoint(0, 0), page);
    if (view.on_page == view.source) {
        view.on_page_destination = view.destination;
    } else if (!view.on_page.isEmpty()) {
        const QRect& p = view.on_page;
        // The far edges are mapped as exclusive source edges, then made inclusive with -1.
        view.on_page_destination = QRect(QPoint(x_of(p.left()), y_of(p.top())),
                                         QPoint(x_of(p.left() + p.width()) - 1, y_of(p.top() + p.height()) - 1));
    }
    return view;
}
