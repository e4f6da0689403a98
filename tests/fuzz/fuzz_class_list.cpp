// The class-list reader on any bytes: a file the program loads as its list of candidates.
#include "fuzz_support.h"

#include "marking/candidate_list.h"
#include "util/text_lines.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzz_file(QStringLiteral("liste.txt"), data, size);
    CandidateList list;
    const std::optional<Notice> refused = list.set_file(path);
    FUZZ_CHECK(!refused || list.references().isEmpty());
    for (const QString& reference : list.references()) {
        FUZZ_CHECK(!reference.isEmpty() && reference.size() <= CandidateList::kMaxLineLength);
        FUZZ_CHECK(!reference.contains(u'\r') && !reference.contains(u'\n'));
    }
    // UTF-8 or Windows-1252: never more characters than bytes.
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    FUZZ_CHECK(decode_text_file(bytes).size() <= bytes.size());
    return 0;
}
