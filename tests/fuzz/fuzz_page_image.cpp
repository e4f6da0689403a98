// The page image loader on any bytes: a picture or a refusal, never a crash or an image
// larger than the allocation limit.
#include "fuzz_support.h"

#include "windows/page/page_image.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto image = load_page_image(fuzz_file(QStringLiteral("page"), data, size));
    if (!image)
        return 0;
    FUZZ_CHECK(!image->isNull());
    FUZZ_CHECK(qint64(image->sizeInBytes()) <= qint64(kPageAllocationLimitMb) * 1024 * 1024);
    return 0;
}
