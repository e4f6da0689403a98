// The answer-sheet code reader on any bytes: a code is accepted only when it is the one text its
// fields write, so a damaged text can never stand for another copy.
#include "fuzz_support.h"

#include "scan/sheet_code.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto code = scan::read_sheet_code(text);
    if (!code)
        return 0;
    FUZZ_CHECK(scan::is_valid(*code));
    FUZZ_CHECK(scan::sheet_code_text(*code) == text);
    return 0;
}
