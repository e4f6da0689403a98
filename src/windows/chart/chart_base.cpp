/*
 * Each output goes through the subclass's render(): the widget paints its own rectangle, to_image
 * paints an RGB32 image, and picture_with_text returns a new QMimeData, owned by the caller.
 */
#include "chart_base.h"

#include <QMimeData>
#include <QPainter>

ChartBase::ChartBase(QWidget* parent) : QWidget(parent) { setMinimumSize(120, 90); }

void ChartBase::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    render(painter, rect());
}

QImage ChartBase::to_image(const QSize& size) const
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    render(painter, image.rect());
    return image;
}

QMimeData* ChartBase::picture_with_text(const QString& text) const
{
    auto* data = new QMimeData;
    data->setImageData(to_image(size()));
    data->setText(text);
    return data;
}
