// The mark-list parser on any text, under bounds a teacher can set: an accepted list holds
// positive marks up to the largest bound, its first one (the one typed before a split) within
// both bounds, and checking alone answers as checking with the places.
#include "fuzz_support.h"

#include "bareme/mark_list.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    // Bounds in half units from -10 to 10, then a span up to 40.
    const float min = float(data[0] % 41) / 2 - 10;
    const float max = min + float(data[1] % 81) / 2;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));

    MarkList marks = empty_mark_list(-1);
    const bool accepted = parse_mark_list(text, min, max, &marks);
    FUZZ_CHECK(accepted == parse_mark_list(text, min, max));
    if (!accepted)
        return 0;
    FUZZ_CHECK(marks[0] >= min && marks[0] <= max);
    for (float mark : marks) {
        if (mark == -1)
            break;
        FUZZ_CHECK(mark > 0 && mark <= max);
    }
    FUZZ_CHECK(marks[kMaxMarks] == -1);
    return 0;
}
