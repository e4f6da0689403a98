/*
 * Draws page_ scaled to fit the widget, with the crosses in marks_ over it. It turns a left click
 * into a point in image pixels. fitted() is the one transform for both jobs: drawing uses it, and
 * a click is mapped back through its inverse, so a mark lands where it was clicked. set_page
 * clears the marks, and set_marks replaces them all.
 */
#include "page_corner_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

PageCornerView::PageCornerView(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(240, 340);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setCursor(Qt::CrossCursor);
}

void PageCornerView::set_page(QImage page)
{
    page_ = std::move(page);
    marks_.clear();
    update();
}

void PageCornerView::set_marks(QVector<QPointF> marks)
{
    marks_ = std::move(marks);
    update();
}

QTransform PageCornerView::fitted() const
{
    // Without a page, the identity is returned; paintEvent and mousePressEvent return before using
    // it.
    if (page_.isNull())
        return {};
    // The smaller of the two ratios fits the whole page, and the other direction is centred. For
    // example, with a widget 240 × 340 and a page 2480 × 3508, the scale is 240 / 2480 ≈ 0.0968,
    // and the page is about 0.26 px off the top.
    const double scale = std::min(double(width()) / page_.width(), double(height()) / page_.height());
    return QTransform(scale, 0, 0, scale, (width() - page_.width() * scale) / 2, (height() - page_.height() * scale) / 2);
}

void PageCornerView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().dark());
    if (page_.isNull())
        return;
    const QTransform to_widget = fitted();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // mapRect gives the widget rectangle the whole image is scaled into.
    painter.drawImage(to_widget.mapRect(QRectF(page_.rect())), page_);
    // A cross and its order at each corner given, drawn at a fixed size whatever the zoom.
    painter.setPen(QPen(Qt::red, 2));
    for (qsizetype i = 0; i < marks_.size(); ++i) {
        // Marks are stored in image pixels and are mapped on each paint, so they follow a resize.
        const QPointF at = to_widget.map(marks_[i]);
        painter.drawLine(at - QPointF(8, 0), at + QPointF(8, 0));
        painter.drawLine(at - QPointF(0, 8), at + QPointF(0, 8));
        // Each cross carries its order from 1, in the order the points were given.
        painter.drawText(at + QPointF(5, -5), QString::number(i + 1));
    }
}

void PageCornerView::mousePressEvent(QMouseEvent* event)
{
    if (page_.isNull() || event->button() != Qt::LeftButton)
        return;
    // The inverse of the fitting transform takes the widget point back to image pixels.
    const QPointF at = fitted().inverted().map(event->position());
    // Clicks in the margins around the page give no point.
    if (QRectF(page_.rect()).contains(at))
        emit clicked(at);
}
