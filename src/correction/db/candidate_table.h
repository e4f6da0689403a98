#pragma once
// Every candidate row of a correction read at once, for the analysis window: one SELECT in the
// marking window's reference order (case ignored), marks held as numbers with Null apart from 0.
// One edited cell is written back with a bound UPDATE of that row alone.
#include "database.h"

#include <QStringList>
#include <QVector>
#include <optional>
#include <vector>

class CandidateTable {
public:
    // Field names in table order: Numéro, the questions, Minoration.
    QStringList field_names;

    int row_count() const { return int(references_.size()); }
    int field_count() const { return int(field_names.size()); }
    // Fields 1 … field_count() - 1 (the marks and the penalty).
    int number_count() const { return field_count() - 1; }

    const QString& reference(int row) const { return references_[stored(row)]; }
    qint64 rowid(int row) const { return rowids_[stored(row)]; }
    // Null (never given) is an empty optional, never 0.
    std::optional<float> number(int row, int field) const;
    // The numbers of one row, fields 1 … field_count() - 1; Null is NaN (SQLite stores no NaN).
    const float* numbers(int row) const { return numbers_.data() + stored(row) * number_count(); }
    void set_number(int row, int field, std::optional<float> value);

    // Rows are kept in the order they were appended and shown in the order of their references,
    // case ignored, then in the order appended: the order of the marking window's list.
    void append_row(qint64 rowid, const QString& reference, const float* numbers);
    void sort_by_reference();

private:
    qsizetype stored(int row) const { return order_.empty() ? row : order_[row]; }

    std::vector<int> order_;
    QVector<qint64> rowids_;
    QStringList references_;
    std::vector<float> numbers_;
};

inline bool is_null_number(float value) { return value != value; }

Result<CandidateTable> read_candidate_table(Database& db);
// Writes one mark or the penalty (field >= 1) of the row `rowid`; a row that is gone is an error.
Status write_candidate_number(Database& db, const CandidateTable& table, qint64 rowid, int field,
                              std::optional<float> value);
// The value the file holds, to show again after a refused or failed write.
Result<std::optional<float>> read_candidate_number(Database& db, const CandidateTable& table, qint64 rowid, int field);
// How long a write waits for a lock held by another program before it reports it.
void set_lock_wait(Database& db, int milliseconds);
