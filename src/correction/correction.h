#pragma once
// An open correction: its file, the current barême read from it, and its candidates with one
// current row. The windows call it and show what it returns; it opens no window of its own
// (the barême reader's format messages aside). Every write is committed before it returns.
#include "correction/db/correction_database.h"
#include "correction/history.h"
#include "correction/marking/marking_rules.h"

#include <QHash>
#include <functional>
#include <memory>
#include <optional>

class QIODevice;

class Correction {
public:
    // Opens the correction and loads the current barême from it, reconciled with the barême
    // file of the same base name beside it when there is one; the last question ends a subtotal.
    // An error names the file it comes from in Error::source.
    static Result<std::unique_ptr<Correction>> open(const QString& path);
    // Reads the barême file into the current barême and creates the correction from it.
    static Status create(const QString& bareme_path, const QString& correction_path);
    // Deletes a correction, and first the journal left beside it (it would be played back
    // into a new file of the same name).
    static Status remove_file(const QString& path);
    // The correction made from a barême file: same folder, same base name, ".mdb".
    static QString path_for_bareme(const QString& bareme_path);

    const QString& path() const { return db_->path(); }
    const QVector<bool>& section_ends() const { return section_ends_; }
    // The file could be opened for reading only: every write will fail.
    bool read_only() const { return db_->read_only(); }

    int candidate_count() const { return int(rows_.size()); }
    // Every reference, in table order.
    QStringList references() const;
    bool has_current() const { return current_ >= 0; }
    // Makes the candidate current (case ignored); false when there is none of that reference,
    // and the current candidate is then unchanged.
    bool select(const QString& reference);
    bool contains(const QString& reference) const { return index_.contains(reference.toCaseFolded()); }
    // Appends a candidate with no mark and makes it current.
    Status add_candidate(const QString& reference);
    // Appends, in one transaction, every reference not yet in the correction (case ignored);
    // the number added. The current candidate is unchanged.
    Result<int> add_candidates(const QStringList& references);
    // Renames the current candidate; false, and nothing written, when the reference is taken.
    Result<bool> rename_current(const QString& reference);
    // Deletes the current candidate; the last one becomes current.
    Status delete_current();

    // The current candidate's mark of a question, empty when never given.
    std::optional<float> mark(int question) const;
    std::optional<float> penalty() const;
    QVector<std::optional<float>> marks() const;
    MarkSum sum() const { return sum_marks(marks(), section_ends_); }
    // The sum less the penalty (none counts as 0).
    float net_total() const { return sum().sum - penalty().value_or(0); }

    // On failure the current row shows what the file holds. A mark and a chosen penalty can be
    // taken back with undo(); the penalty the first display writes cannot.
    Status write_mark(int question, std::optional<float> mark);
    // Written only when it differs from the stored penalty.
    Status write_penalty(float penalty, bool undoable = false);

    // What undo() changed: the candidate's row, made current, and the field (question + 1, or
    // the penalty's ordinal).
    struct Undone {
        int row;
        int field;
    };
    // Writes back the value before the last write of this sitting not yet taken back.
    // Empty when there is none left.
    Result<std::optional<Undone>> undo();
    bool is_penalty_field(int field) const { return field == penalty_ordinal(); }

    // Progress: marks given to the current copy, and copies with every mark given.
    int marked_count() const;
    int complete_count() const { return complete_count_; }
    int current_row() const { return current_; }
    void select_row(int row) { current_ = row; }
    // The next (or previous) copy in table order after the current one that lacks a mark,
    // coming round to the current one last, with its first question without a mark.
    std::optional<std::pair<int, int>> next_incomplete(bool backwards) const;

    // Field names, then one line per candidate (the text export).
    Status export_to(QIODevice& device) const;
    // The whole file or nothing: a failed export leaves a previous file as it was.
    Status export_file(const QString& path) const;

private:
    struct Row {
        qint64 rowid;
        QVector<QVariant> fields; // Numéro, the marks, Minoration
    };

    Correction(std::unique_ptr<Database> db, QStringList fields);
    Status read_rows();
    void index_rows();
    Status write_field(int ordinal, const QVariant& value);
    bool complete(const Row& row) const;
    // Runs `work` and its history row in one transaction.
    Status with_history(const HistoryEntry& entry, const std::function<Status()>& work);

    struct Change {
        qint64 rowid;
        int field;
        QVariant old_value;
    };
    // After a failed write: the current row as the file holds it.
    void reread_current();
    QVariant field(int ordinal) const { return has_current() ? rows_[current_].fields.value(ordinal) : QVariant(); }
    int penalty_ordinal() const { return int(fields_.size()) - 1; }

    std::unique_ptr<Database> db_;
    QStringList fields_;
    QString rowid_name_;
    QVector<Row> rows_; // table order
    QHash<QString, int> index_; // case-folded reference → row
    int current_ = -1;
    int complete_count_ = 0;
    QVector<Change> undo_;
    QVector<bool> section_ends_;
};
