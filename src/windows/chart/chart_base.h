#pragma once
// What every chart of the program shares: it draws itself with QPainter into any rectangle, so
// that the screen, an image and the clipboard show one picture.
#include <QWidget>

class QMimeData;

class ChartBase : public QWidget {
    Q_OBJECT
public:
    explicit ChartBase(QWidget* parent = nullptr);

    virtual void render(QPainter& painter, const QRect& area) const = 0;
    QImage to_image(const QSize& size) const;
    // The picture at the widget's size, with `text` as the copy's text.
    QMimeData* picture_with_text(const QString& text) const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
