#pragma once
// A correction whose answer sheets the tests print and import: its subject pages are the scan
// helpers' pages (scan_fixture.h), kept as PNG files beside it.
#include "correction/correction.h"

#include <QStringList>
#include <memory>

namespace sheets_test {

// Candidates in row order.
const QStringList& candidates();

// Makes `dir`/`name`.mdb: questions Q1 and Q2 on page 1 (p1.png), Q3 on page 2 (p2.png), … one
// page per `pages` (each question commented "Question Qn"), and the first `candidates` of candidates(). Its path; fails the test on an error.
// `suffix` "jpg": pages the marking window shows (it reads BMP, GIF and JPEG), p1.jpg…
QString make_exam(const QString& dir, const QString& name, int candidates = 3, int pages = 2, const QString& suffix = QStringLiteral("png"));
// Opens a correction; fails the test and gives null on an error.
std::unique_ptr<Correction> open_exam(const QString& path);
// Runs `sql` on a correction file behind the program's back; fails the test on an error.
void run_sql(const QString& path, const char* sql);

// A disk that fills up half-way through an import: the size the correction `exam` may reach so
// that importing `scans` stores its first `pages` pages and fails on the next one, measured on a
// copy imported beside it.
qint64 size_full_after(const QString& exam, const QString& scans, int pages);
// Files this process writes may not grow past `bytes` while it lives (a write beyond fails as on
// a full disk instead of raising SIGXFSZ). `in_child` is the same for a child process being started.
class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    static void in_child(qint64 bytes);

private:
    qint64 before_ = 0;
};

} // namespace sheets_test
