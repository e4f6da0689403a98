/*
 * Maps a question's page area into a picture box. question_source picks the area, and
 * question_view scales it down to fit without ever enlarging it. destination_for then centres the
 * scaled area, and the sub-question rectangle is mapped into the same box coordinates. All
 * rounding is half to even.
 */
#include "question_view.h"

#include "util/numbers.h"

namespace {

int R(double value) { return int(round_half_even(value)); }

QRect destination_for(QSize source, QSize box, float sx, float sy)
{
    const int w = box.width(), h = box.height();
    if (sx == 1 && sy == 1)
        return QRect(R((w - source.width()) / 2.0), R((h - source.height()) / 2.0), source.width(), source.height());
    // The tighter factor fills that side of the box, and the other side is centred. A 800x400
    // source in a 400x400 box gives sx 0.5, sy 1 and the destination (0, 100, 400, 200).
    if (sx < sy)
        return QRect(0, R((h - double(sx) * source.height()) / 2), w, R(double(sx) * source.height()));
    return QRect(R((w - double(sy) * source.width()) / 2), 0, R(double(sy) * source.width()), h);
}

} // namespace

QRect question_source(const BaremeQuestion& q, QSize page)
{
    const int width = q.xdq - q.xgq, height = q.ybq - q.yhq;
    // A left edge of -1, or a rectangle of no or negative size, means the whole page.
    if (q.xgq == -1 || width <= 0 || height <= 0)
        return QRect(QPoint(0, 0), page);
    return QRect(q.xgq, q.yhq, width, height);
}

QuestionView question_view(const BaremeQuestion& q, QSize page, QSize picture_box)
{
    QuestionView view;
    view.source = question_source(q, page);
    if (view.source.isEmpty() || picture_box.isEmpty())
        return view;
    const float sx = min_of(1.0f, float(picture_box.width()) / float(view.source.width()));
    const float sy = min_of(1.0f, float(picture_box.height()) / float(view.source.height()));
    view.destination = destination_for(view.source.size(), picture_box, sx, sy);
    view.scale = min_of(sx, sy);
    if (q.xgsq != -1) {
        const double s = view.scale;
        const QPoint origin = view.destination.topLeft();
        // Each corner is taken relative to the source's top-left, scaled, then offset by the
        // destination's top-left.
        view.box = QRect(QPoint(R(s * (q.xgsq - view.source.left()) + origin.x()), R(s * (q.yhsq - view.source.top()) + origin.y())),
                         QPoint(R(s * (q.xdsq - view.source.left()) + origin.x()), R(s * (q.ybsq - view.source.top()) + origin.y())));
    }
    return view;
}
