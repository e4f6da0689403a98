// The scanned-file reader on any bytes: a source or a refusal, and each page a grey picture
// within the pixel limit or a refusal of that page, never a crash.
#include "fuzz_support.h"

#include "scan/scan_source.h"

#include <algorithm>

namespace {
// Low enough that a page renders quickly; a page box large enough to pass the limit still can.
constexpr int kDpi = 36;
constexpr int kPagesRead = 3;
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
    for (int i = 0; i < std::min((*source)->page_count(), kPagesRead); ++i) {
        const auto page = (*source)->read_page(i);
        if (!page)
            continue;
        FUZZ_CHECK(page->format() == QImage::Format_Grayscale8);
        FUZZ_CHECK(qint64(page->width()) * page->height() <= scan::kMaxPagePixels);
    }
    return 0;
}
