// A rectangle of a grey JPEG decoded alone, on any bytes and any rectangle: a part or nothing,
// never a crash, a write outside the part, or a part larger than a page.
#include "fuzz_support.h"

#include "scan/jpeg_part.h"
#include "scan/scan_source.h"

#include <algorithm>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_init();
    return 0;
}

// The first eight bytes give the rectangle (x, y, width, height, each a signed 16-bit number,
// scaled up so a part may reach past any page); the rest is the picture.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 8)
        return 0;
    int16_t at[4];
    std::memcpy(at, data, sizeof at);
    const QRect wanted(at[0] * 4, at[1] * 4, at[2] * 4, at[3] * 4);
    const QByteArray bytes(reinterpret_cast<const char*>(data + 8), qsizetype(size - 8));
    QRect got;
    bool damaged = false;
    const QImage part = scan::decode_grey_jpeg_part(bytes, wanted, &got, &damaged);
    if (part.isNull())
        return 0;
    FUZZ_CHECK(!damaged);
    FUZZ_CHECK(part.format() == QImage::Format_Grayscale8);
    FUZZ_CHECK(part.size() == got.size());
    // The rows asked for, the columns widened to whole blocks at most (a rectangle of negative
    // size stands for its normalised one, as QRect's intersection takes it).
    const QRect asked = wanted.normalized();
    FUZZ_CHECK(got.top() == std::max(asked.top(), 0) && got.bottom() <= asked.bottom());
    FUZZ_CHECK(got.left() <= std::max(asked.left(), 0) && got.left() >= 0);
    FUZZ_CHECK(qint64(part.width()) * part.height() <= scan::kMaxPagePixels + 32LL * part.height());
    return 0;
}
