/*
 * Writes the answer sheets as one PDF. print_answer_sheets checks the request, opens a QSaveFile
 * and draws copy after copy, each subject page on its own PDF page, through draw_sheet. draw_sheet
 * lays out the page with sheet_layout, draws the fitted subject, fills each corner's code as one
 * path built from code_modules and code_path, then writes the footer and, on page 1, the name box.
 */
#include "scan/sheet_printer.h"

#include "scan/scan_errors.h"
#include "scan/sheet_layout.h"

#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QSaveFile>
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

namespace scan {

namespace {

// ZXing's level 6 is QR's level Q: the 41 digits fit version 2 (25 modules).
constexpr int kEccLevel = 6;
// The PDF's dots per inch; the painter is scaled by 1200 / 72 so that layouts given in points land
// on it.
constexpr int kResolution = 1200;

Status request_error(const QString& text)
{
    return Status::failure(scan_error::kTypeMismatch, text);
}

// Every sheet code is built from these fields, so these checks keep each SheetCode that draw_sheet
// builds valid and code_modules never empty.
Status check_request(const PrintRequest& request)
{
    if (request.exam_id == 0)
        return request_error(QStringLiteral("L'examen n'a pas d'identifiant de copies."));
    if (request.subject_pages.isEmpty())
        return request_error(QStringLiteral("Le sujet n'a aucune page à imprimer."));
    if (request.subject_pages.size() > kMaxPages)
        return request_error(QStringLiteral("Le sujet a %1 pages : une copie en a au plus %2.")
                                 .arg(request.subject_pages.size()).arg(kMaxPages));
    for (qsizetype i = 0; i < request.subject_pages.size(); ++i)
        if (request.subject_pages[i].isNull())
            return Status::failure(scan_error::kInvalidPicture,
                                   QStringLiteral("La page %1 du sujet est vide ou illisible.").arg(i + 1));
    if (request.copies.isEmpty())
        return request_error(QStringLiteral("Aucune copie à imprimer."));
    for (const SheetCopy& copy : request.copies)
        if (copy.copy < 1 || copy.copy > kMaxCopy)
            return request_error(QStringLiteral("Le numéro de copie %1 n'est pas entre 1 et %2.").arg(copy.copy).arg(kMaxCopy));
    return {};
}

// The dark modules as one outline, so that no seam shows between neighbours at any resolution.
QPainterPath code_path(const QImage& modules, const QRectF& square)
{
    // A 50 pt square over 25 modules gives 2 pt per module.
    const double module = square.width() / modules.width();
    QPainterPath path;
    for (int y = 0; y < modules.height(); ++y) {
        const uchar* row = modules.constScanLine(y);
        for (int x = 0; x < modules.width();) {
            // Light modules are non-zero and skipped; each run of dark (0) bytes in a row becomes
            // one rectangle.
            if (row[x] != 0) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < modules.width() && row[x] == 0)
                ++x;
            path.addRect(square.left() + start * module, square.top() + y * module, (x - start) * module, module);
        }
    }
    // simplified() merges the touching rectangles into a single outline, so no edge is drawn
    // between neighbouring modules.
    return path.simplified();
}

void draw_sheet(QPainter& painter, const PrintRequest& request, const SheetCopy& copy, int page)
{
    const QImage& subject = request.subject_pages[page - 1];
    const int page_count = int(request.subject_pages.size());
    const SheetLayout layout = sheet_layout(request.paper.sizePoints(), subject.size(), page);
    painter.drawImage(layout.subject, subject);

    // No pen: the modules are only filled, so no stroke widens them past their squares.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (int corner = 0; corner < kCornerCount; ++corner) {
        const SheetCode code{request.exam_id, copy.copy, page, page_count, Corner(corner)};
        painter.drawPath(code_path(code_modules(code), layout.codes[size_t(corner)]));
    }

    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(9); // points: the painter draws in points
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    painter.drawText(layout.footer, Qt::AlignCenter, footer_text(request.exam_name, copy.copy, page, page_count));
    if (layout.name_box.isEmpty())
        return;
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(layout.name_box);
    // The caption sits at the inner top-left and the reference at the inner bottom-left, 6 pt in
    // from the sides and 4 pt from top and bottom.
    const QRectF inside = layout.name_box.adjusted(6, 4, -6, -4);
    font.setPixelSize(10);
    painter.setFont(font);
    painter.drawText(inside, Qt::AlignLeft | Qt::AlignTop, name_box_caption());
    if (!copy.reference.isEmpty()) {
        font.setPixelSize(14);
        painter.setFont(font);
        painter.drawText(inside, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, copy.reference);
    }
}

} // namespace

QImage code_modules(const SheetCode& code)
{
    // Invalid codes give empty text, which returns a null image instead of encoding nothing.
    const QByteArray text = sheet_code_text(code);
    if (text.isEmpty())
        return {};
    // A zero margin keeps the quiet zone out of the matrix; kMargin and kGap around each square
    // leave that space on paper.
    const ZXing::BitMatrix matrix = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
                                        .setMargin(0)
                                        .setEccLevel(kEccLevel)
                                        .encode(text.toStdString(), 0, 0);
    QImage image(matrix.width(), matrix.height(), QImage::Format_Grayscale8);
    for (int y = 0; y < matrix.height(); ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < matrix.width(); ++x)
            row[x] = matrix.get(x, y) ? 0 : 255;
    }
    return image;
}

Status print_answer_sheets(const QString& file_name, const PrintRequest& request, const PrintProgress& progress)
{
    // The request is checked before the file is opened, so a refused request never touches the
    // file.
    if (Status checked = check_request(request); !checked)
        return checked;
    QSaveFile file(file_name);
    if (!file.open(QIODevice::WriteOnly))
        return Status::failure(scan_error::kPathAccess,
                               QStringLiteral("Le fichier « %1 » ne peut pas être écrit : %2")
                                   .arg(QFileInfo(file_name).fileName(), file.errorString()),
                               file_name);
    QPdfWriter writer(&file);
    writer.setResolution(kResolution);
    writer.setPageSize(request.paper);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setTitle(request.exam_name);
    writer.setCreator(QStringLiteral("VOXA"));

    QPainter painter(&writer);
    // From here on all drawing is in points: 1 pt is 1200 / 72, about 16.7 device dots.
    painter.scale(kResolution / 72.0, kResolution / 72.0);
    const int page_count = int(request.subject_pages.size());
    // Copies times pages: 30 copies of a 4-page subject give 120, and progress sees done run from
    // 1 to 120, copy by copy.
    const int total = int(request.copies.size()) * page_count;
    int done = 0;
    for (const SheetCopy& copy : request.copies)
        for (int page = 1; page <= page_count; ++page) {
            // The writer starts on a page already, so a new one is opened only before the second
            // and later sheets.
            if (done > 0)
                writer.newPage();
            draw_sheet(painter, request, copy, page);
            ++done;
            if (progress && !progress(done, total)) {
                painter.end();
                file.cancelWriting();
                return {};
            }
        }
    // The painter is ended so the PDF is complete in the file before commit puts it in place.
    painter.end();
    if (!file.commit())
        return Status::failure(scan_error::kPathAccess,
                               QStringLiteral("Le fichier « %1 » ne peut pas être écrit : %2")
                                   .arg(QFileInfo(file_name).fileName(), file.errorString()),
                               file_name);
    return {};
}

} // namespace scan
