// The importer the kill test shoots: opens a correction, imports a scanned file into it, and
// reports on the file descriptor given each page once it is stored (acknowledged):
//   R          the correction is open
//   S <done>   pages of the file done, the last one stored
// Usage: voxa_kill_import_child <correction file> <scanned file> <report fd>
#include "correction/correction.h"
#include "sheets/answer_sheets.h"

#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

// Unbuffered: a line written is in the pipe even if the process dies the next instant.
bool report(int fd, const QByteArray& line)
{
    const QByteArray text = line + '\n';
    qsizetype done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.constData() + done, size_t(text.size() - done));
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 4)
        return 2;
    const int fd = std::atoi(argv[3]);
    auto opened = Correction::open(QString::fromLocal8Bit(argv[1]));
    if (!opened) {
        std::fprintf(stderr, "%s\n", qPrintable(opened.message()));
        return 1;
    }
    if (!report(fd, "R"))
        return 3;
    const auto imported = sheets::import_scans(**opened, QString::fromLocal8Bit(argv[2]), [fd](int done, int) {
        return done == 0 || report(fd, "S " + QByteArray::number(done));
    });
    if (!imported) {
        std::fprintf(stderr, "%s\n", qPrintable(imported.message()));
        return 1;
    }
    // Done before the kill: waits for it, as the marks' writer never ends by itself.
    for (;;)
        ::pause();
}
