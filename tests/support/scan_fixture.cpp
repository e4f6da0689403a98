/*
 * Builds exam material for the scan tests: subject pages drawn with QPainter, print requests
 * carrying them, printed PDFs rendered to grey images, PDFs of pages degraded as by a copier, and
 * small hand-written PDFs that strain a renderer. Page sizes in pixels come from PDF points times
 * dpi over 72. The hand-written PDFs are lists of object bodies that hand_pdf numbers from 1 and
 * indexes with a cross-reference table of their byte offsets.
 */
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
    // Coordinates in subject pixels on the 1240 × 1754 page.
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
        // Frames 280 pixels tall every 330 from y = 300: the fourth spans 1290 to 1570.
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
        // A4 at 150 dpi: 595 × 150 / 72 = 1239.6 rounds to 1240, and 842 gives 1754, the size of
        // kSubjectSize.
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
    // One generator for the whole pile, so the faults drawn for page i depend on the draws before
    // it; the noise of page i uses seed + i.
    std::mt19937 random(seed);
    for (int i = 0; i < std::min(pages, document.pageCount()); ++i) {
        // QPdfWriter starts with a page of its own, so a new one is added only from the second
        // page on.
        if (i > 0)
            writer.newPage();
        const QSizeF points = document.pagePointSize(i);
        const QSize size(int(std::lround(points.width() * dpi / 72)), int(std::lround(points.height() * dpi / 72)));
        const QImage clean = scan::to_grey(document.render(i, size));
        // At the writer's resolution of `dpi`, one image pixel is one device unit, so the page
        // image is drawn unscaled at the corner.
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

namespace {

QByteArray stream(const QByteArray& data, const QByteArray& entries = {})
{
    // /Length is the byte count of `data`; `entries` go into the same dictionary.
    return "<< /Length " + QByteArray::number(data.size()) + " " + entries + " >>\nstream\n" + data + "\nendstream";
}

// Objects numbered from 1, the first the catalogue, with their cross-reference table.
QByteArray hand_pdf(const QList<QByteArray>& objects)
{
    QByteArray pdf("%PDF-1.4\n");
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        // The offset is taken before "n 0 obj", where the cross-reference entry must point.
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // Entry 0 is the free head with generation 65535; each object then gets its offset on ten
    // digits, and /Size counts entry 0 as well.
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer << /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// The catalogue, the page tree and an A4 page of content object 4 and `resources`.
QList<QByteArray> one_page(const QByteArray& resources = "<< >>")
{
    // Objects 1 to 3; the caller appends object 4, the page's content stream.
    return {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources " + resources + " >>"};
}

QByteArray form_name(int level)
{
    return "/F" + QByteArray::number(level);
}

} // namespace

QByteArray nested_forms_pdf(int depth)
{
    // Form k is object 5 + k.
    QList<QByteArray> objects =
        one_page("<< /XObject << " + form_name(depth) + " " + QByteArray::number(5 + depth) + " 0 R >> >>");
    objects << stream(form_name(depth) + " Do");
    // Level 0 fills one 10 × 10 square and each higher level draws the one below four times
    // through its own resources; form level - 1 is object 4 + level. With depth 2 the page draws
    // /F2 (object 7), which draws /F1 (object 6) four times, each drawing /F0 (object 5) four
    // times: 16 squares.
    for (int level = 0; level <= depth; ++level) {
        QByteArray entries = "/Type /XObject /Subtype /Form /BBox [0 0 595 842]";
        QByteArray body = "0 0 10 10 re f";
        if (level > 0) {
            entries += " /Resources << /XObject << " + form_name(level - 1) + " " + QByteArray::number(4 + level) + " 0 R >> >>";
            body = (form_name(level - 1) + " Do ").repeated(4);
        }
        objects << stream(body, entries);
    }
    return hand_pdf(objects);
}

QByteArray long_stream_pdf(int squares)
{
    // qCompress puts the length before a zlib stream: FlateDecode takes the stream alone.
    const QByteArray deflated = qCompress(QByteArray("0 0 1 1 re f\n").repeated(squares), 9).mid(4);
    QList<QByteArray> objects = one_page();
    objects << stream(deflated, "/Filter /FlateDecode");
    return hand_pdf(objects);
}

QByteArray broken_pdf(int unknown)
{
    QList<QByteArray> objects = one_page();
    // "0 0 m" is a moveto, "zz" an operator no renderer knows.
    objects << stream(QByteArray("0 0 m zz ").repeated(unknown));
    QByteArray pdf = hand_pdf(objects);
    // A 9 is put before the offset's digits, so 523 becomes 9523, past the end of the file.
    pdf.replace("startxref\n", "startxref\n9");
    return pdf;
}

} // namespace scan_test
