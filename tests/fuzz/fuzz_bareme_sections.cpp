// The .brm sections on any bytes after a barême's last question: what the reader accepts leaves the
// questions as they were, gives marks within each rule's floor, is written and read back unchanged,
// and written again to the same bytes.
#include "fuzz_support.h"

#include "bareme/bareme_file.h"
#include "bareme/qcm_scoring.h"
#include "bareme/read_bareme.h"

#include <QBuffer>
#include <QFile>
#include <cmath>

namespace {

// Questions 1a, 2 and 3 of a barême without sections, as a file begins.
const QByteArray& questions_part()
{
    // Built once per process, by the real writer, so the prefix is exactly what the writer
    // produces for three questions valued "1;2".
    static const QByteArray bytes = [] {
        Bareme bareme;
        for (const char* name : {"1a", "2", "3"}) {
            BaremeQuestion question;
            question.Etiquette = QString::fromLatin1(name);
            question.Valeur = QStringLiteral("1;2");
            (void)bareme.insert(question);
        }
        // Written into memory, and the path is passed to the writer all the same.
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        FUZZ_CHECK(write_bareme(bareme, fuzz_path(QStringLiteral("a.brm")), buffer).ok());
        return buffer.data();
    }();
    return bytes;
}

// Collected in index order, so two barêmes compare question by question.
QVector<BaremeQuestion> questions_of(const Bareme& bareme)
{
    QVector<BaremeQuestion> list;
    for (int32_t i = 0; i < bareme.count(); ++i)
        list << bareme.get(i);
    return list;
}

// Writes the barême to a scratch file and reads the bytes back, so two writes can be compared byte
// for byte.
QByteArray written(const Bareme& bareme, const QString& name)
{
    const QString path = fuzz_path(name);
    QFile out(path);
    FUZZ_CHECK(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(write_bareme(bareme, path, out).ok());
    out.close();
    FUZZ_CHECK(out.open(QIODevice::ReadOnly));
    return out.readAll();
}

void check_marks(const QcmQuestion& question)
{
    // Each call gives every box the same state, and the mark must exist, be finite and stay at or
    // above the rule's floor.
    for (BoxState state : {BoxState::Vide, BoxState::Cochee, BoxState::Noircie}) {
        const auto mark = qcm_mark(question, QVector<BoxState>(question.choices, state));
        FUZZ_CHECK(mark.has_value() && std::isfinite(*mark) && *mark >= question.rule.plancher);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The fuzz bytes come after the fixed questions, so only the sections vary.
    const QByteArray bytes = questions_part() + QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString path = fuzz_file(QStringLiteral("a.brm"), reinterpret_cast<const uint8_t*>(bytes.constData()),
                                   size_t(bytes.size()));
    Bareme first;
    if (!read_bareme(first, path))
        return 0;
    // The prefix read alone is the reference: no section may change a question.
    Bareme plain;
    const QByteArray& questions = questions_part();
    FUZZ_CHECK(read_bareme(plain, fuzz_file(QStringLiteral("plain.brm"), reinterpret_cast<const uint8_t*>(questions.constData()),
                                             size_t(questions.size())))
                   .ok());
    FUZZ_CHECK(questions_of(first) == questions_of(plain));
    for (const QcmQuestion& question : first.qcm_questions())
        check_marks(question);

    // The first write is the reference for the write after a round trip.
    const QByteArray once = written(first, QStringLiteral("b.brm"));
    Bareme second;
    FUZZ_CHECK(read_bareme(second, fuzz_path(QStringLiteral("b.brm"))).ok());
    FUZZ_CHECK(second.qcm_questions() == first.qcm_questions());
    FUZZ_CHECK(second.comment_banks() == first.comment_banks());
    // A second write from the reread barême must give the same bytes.
    FUZZ_CHECK(written(second, QStringLiteral("c.brm")) == once);
    return 0;
}
