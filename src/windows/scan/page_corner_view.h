#pragma once
// A scanned page shown whole, fitted to the widget and centred; a click gives the point of the
// page's image under it, in image pixels, and the points given are marked on the page.
#include <QImage>
#include <QPointF>
#include <QVector>
#include <QWidget>

class PageCornerView : public QWidget {
    Q_OBJECT
public:
    explicit PageCornerView(QWidget* parent = nullptr);

    void set_page(QImage page);
    const QImage& page() const { return page_; }
    // The points marked, in image pixels.
    void set_marks(QVector<QPointF> marks);

signals:
    void clicked(QPointF image_point);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // Image pixels → widget pixels: the page fitted, aspect kept, centred.
    QTransform fitted() const;

    QImage page_;
    QVector<QPointF> marks_;
};
