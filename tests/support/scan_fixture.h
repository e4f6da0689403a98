#pragma once
// A small exam printed with the program's own printer, and its pages rasterised as a scanner
// would see them.
#include "scan/sheet_printer.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>

namespace scan_test {

constexpr QSize kSubjectSize{1240, 1754}; // an A4 subject page at 150 dpi
constexpr QSizeF kA4{595, 842};           // the paper, in points (QPageSize rounds A4 to these)
// Black discs drawn on every subject page, to find again on the scans (subject pixels).
const QList<QPointF>& subject_marks();
constexpr double kMarkRadius = 10;

// Subject page `page`: a title, question frames, some text, and the marks.
QImage subject_page(int page);
// Copies numbered from `first_copy`, the first one with a reference.
scan::PrintRequest exam_request(uint64_t exam_id, int copies, int pages, int first_copy = 1);
// Prints the request to `path`; fails the test on an error.
void print_exam(const QString& path, const scan::PrintRequest& request);
// Every page of a PDF rendered in greys at `dpi`.
QList<QImage> rasterise(const QString& pdf, int dpi);
// A copier's PDF: one page image per A4 page, drawn at `dpi`.
void write_scan_pdf(const QString& path, const QList<QImage>& pages, int dpi);
// The first `pages` pages of a printed PDF as a copier scans them at `dpi` (copier_faults, drawn
// from `seed`), rendered and written one at a time: a long pile never sits in memory whole.
void write_copier_pdf(const QString& printed, const QString& path, int dpi, int pages, unsigned seed);

// Hand-written PDFs of one A4 page that a renderer finds hostile. Forms `depth` deep, each drawing
// the one below four times: 4^depth drawings, endless unless the render is stopped.
QByteArray nested_forms_pdf(int depth = 30);
// A content stream of `squares` filled squares, compressed: a few dozen KB per million.
QByteArray long_stream_pdf(int squares);
// A content stream of `unknown` unknown operators, and a cross-reference that points nowhere.
QByteArray broken_pdf(int unknown);

} // namespace scan_test
