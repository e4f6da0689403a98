#pragma once
// Barêmes and corrections for tests, in a temporary folder.
#include "bareme/bareme.h"

#include <QTemporaryDir>

struct Rect {
    int32_t left, top, right, bottom;
};

BaremeQuestion make_question(const QString& name, const QString& marks, bool subtotal_end = false,
                             const QString& image = {}, Rect area = {-1, 0, 0, 0}, Rect sub = {-1, 0, 0, 0},
                             const QString& comment = {});

// The two questions 1a and 2 of the sample barême file tests/data/maths.brm, with their pages in
// `dir` and `dir`/scans.
Bareme example_bareme(const QString& dir);

// Questions Q01 … Qn with the mark list "1;2", on one page in `dir`.
Bareme numbered_bareme(int count, const QString& dir);

QByteArray file_bytes(const QString& path);
void write_bytes(const QString& path, const QByteArray& bytes);
