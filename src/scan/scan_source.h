#pragma once
// A scanned file read page by page: a PDF (rendered with poppler-qt6), a multi-page TIFF, a single
// JPEG or PNG, or a folder of JPEG/PNG files taken in name order (page2 before page10). The kind
// is chosen from the file's first bytes, never from its name.
//
// Every page comes back as a greyscale image (QImage::Format_Grayscale8). A page that cannot be
// read (damaged, cut short, larger than kMaxPagePixels, a PDF page that renders for too long) is
// an error of that page alone: the caller lists it as unreadable and goes on with the next one.
// The renderer's own messages are never printed: a page that makes it complain is unreadable.
#include "util/result.h"

#include <QImage>
#include <QString>
#include <atomic>
#include <chrono>
#include <memory>

namespace scan {

// A page larger than this is refused before it is decoded (A4 at 600 dpi is 35 million pixels).
constexpr qint64 kMaxPagePixels = 40'000'000;
// PDF pages are rendered at this resolution unless the caller asks for another.
constexpr int kDefaultScanDpi = 200;
// A scanned PDF page renders in well under a second; a page still rendering after this is a
// hostile or broken file (forms drawn inside forms, an endless content stream).
constexpr std::chrono::milliseconds kPageRenderTime{20'000};

// What bounds the reading of one page: its time, and a flag that gives it up at once (the
// teacher's stop). A render past its bound is left to end on its own thread.
struct ReadLimits {
    std::chrono::milliseconds page_time = kPageRenderTime;
    std::shared_ptr<const std::atomic<bool>> stop;
};

class ScanSource {
public:
    virtual ~ScanSource() = default;
    virtual int page_count() const = 0;
    // Page `index`, counted from 0. Not safe to call from two threads at once; two sources
    // opened on one file are independent (one per thread renders in parallel).
    virtual Result<QImage> read_page(int index) = 0;
    void limit(ReadLimits limits) { limits_ = std::move(limits); }

protected:
    ReadLimits limits_;
};

// Opens a scanned file or folder. Errors (French): missing, not a regular file (a pipe would never
// end), not a PDF/TIFF/picture, a PDF that is damaged, protected by a password or without pages,
// a folder without pictures.
Result<std::unique_ptr<ScanSource>> open_scan_source(const QString& path, int pdf_dpi = kDefaultScanDpi);

// A page as the exam keeps it (ScannedPage::bytes, JPEG or PNG), decoded as an import reads one;
// `page` names it in the error.
Result<QImage> decode_kept_page(const QByteArray& bytes, int page);
// Any picture as greys, transparency over white.
QImage to_grey(const QImage& image);
// Name order with numbers compared as numbers, case ignored: "scan2" < "Scan10".
bool natural_less(const QString& a, const QString& b);

} // namespace scan
