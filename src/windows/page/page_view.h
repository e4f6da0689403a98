#pragma once
// The editor's page frame (Picture_frame): shows the visible part of a page image, scaled, with
// the question outlines inverted over it. What is on screen is kept in a frame-sized picture,
// so outlines are inverted in place and an expose only shows that picture again; the page
// image is decoded once and scaled only for the visible part. Below 100 % the page is reduced
// once per zoom, keeping its darkest pixels, and the frame copies from that reduction.
#include <QFrame>
#include <QImage>

#include "inverted_outline.h"

namespace page {
struct Box;
}

class PageView : public QFrame {
    Q_OBJECT
public:
    explicit PageView(QWidget* parent = nullptr);

    // The source picture: the whole page at its own size (null: no page).
    void set_image(const QImage& image)
    {
        source_ = image;
        reduced_ = {};
    }
    const QImage& image() const { return source_; }
    QSize image_size() const { return source_.size(); }

    // Copies the visible part of the page (scroll values h, v in zoomed pixels) onto the frame,
    // light grey beyond the image.
    void copy(float zoom, int h, int v);
    // Fills the whole frame with light grey.
    void clear();
    void invert(const page::Box& box, OutlineStyle style);

    // What the frame shows, frame pixel (0, 0) at the top-left of the drawing area; its size is
    // the frame's outer size, the last pixels standing under the border.
    const QImage& screen() const { return screen_; }
    int inner_width() const { return contentsRect().width(); }
    int inner_height() const { return contentsRect().height(); }

    static QColor fore_colour() { return {192, 192, 192}; }

signals:
    void pressed(Qt::MouseButton button, QPointF at, QPoint global);
    void moved(QPointF at);
    void released(Qt::MouseButton button, QPointF at);
    // A wheel turned over the frame, in eighths of a degree as Qt gives them.
    void wheeled(QPoint angle, Qt::KeyboardModifiers modifiers);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QPointF frame_point(QPointF widget_point) const { return widget_point - contentsRect().topLeft(); }

    // The part of the page at a zoom below 1, from its reduction.
    void copy_reduced(QPainter& painter, QSize scaled, QPoint offset, const QRect& destination);

    QImage source_;
    QImage reduced_; // the page at the last zoom below 1, darkest pixels kept
    QImage screen_;
};
