#pragma once
// The editor's page frame (Picture_frame): shows the visible part of a page image, scaled, with
// the question outlines inverted over it. What is on screen is kept in a frame-sized picture,
// so outlines are inverted in place and an expose only shows that picture again; the page
// image is decoded once and scaled only for the visible part.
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
    void set_image(const QImage& image) { source_ = image; }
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

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QPointF frame_point(QPointF widget_point) const { return widget_point - contentsRect().topLeft(); }

    QImage source_;
    QImage screen_;
};
