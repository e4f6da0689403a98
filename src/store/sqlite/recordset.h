#pragma once
// A cursor over the rows of one table, in table order or ordered by a field. Rows added through
// it appear at its end. Field values are read once per row move; each Update writes one
// statement, committed before it returns.
#include "database.h"

#include <QVariant>
#include <QVector>

class Recordset {
public:
    static Result<Recordset> open(Database& db, const QString& table);
    // Ordered by a text field in the order references are shown (`ReferenceOrder`), then table order.
    static Result<Recordset> open_ordered(Database& db, const QString& table, const QString& order_field);
    Recordset Clone() const { return *this; }

    bool at_bof() const { return keys_.isEmpty() || pos_ < 0; }
    bool at_eof() const { return keys_.isEmpty() || pos_ >= keys_.size(); }
    bool has_current() const { return !at_bof() && !at_eof() && !deleted_current_; }
    Status MoveFirst();
    Status MoveNext();
    Status MoveLast();
    int RecordCount() const { return int(keys_.size()); }
    int AbsolutePosition() const { return has_current() ? pos_ : -1; }

    // A row's identity, valid for the life of the row.
    qint64 Bookmark() const { return has_current() ? keys_[pos_] : -1; }
    Status SetBookmark(qint64 bookmark);

    // Makes the first row whose field equals `value` current (references compare without regard
    // to case); NoMatch() tells when none did, and the current row is then unchanged.
    Status FindFirst(const QString& field, const QVariant& value);
    bool NoMatch() const { return no_match_; }

    void AddNew();
    Status Edit();
    Status set_field(int ordinal, const QVariant& value);
    Status set_field(const QString& name, const QVariant& value);
    // Appends the new row (the current row stays) or writes the edited one.
    Status Update();
    void CancelUpdate();
    Status Delete();
    // Edit, one field, Update: the usual write of a mark.
    Status write_field(int ordinal, const QVariant& value);

    // Null when never written, or when there is no current row.
    QVariant field(int ordinal) const { return has_current() ? row_.value(ordinal) : QVariant(); }
    QVariant field(const QString& name) const { return field(ordinal(name)); }
    int field_count() const { return int(fields_.size()); }
    QString field_name(int ordinal) const { return fields_.value(ordinal); }
    int ordinal(const QString& name) const;

private:
    enum class Mode { Browse, Adding, Editing };

    Recordset(Database& db, const QString& table, const QStringList& fields);
    Status load_keys(const QString& order_by);
    // After a failed write the row is reread; if that fails too, it keeps its last values.
    Status load_row(bool keep_on_failure = false);
    Status no_current_record() const;
    Status insert_buffer();
    Status update_buffer();
    QString rowid() const { return rowid_name_; }

    Database* db_;
    QString table_;
    QStringList fields_;
    QString rowid_name_;
    QVector<qint64> keys_;
    int pos_ = -1;
    bool deleted_current_ = false;
    bool no_match_ = false;
    QVector<QVariant> row_;
    Mode mode_ = Mode::Browse;
    QVector<QVariant> buffer_;
    QVector<bool> changed_;
};
