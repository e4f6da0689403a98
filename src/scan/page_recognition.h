#pragma once
// One scanned page recognised: which copy and page of which exam it is, and where the printed
// sheet lies on it.
//
// The page's QR codes are read (ZXing-cpp, QR only) and their payloads checked (sheet_code.h).
// Codes of this exam that agree on (copy, page) file the page; a transform from scan pixels to
// the sheet's points (sheet_layout.h) is fitted from their centres: three codes give an affine
// transform, two a similarity (rotation, uniform scale, shift), one a similarity from its own
// corners, flagged: it has no second point to check it against.
//
// To cut a subject-page rectangle out of a scan:
//   subject pixels → sheet points: SheetLayout::subject_to_sheet
//   sheet points → scan pixels:    Filed::scan_to_sheet.inverted()
#include "scan/sheet_code.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QTransform>
#include <array>
#include <variant>

namespace scan {

struct Filed {
    int copy = 0;
    int page = 0;
    int page_count = 0;
    QTransform scan_to_sheet; // scan pixels → sheet points
    int codes = 0;            // codes of this page that were read: 1..3
    bool flagged = false;     // one code only: position and rotation from its own corners
};
// Nearly all white and no code: the back of a sheet scanned double-sided.
struct Blank {};
// Codes of another exam only; its id names it in the message.
struct OtherExam {
    uint64_t exam_id = 0;
};
// No readable code of this exam, or codes that contradict one another: never filed.
struct Unrecognised {
    QString reason; // French, for the list of pages not recognised
};
using Recognition = std::variant<Filed, Blank, OtherExam, Unrecognised>;

// A QR code read on a scan: its text and its corners in scan pixels, in the symbol's own order
// (top-left, top-right, bottom-right, bottom-left as printed).
struct FoundCode {
    QByteArray text;
    std::array<QPointF, 4> corners;
    QPointF centre() const { return (corners[0] + corners[1] + corners[2] + corners[3]) / 4; }
};

// Every QR code ZXing-cpp reads on the page (any image format; greys are read without a copy).
QList<FoundCode> find_codes(const QImage& page);
// The page recognised for the exam `exam_id`, whose sheets were printed on paper of `paper`
// points (PrintRequest::paper.sizePoints(): keep it with the exam). Safe on several threads.
Recognition recognise_page(const QImage& page, uint64_t exam_id, QSizeF paper);
// The same from codes already found (`page` only serves the blank test).
Recognition recognise_codes(const QList<FoundCode>& codes, const QImage& page, uint64_t exam_id, QSizeF paper);

// Blank: in cells of about 1 mm (the page's width over 210), leaving out a 5 % border where the
// scanner's edges and the staple holes fall, at most kBlankInkShare of the cells are darker than
// kInkLevel. A written word is above it; a copier's speckle (isolated pixels) is not.
constexpr double kBlankBorder = 0.05;
constexpr int kInkLevel = 128;
constexpr double kBlankInkShare = 0.0005; // about 30 mm² of an A4 page
bool is_blank(const QImage& page);

// A page as stored: JPEG for greys (the best quality of kJpegQualities that keeps it within
// kMaxStoredBytes, else the last), PNG for a page of pure black and white. Empty bytes when the
// page cannot be written (a JPEG side holds at most 65 535 pixels).
struct CompressedPage {
    QByteArray bytes;
    QByteArray format; // "JPEG" or "PNG"
    int quality = -1;  // the JPEG quality used
};
constexpr qsizetype kMaxStoredBytes = 400 * 1024;
constexpr std::array<int, 4> kJpegQualities{75, 60, 45, 30};
CompressedPage compress_page(const QImage& page);
// True when every pixel is black or white.
bool is_bilevel(const QImage& page);

// SHA-256 of a page's pixels (size, format and rows, without the rows' padding), or of bytes:
// what tells a page already imported. An import hashes the page as it was read, so another
// version of the JPEG library, which compresses it to other bytes, still knows it; pages
// imported by earlier versions hold the hash of their stored bytes.
QByteArray page_hash(const QImage& page);
QByteArray page_hash(const QByteArray& bytes);

} // namespace scan
