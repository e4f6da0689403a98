// Number texts on any input: the lenient reader on any text, the two writers on any value.
#include "fuzz_support.h"

#include "util/numbers.h"

#include <cmath>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Invalid UTF-8 becomes replacement characters, so any bytes give some text.
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    // The result may be NaN or infinite, and it still goes through round_half_even.
    const double read = lenient_number(text);
    (void)round_half_even(read);

    // The first eight bytes are taken as a double, so NaNs, infinities and subnormals all occur.
    if (size >= sizeof(double)) {
        double value = 0;
        std::memcpy(&value, data, sizeof value);
        const QString written = general_text(value);
        FUZZ_CHECK(!written.isEmpty());
        if (std::isfinite(value)) {
            (void)signed_text(value);
            const double rounded = round_half_even(value);
            // Rounding a finite value may move it by half a unit at most.
            FUZZ_CHECK(std::fabs(rounded - value) <= 0.5);
        }
    }
    if (size >= sizeof(float)) {
        // The first four bytes are taken as a float.
        float value = 0;
        std::memcpy(&value, data, sizeof value);
        FUZZ_CHECK(!general_text(value).isEmpty());
        if (std::isfinite(value))
            (void)signed_text(value);
    }
    return 0;
}
