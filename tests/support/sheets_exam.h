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

} // namespace sheets_test
