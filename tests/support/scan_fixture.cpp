#include "scan_fixture.h"

#include "degrade.h"
#include "scan/scan_source.h"

#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <random>

namespace scan_test {

const QList<QPointF>& subject_marks()
{
    static const QList<QPointF> marks{{150, 200}, {1090, 200}, {620, 820}, {150, 1660}, {1090, 1660}, {400, 1150}};
    return marks;
}

QImage subject_page(int page)
{
    QImage image(kSubjectSize, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(48);
    painter.setFont(font);
    painter.drawText(QRect(0, 60, kSubjectSize.width(), 80), Qt::AlignCenter, QStringLiteral("Sujet, page %1").arg(page));
    font.setPixelSize(24);
    painter.setFont(font);
    for (int q = 0; q < 4; ++q) {
        const QRect frame(120, 300 + q * 330, 1000, 280);
        painter.setPen(QPen(Qt::black, 3));
        painter.drawRect(frame);
        painter.drawText(frame.adjusted(20, 20, -20, -20), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                         QStringLiteral("Question %1.%2 : calculer la somme des termes de la suite et justifier chaque étape.")
                             .arg(page)
                             .arg(q + 1));
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (const QPointF& mark : subject_marks())
        painter.drawEllipse(mark, kMarkRadius, kMarkRadius);
    return image;
}

scan::PrintRequest exam_request(uint64_t exam_id, int copies, int pages, int first_copy)
{
    scan::PrintRequest request;
    request.exam_id = exam_id;
    request.exam_name = QStringLiteral("Bac blanc");
    for (int page = 1; page <= pages; ++page)
        request.subject_pages << subject_page(page);
    for (int copy = 0; copy < copies; ++copy)
        request.copies << scan::SheetCopy{first_copy + copy, copy == 0 ? QStringLiteral("DUPONT Marie") : QString()};
    return request;
}

void print_exam(const QString& path, const scan::PrintRequest& request)
{
    const Status printed = scan::print_answer_sheets(path, request);
    ASSERT_TRUE(printed.ok()) << printed.message().toStdString();
}

QList<QImage> rasterise(const QString& pdf, int dpi)
{
    QList<QImage> pages;
    QPdfDocument document;
    EXPECT_EQ(document.load(pdf), QPdfDocument::Error::None);
    for (int i = 0; i < document.pageCount(); ++i) {
        const QSizeF points = document.pagePointSize(i);
        const QSize size(int(std::lround(points.width() * dpi / 72)), int(std::lround(points.height() * dpi / 72)));
        pages << scan::to_grey(document.render(i, size));
    }
    return pages;
}

void write_copier_pdf(const QString& printed, const QString& path, int dpi, int pages, unsigned seed)
{
    QPdfDocument document;
    EXPECT_EQ(document.load(printed), QPdfDocument::Error::None);
    QPdfWriter writer(path);
    writer.setResolution(dpi);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins({});
    QPainter painter(&writer);
    std::mt19937 random(seed);
    for (int i = 0; i < std::min(pages, document.pageCount()); ++i) {
        if (i > 0)
            writer.newPage();
        const QSizeF points = document.pagePointSize(i);
        const QSize size(int(std::lround(points.width() * dpi / 72)), int(std::lround(points.height() * dpi / 72)));
        const QImage clean = scan::to_grey(document.render(i, size));
        painter.drawImage(0, 0, degrade(clean, copier_faults(random, i), dpi, seed + unsigned(i)));
    }
}

void write_scan_pdf(const QString& path, const QList<QImage>& pages, int dpi)
{
    QPdfWriter writer(path);
    writer.setResolution(dpi);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins({});
    QPainter painter(&writer);
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (i > 0)
            writer.newPage();
        painter.drawImage(0, 0, pages[i]);
    }
}

} // namespace scan_test
