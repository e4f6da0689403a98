#pragma once
// Corrections with chosen candidate rows, for the analysis tests and benchmark. No test
// framework: it returns what failed.
#include "bareme/bareme.h"
#include "util/result.h"

#include <QVector>
#include <optional>

struct CandidateRow {
    QString reference;
    QVector<std::optional<float>> marks; // one per question; none: not marked
    std::optional<float> minoration = 0.0f;
};

// Creates the correction `path` from the barême and inserts the rows in one transaction.
Status write_correction(const QString& path, const Bareme& bareme, const QVector<CandidateRow>& rows);

// A mark as a teacher's copy of the program writes it: through the store, with its history row
// naming that teacher.
struct AuthoredMark {
    QString reference;
    int field; // 1 … question count
    float value;
    QString author;
};
// Writes the marks in order into the correction `path`.
Status write_marks_by(const QString& path, const QVector<AuthoredMark>& marks);
