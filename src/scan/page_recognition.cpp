/*
 * Recognises a scanned page from its QR codes, and gives an import the checks and encodings it
 * applies to a page. Codes are read on a grey copy of the page; on small scans a second, enlarged
 * pass looks at the corners. Their texts are decoded, and those of this exam must agree on copy
 * and page. They are then reduced to one per corner, fitted into a scan-to-sheet transform and
 * checked corner by corner against the printed layout. Separate functions test whether a page is
 * blank or pure black and white, compress it for storage and hash it.
 */
#include "scan/page_recognition.h"

#include "scan/page_transform.h"
#include "scan/scan_source.h"
#include "scan/sheet_layout.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImageWriter>
#include <QtEndian>
#include <ZXing/ReadBarcode.h>
#include <algorithm>
#include <cmath>

namespace scan {

namespace {

// A code's corners may land this far (in points, 4 modules) from their printed place once the
// fitted transform is applied; beyond, the codes are not where the sheet puts them.
constexpr double kCornerTolerance = 8;

// A decoded payload kept together with the place where it was found on the scan.
struct ReadCode {
    SheetCode code;
    FoundCode found;
};

std::array<QPointF, 4> printed_corners(const QRectF& square)
{
    return {square.topLeft(), square.topRight(), square.bottomRight(), square.bottomLeft()};
}

double distance(QPointF a, QPointF b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

// One code per corner: a corner read twice at the same place counts once; at two places the page
// is not one sheet.
std::optional<QList<ReadCode>> one_per_corner(const QList<ReadCode>& codes)
{
    QList<ReadCode> kept;
    for (const ReadCode& read : codes) {
        const auto same = std::find_if(kept.begin(), kept.end(),
                                       [&](const ReadCode& k) { return k.code.corner == read.code.corner; });
        if (same == kept.end()) {
            kept << read;
            continue;
        }
        // One edge of the symbol sets the scale: two reads of the same corner whose centres lie
        // farther apart than a side are two different codes.
        const double side = distance(read.found.corners[0], read.found.corners[1]);
        if (distance(same->found.centre(), read.found.centre()) > side)
            return std::nullopt;
    }
    return kept;
}

// Scan pixels to sheet points. Three codes give an exact affine fit through their centres, two
// give a similarity through their centres, and one gives a similarity through its own four
// corners. Empty only when the points are degenerate (collinear or coincident).
std::optional<QTransform> fit(const QList<ReadCode>& codes, const SheetLayout& layout)
{
    if (codes.size() == 1) {
        const auto printed = printed_corners(layout.codes[size_t(codes[0].code.corner)]);
        // A lone centre could not fix rotation or scale, so the four printed corners of that
        // square serve as the pairs.
        return similarity_fit(codes[0].found.corners, printed);
    }
    QList<QPointF> from, to;
    for (const ReadCode& read : codes) {
        from << read.found.centre();
        to << layout.codes[size_t(read.code.corner)].center();
    }
    // Exact on the centres, so only the check of the corners in codes_in_place can show that the
    // codes disagree with the sheet.
    if (codes.size() == 3)
        return affine_from_three(std::span<const QPointF, 3>(from.constData(), 3), std::span<const QPointF, 3>(to.constData(), 3));
    return similarity_fit(from, to);
}

// Every corner of every kept code, once mapped, must lie within kCornerTolerance points of its
// printed place; a single corner further away rejects the fit.
bool codes_in_place(const QList<ReadCode>& codes, const SheetLayout& layout, const QTransform& scan_to_sheet)
{
    for (const ReadCode& read : codes) {
        const auto printed = printed_corners(layout.codes[size_t(read.code.corner)]);
        for (size_t i = 0; i < 4; ++i)
            if (distance(scan_to_sheet.map(read.found.corners[i]), printed[i]) > kCornerTolerance)
                return false;
    }
    return true;
}

// Scans narrower than this (about 190 dpi for A4) get a second look at their corners, enlarged
// by kEnlargement: at 100 dpi a module is under 3 pixels, and ZXing reads more codes enlarged.
constexpr int kSmallScan = 1600;
constexpr double kEnlargement = 1.5;
// Each corner area covers 40 % of the width and 30 % of the height.
constexpr QSizeF kCornerShare{0.4, 0.3};

// The codes ZXing reads on a grey image that is part of the page, at `origin` and enlarged by
// `scale`; corners in page pixels.
QList<FoundCode> read_codes(const QImage& grey, QPoint origin, double scale)
{
    // Wraps the grey rows in place, passing bytesPerLine so that padded rows are read correctly.
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                int(grey.bytesPerLine()));
    const auto hints = ZXing::DecodeHints()
                           .setFormats(ZXing::BarcodeFormat::QRCode)
                           .setTryHarder(true)
                           .setTryRotate(false)
                           .setTryDownscale(true);
    QList<FoundCode> found;
    for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints)) {
        if (!result.isValid())
            continue;
        FoundCode code;
        const auto& bytes = result.bytes();
        code.text = QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
        const auto& position = result.position();
        for (size_t i = 0; i < 4; ++i)
            code.corners[i] = QPointF(origin) + QPointF(position[i].x, position[i].y) / scale;
        found << code;
    }
    return found;
}

