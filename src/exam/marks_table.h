#pragma once
// The marks of one exam as the program holds them: one row per candidate (its id in the store and
// its reference), then one value per question and the penalty. A mark never given is Null, held
// apart from 0. Rows keep the store's order, or the reference order once sorted.
#include <QHash>
#include <QStringList>
#include <QVector>
#include <optional>
#include <vector>

class MarksTable {
public:
    // Field names in table order: Numéro, the questions, Minoration.
    QStringList field_names;

    int row_count() const { return int(references_.size()); }
    int field_count() const { return int(field_names.size()); }
    // Fields 1 … field_count() - 1 (the marks and the penalty).
    int number_count() const { return field_count() - 1; }
    int question_count() const { return field_count() - 2; }
    int penalty_field() const { return field_count() - 1; }

    const QString& reference(int row) const { return references_[stored(row)]; }
    qint64 id(int row) const { return ids_[stored(row)]; }
    // Null (never given) is an empty optional, never 0.
    std::optional<float> number(int row, int field) const;
    // The numbers of one row, fields 1 … field_count() - 1; Null is NaN (a store holds no NaN).
    const float* numbers(int row) const { return numbers_.data() + stored(row) * number_count(); }
    void set_number(int row, int field, std::optional<float> value);
    void set_reference(int row, const QString& reference) { references_[stored(row)] = reference; }
    bool complete(int row) const;

    // The row of a candidate id, -1 when there is none.
    int row_of(qint64 id) const;

    // Rows are kept in the order of their ids.
    void append_row(qint64 id, const QString& reference, const float* numbers);
    void remove_row(int row);
    // Rows shown in the order of their references (`ReferenceOrder`), equal ones in the order
    // appended. Kept through appends and removals.
    void sort_by_reference();
    bool sorted() const { return sorted_; }

private:
    qsizetype stored(int row) const { return sorted_ ? order_[row] : row; }
    void reindex();

    bool sorted_ = false;
    std::vector<int> order_;    // row → stored position, when sorted
    std::vector<int> row_at_;   // stored position → row, when sorted
    QHash<qint64, int> stored_of_id_;
    QVector<qint64> ids_;
    QStringList references_;
    std::vector<float> numbers_;
};

inline bool is_null_number(float value) { return value != value; }
