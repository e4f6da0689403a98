/*
 * Shows a page in a frame through screen_, a picture the size of the widget's outer rectangle.
 * copy() rebuilds screen_ from the page for a zoom and scroll position, and invert() marks
 * outlines in it in place. paintEvent only shows part of screen_ and draws the border over it.
 * Below zoom 1 the page is drawn from reduced_, a reduction kept until the scaled size changes or
 * set_image drops it. resizeEvent replaces screen_ with a grey one, so copy() has to run again
 * before the page shows after a resize. Mouse and wheel input leave as signals, with points
 * relative to the drawing area.
 */
#include "page_view.h"

#include "darkest_reduction.h"
#include "page/page_geometry.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

PageView::PageView(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("Picture_frame"));
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // A 1 × 1 grey picture, so screen_ is never null before the first resize gives it its real
    // size.
    screen_ = QImage(QSize(1, 1), QImage::Format_RGB32);
    screen_.fill(fore_colour());
}

void PageView::copy(float zoom, int h, int v)
{
    // page_copy gives the part of the page to copy, where it lands, and the strips right of and
    // below the page that get grey.
    const page::PageCopy copy = page::page_copy(source_.size(), zoom, h, v, size());
    QPainter painter(&screen_);
    if (!copy.right_fill.isEmpty())
        painter.fillRect(copy.right_fill, fore_colour());
    if (!copy.bottom_fill.isEmpty())
        painter.fillRect(copy.bottom_fill, fore_colour());
    // Nothing of the page is drawn when either rectangle is empty, for instance when there is no
    // page or it is scrolled out of view.
    const bool shown = !copy.destination.isEmpty() && !copy.source.isEmpty();
    // At zoom 1 or more, drawImage scales the source rectangle up to the destination directly;
    // below 1 the page comes from the reduction instead.
    if (shown && zoom < 1)
        copy_reduced(painter, page::scaled_size(source_.size(), zoom), {h, v}, copy.destination);
    else if (shown)
        painter.drawImage(copy.destination, source_, copy.source);
    // The painter is ended before update() so screen_ is complete when the expose shows it.
    painter.end();
    update();
}

void PageView::copy_reduced(QPainter& painter, QSize scaled, QPoint offset, const QRect& destination)
{
    // The reduction is recomputed only when the scaled size differs. set_image empties reduced_,
    // so a new page always gets its own reduction.
    if (reduced_.size() != scaled)
        reduced_ = darkest_reduction(source_, scaled);
    // The scroll values are already in reduced pixels. For example, with a reduction 500 wide,
    // offset 480 and a destination 30 wide, from is only 20 wide.
    const QRect from = QRect(offset, destination.size()) & reduced_.rect();
    // The copy's rounding may leave a last row or column that the reduction does not reach.
    if (from.size() != destination.size())
        painter.fillRect(destination, fore_colour());
    // The copy is one to one, with no scaling, from the top-left of the destination.
    painter.drawImage(destination.topLeft(), reduced_, from);
}

void PageView::clear()
{
    screen_.fill(fore_colour());
    update();
}

void PageView::invert(const page::Box& box, OutlineStyle style)
{
    invert_outline(screen_, box, style);
    update();
}

void PageView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect inner = contentsRect();
    painter.setClipRect(inner & event->rect());
    // Only the inner size of screen_ is shown, with its pixel (0, 0) at the top-left of the
    // contents rectangle.
    painter.drawImage(inner.topLeft(), screen_, QRect(QPoint(0, 0), inner.size()));
    // Clipping is turned off so drawFrame can paint the border outside the contents rectangle.
    painter.setClipping(false);
    drawFrame(&painter);
}

void PageView::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    // expandedTo keeps the picture at least 1 × 1 when the widget is given a zero size.
    screen_ = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    screen_.fill(fore_colour());
}

void PageView::mousePressEvent(QMouseEvent* event)
{
    emit pressed(event->button(), frame_point(event->position()), event->globalPosition().toPoint());
}

void PageView::mouseMoveEvent(QMouseEvent* event) { emit moved(frame_point(event->position())); }

void PageView::mouseReleaseEvent(QMouseEvent* event)
{
    emit released(event->button(), frame_point(event->position()));
}

// The right button's press already showed the menu.
void PageView::contextMenuEvent(QContextMenuEvent* event) { event->accept(); }

void PageView::wheelEvent(QWheelEvent* event)
{
    emit wheeled(event->angleDelta(), event->modifiers());
    // The wheel event is accepted, so Qt does not pass it on to the parent widget.
    event->accept();
}
