// The writer the kill test shoots: opens a correction, then adds candidates and writes their
// marks and penalty through the correction service, and reports on the file descriptor given
// each write once it has returned (acknowledged), one line per write:
//   A <reference>          a candidate added
//   M <question> <mark>    a mark of the candidate last added
//   P <penalty>            its penalty
// Usage: voxa_kill_child <correction file or server address> <first candidate number> <report fd>
#include "correction/correction.h"
#include "store/server/server_store.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

int report_fd = -1;

// Unbuffered: a line written is in the pipe even if the process dies the next instant.
void report(const QByteArray& line)
{
    const QByteArray text = line + '\n';
    qsizetype done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(report_fd, text.constData() + done, size_t(text.size() - done));
        if (n <= 0)
            std::_Exit(3);
        done += n;
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4)
        return 2;
    report_fd = std::atoi(argv[3]);
    const QString target = QString::fromLocal8Bit(argv[1]);
    auto opened = [&]() -> Result<std::unique_ptr<Correction>> {
        if (!ServerAddress::is_url(target))
            return Correction::open(target);
        auto store = ServerStore::open(*ServerAddress::parse(target), {});
        if (!store)
            return store.status();
        return Correction::open(std::move(store).value(), QString());
    }();
    if (!opened) {
        std::fprintf(stderr, "%s\n", qPrintable(opened.message()));
        return 1;
    }
    Correction& correction = **opened;
    report("R");
    const int questions = int(correction.section_ends().size());
    for (long number = std::atol(argv[2]);; ++number) {
        const QString reference = QStringLiteral("K%1").arg(number);
        if (!correction.add_candidate(reference))
            return 1;
        report("A " + reference.toUtf8());
        for (int q = 0; q < questions; ++q) {
            const float mark = float((number + q) % 8) / 2 + 0.5f;
            if (!correction.write_mark(q, mark))
                return 1;
            report("M " + QByteArray::number(q) + ' ' + QByteArray::number(mark));
        }
        const float penalty = float(number % 4);
        if (!correction.write_penalty(penalty))
            return 1;
        report("P " + QByteArray::number(penalty));
    }
}
