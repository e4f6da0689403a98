// The .brm reader on any bytes; a barême it accepts is written and read back unchanged.
#include "fuzz_support.h"

#include "bareme/bareme.h"
#include "bareme/bareme_file.h"
#include "correction/db/read_bareme.h"

#include <QFile>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzz_file(QStringLiteral("a.brm"), data, size);
    reset_bareme();
    if (!read_bareme(path, {}))
        return 0;
    const Bareme first = current_bareme();

    const QString copy = fuzz_path(QStringLiteral("b.brm"));
    QFile out(copy);
    FUZZ_CHECK(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(write_bareme(first, copy, out).ok());
    out.close();

    reset_bareme();
    FUZZ_CHECK(read_bareme(copy, {}).ok());
    const Bareme& second = current_bareme();
    FUZZ_CHECK(second.count() == first.count());
    for (int32_t i = 0; i < first.count(); ++i)
        FUZZ_CHECK(second.get(i) == first.get(i));
    return 0;
}