Recognition unrecognised(const QString& reason)
{
    return Unrecognised{reason};
}

} // namespace

QList<FoundCode> find_codes(const QImage& page)
{
    const QImage grey = to_grey(page);
    if (grey.isNull())
        return {};
    QList<FoundCode> found = read_codes(grey, {0, 0}, 1);
    // The second pass is skipped when every corner's code was already read, or when even the
    // shorter side reaches kSmallScan pixels.
    if (found.size() >= kCornerCount || std::min(grey.width(), grey.height()) >= kSmallScan)
        return found;
    // A low-resolution scan: look again in the four corners, enlarged, for the codes missed.
    const QSize corner(int(grey.width() * kCornerShare.width()), int(grey.height() * kCornerShare.height()));
    for (const QPoint origin : {QPoint(0, 0), QPoint(grey.width() - corner.width(), 0),
                                QPoint(0, grey.height() - corner.height()),
                                QPoint(grey.width() - corner.width(), grey.height() - corner.height())}) {
        const QImage part = grey.copy(QRect(origin, corner))
                                .scaled(corner * kEnlargement, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // Matched by text, so a code already read on the whole page keeps the corners found there.
        for (const FoundCode& code : read_codes(part, origin, kEnlargement))
            if (std::none_of(found.begin(), found.end(), [&](const FoundCode& f) { return f.text == code.text; }))
                found << code;
    }
    return found;
}

Recognition recognise_page(const QImage& page, uint64_t exam_id, QSizeF paper)
{
    return recognise_codes(find_codes(page), page, exam_id, paper);
}

Recognition recognise_codes(const QList<FoundCode>& codes, const QImage& page, uint64_t exam_id, QSizeF paper)
{
    // Texts that are not sheet codes are ignored. Only the first other exam's id is kept, to name
    // it in a message.
    QList<ReadCode> mine;
    std::optional<uint64_t> other;
    for (const FoundCode& found : codes) {
        const auto code = read_sheet_code(found.text);
        if (!code)
            continue;
        if (code->exam_id == exam_id)
            mine << ReadCode{*code, found};
        else if (!other)
            other = code->exam_id;
    }
    if (mine.isEmpty()) {
        if (other)
            return OtherExam{*other};
        // Blank only when no code text at all was read: a white page carrying some unrelated QR
        // code stays unrecognised.
        if (codes.isEmpty() && is_blank(page))
            return Blank{};
        return unrecognised(codes.isEmpty() ? QStringLiteral("Aucun code n'a pu être lu sur la page.")
                                            : QStringLiteral("Aucun code lu n'est un code de copie de cet examen."));
    }
    // Codes of this exam next to codes of another one mean the page cannot be filed.
    if (other)
        return unrecognised(QStringLiteral("La page porte des codes de deux examens."));
    const SheetCode& first = mine.first().code;
    // Copy, page and page count must match the first code; the message names the first code that
    // differs.
    for (const ReadCode& read : mine)
        if (read.code.copy != first.copy || read.code.page != first.page || read.code.page_count != first.page_count)
            return unrecognised(QStringLiteral("Les codes de la page se contredisent (copie %1, page %2 et copie %3, page %4).")
                                    .arg(first.copy)
                                    .arg(first.page)
                                    .arg(read.code.copy)
                                    .arg(read.code.page));
    const auto kept = one_per_corner(mine);
    if (!kept)
        return unrecognised(QStringLiteral("Un même code figure deux fois sur la page."));
    // The layout of the page the codes name, since the places of the codes are read from it.
    const SheetLayout layout = sheet_layout(paper, {}, first.page);
    const auto transform = fit(*kept, layout);
    if (!transform || !codes_in_place(*kept, layout, *transform))
        return unrecognised(QStringLiteral("Les codes ne sont pas à leur place sur la feuille."));
    // Flagged when one code alone placed the page.
    return Filed{first.copy, first.page, first.page_count, *transform, int(kept->size()), kept->size() == 1};
}

bool is_blank(const QImage& page)
{
    const QImage grey = to_grey(page);
    if (grey.isNull())
        return false;
    // For a 2480-pixel-wide scan (A4 at 300 dpi), cells are 11 pixels, giving 225 columns; the
    // border then skips 11 columns on each side.
    const int cell = std::max(1, grey.width() / 210);
    const int columns = grey.width() / cell, rows = grey.height() / cell;
    const int skip_x = int(columns * kBlankBorder), skip_y = int(rows * kBlankBorder);
    qint64 inked = 0, counted = 0;
    QList<quint32> sums(columns);
    for (int row = skip_y; row < rows - skip_y; ++row) {
        std::fill(sums.begin(), sums.end(), 0);
        for (int y = row * cell; y < (row + 1) * cell; ++y) {
            const uchar* line = grey.constScanLine(y);
            for (int column = skip_x; column < columns - skip_x; ++column)
                for (int x = column * cell; x < (column + 1) * cell; ++x)
                    sums[column] += line[x];
        }
        for (int column = skip_x; column < columns - skip_x; ++column) {
            ++counted;
            // The sum of a cell is compared with the level times its area, so an 11-pixel cell
            // counts as inked when its sum falls below 15 488, that is, when its mean is under
            // 128.
            if (sums[column] < quint32(kInkLevel * cell * cell))
                ++inked;
        }
    }
    // A page too small to leave any cell inside the border is never called blank.
    return counted > 0 && double(inked) <= kBlankInkShare * double(counted);
}

bool is_bilevel(const QImage& page)
{
    // One-bit formats are black and white by construction, so their pixels are not scanned.
    if (page.format() == QImage::Format_Mono || page.format() == QImage::Format_MonoLSB)
        return true;
    const QImage grey = to_grey(page);
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* line = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            if (line[x] != 0 && line[x] != 255)
                return false;
    }
    // A page that cannot be converted to grey skips the loop and is not bilevel.
    return !grey.isNull();
}

