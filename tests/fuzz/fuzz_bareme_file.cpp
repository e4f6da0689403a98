// The .brm reader on any bytes; a barême it accepts is written and read back unchanged.
#include "fuzz_support.h"

#include "bareme/bareme.h"
#include "bareme/bareme_file.h"
#include "bareme/read_bareme.h"

#include <QDebug>
#include <QDir>
#include <QFile>

namespace {

// A page outside the folder is written relative to it ("../../page.jpg") and read back joined
// to it without the ".." folded, and a path rooted with "\" (the root of a Windows drive) is
// written back with the platform's separator: the same page under another spelling.
BaremeQuestion cleaned(BaremeQuestion question)
{
    question.FichierGraphique = QDir::cleanPath(question.FichierGraphique.replace(u'\\', u'/'));
    return question;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzz_file(QStringLiteral("a.brm"), data, size);
    Bareme first;
    if (!read_bareme(first, path))
        return 0;

    const QString copy = fuzz_path(QStringLiteral("b.brm"));
    QFile out(copy);
    FUZZ_CHECK(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(write_bareme(first, copy, out).ok());
    out.close();

    Bareme second;
    FUZZ_CHECK(read_bareme(second, copy).ok());
    FUZZ_CHECK(second.count() == first.count());
    for (int32_t i = 0; i < first.count(); ++i) {
        const BaremeQuestion a = cleaned(first.get(i)), b = cleaned(second.get(i));
        if (!(a == b))
            qWarning() << "read:" << a.Etiquette << a.Valeur << a.Commentaire << a.FichierGraphique
                       << "\nback:" << b.Etiquette << b.Valeur << b.Commentaire << b.FichierGraphique;
        FUZZ_CHECK(a == b);
    }
    return 0;
}
