// The scanned-file reader on any bytes, and each page it reads through what an import does with
// it: a source or a refusal; each page a grey picture within the pixel limit or a refusal of that
// page; its recognition sound, its stored bytes read back to the same size; never a crash.
#include "fuzz_support.h"

#include "scan/page_recognition.h"
#include "scan/scan_source.h"

#include <algorithm>
#include <cmath>

namespace {
// Low enough that a page renders quickly; a page box large enough to pass the limit still can.
constexpr int kDpi = 36;
constexpr int kPagesRead = 3;
// A page still rendering after this is given up, as an import does after its longer time.
constexpr std::chrono::milliseconds kPageTime{2000};
constexpr uint64_t kExamId = 1;
const QSizeF kA4{595, 842};

bool finite(const QTransform& t)
{
    for (const double value : {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()})
        if (!std::isfinite(value))
            return false;
    return true;
}

void check_recognition(const scan::Recognition& recognition)
{
    if (const auto* filed = std::get_if<scan::Filed>(&recognition)) {
        FUZZ_CHECK(filed->copy >= 1 && filed->page >= 1 && filed->page <= filed->page_count);
        FUZZ_CHECK(filed->codes >= 1 && filed->codes <= 3);
        FUZZ_CHECK(filed->flagged == (filed->codes == 1));
        FUZZ_CHECK(finite(filed->scan_to_sheet));
    } else if (const auto* other = std::get_if<scan::OtherExam>(&recognition)) {
        FUZZ_CHECK(other->exam_id != kExamId);
    } else if (const auto* unrecognised = std::get_if<scan::Unrecognised>(&recognition)) {
        FUZZ_CHECK(!unrecognised->reason.isEmpty());
    }
}

// Kept as an import keeps it: empty bytes only for a page no format can hold, else a picture of
// the page's size.
void check_compression(const QImage& page)
{
    const scan::CompressedPage compressed = scan::compress_page(page);
    FUZZ_CHECK(compressed.format == "JPEG" || compressed.format == "PNG");
    if (compressed.bytes.isEmpty()) {
        FUZZ_CHECK(std::max(page.width(), page.height()) > 65535);
        return;
    }
    const auto kept = scan::decode_kept_page(compressed.bytes, 1);
    FUZZ_CHECK(kept.ok());
    FUZZ_CHECK(kept->size() == page.size());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto source = scan::open_scan_source(fuzz_file(QStringLiteral("scan"), data, size), kDpi);
    if (!source)
        return 0;
    FUZZ_CHECK((*source)->page_count() > 0);
    (*source)->limit({kPageTime, {}});
    for (int i = 0; i < std::min((*source)->page_count(), kPagesRead); ++i) {
        const auto page = (*source)->read_page(i);
        if (!page)
            continue;
        FUZZ_CHECK(page->format() == QImage::Format_Grayscale8);
        FUZZ_CHECK(qint64(page->width()) * page->height() <= scan::kMaxPagePixels);
        check_recognition(scan::recognise_page(*page, kExamId, kA4));
        check_compression(*page);
        FUZZ_CHECK(scan::page_hash(*page).size() == 32);
    }
    return 0;
}