CompressedPage compress_page(const QImage& page)
{
    CompressedPage compressed;
    // Pure black and white is stored as a one-bit PNG. If saving fails, the bytes are left empty.
    if (is_bilevel(page)) {
        QBuffer buffer(&compressed.bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!page.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither).save(&buffer, "PNG"))
            compressed.bytes.clear();
        compressed.format = "PNG";
        return compressed;
    }
    const QImage grey = to_grey(page);
    compressed.format = "JPEG";
    // Qualities are tried from the highest down. The first result within kMaxStoredBytes is kept;
    // if none fits, the last one tried (quality 30) stays.
    for (const int quality : kJpegQualities) {
        compressed.bytes.clear();
        QBuffer buffer(&compressed.bytes);
        buffer.open(QIODevice::WriteOnly);
        compressed.quality = quality;
        // A JPEG side holds at most 65 535 pixels: no quality saves a wider page.
        if (!grey.save(&buffer, "JPEG", quality)) {
            compressed.bytes.clear();
            break;
        }
        if (compressed.bytes.size() <= kMaxStoredBytes)
            break;
    }
    return compressed;
}

QByteArray page_hash(const QImage& page)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Size and format are written little-endian, so that the hash does not depend on the host's
    // byte order, and two pages with the same bytes but different shapes hash differently.
    const quint32 header[] = {qToLittleEndian(quint32(page.width())), qToLittleEndian(quint32(page.height())),
                              qToLittleEndian(quint32(page.format()))};
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(header), sizeof header));
    // Only the bytes that hold pixels are hashed: a grey page 2480 wide hashes 2480 bytes per row,
    // and a one-bit page 2481 wide hashes (2481 + 7) / 8 = 311 bytes.
    const qsizetype row_bytes = (qsizetype(page.width()) * page.depth() + 7) / 8;
    for (int y = 0; y < page.height(); ++y)
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(page.constScanLine(y)), row_bytes));
    return hash.result();
}

QByteArray page_hash(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

} // namespace scan
