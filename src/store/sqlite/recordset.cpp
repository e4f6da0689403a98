/*
 * A cursor over one table that addresses rows by row id. Opening reads the table's row ids once
 * into `keys_`, in the requested order, and each move loads the one row at the current position
 * with a fresh SELECT. Rows inserted later by others therefore stay unseen, and a row gone from
 * the file reports kRowDeleted. AddNew or Edit stages a change, set_field marks the columns it
 * writes into `buffer_`, and Update sends only those as one INSERT or UPDATE and then rereads the
 * current row. Any move returns the recordset to Browse and drops a staged change.
 */
#include "recordset.h"

#include "db_errors.h"

#include <sqlite3.h>

Recordset::Recordset(Database& db, const QString& table, const QStringList& fields)
    : db_(&db), table_(table), fields_(fields), rowid_name_(free_rowid_name(fields))
{
}

Result<Recordset> Recordset::open(Database& db, const QString& table)
{
    return open_ordered(db, table, {});
}

Result<Recordset> Recordset::open_ordered(Database& db, const QString& table, const QString& order_field)
{
    auto fields = db.field_names(table);
    if (!fields)
        return fields.status();
    Recordset recordset(db, table, *fields);
    // Without a free alias no row could be addressed, so the table is refused.
    if (recordset.rowid().isEmpty())
        return Error{db_error::kFieldNotFound, QStringLiteral("Noms de champs réservés dans la table ") + table, {}};
    QString order_by = recordset.rowid();
    if (!order_field.isEmpty()) {
        if (recordset.ordinal(order_field) < 0)
            return Error{db_error::kFieldNotFound, QStringLiteral("Champ introuvable : ") + order_field, {}};
        // Ties on the order field fall back to the row id, as in ORDER BY "Numéro" COLLATE
        // voxa_ordre, rowid, so rows with equal references keep row-id order.
        order_by = quote_identifier(order_field) + QStringLiteral(" COLLATE ") + QLatin1String(kReferenceOrderCollation)
                   + QStringLiteral(", ") + order_by;
    }
    if (Status status = recordset.load_keys(order_by); !status)
        return status;
    // An empty table leaves the position as it was and loads no row.
    if (!recordset.keys_.isEmpty()) {
        recordset.pos_ = 0;
        if (Status status = recordset.load_row(); !status)
            return status;
    }
    return recordset;
}

Status Recordset::load_keys(const QString& order_by)
{
    auto statement = db_->prepare(QStringLiteral("SELECT ") + rowid() + QStringLiteral(" FROM ")
                                  + quote_identifier(table_) + QStringLiteral(" ORDER BY ") + order_by);
    if (!statement)
        return statement.status();
    keys_.clear();
    int code;
    while ((code = (*statement)->step()) == SQLITE_ROW)
        keys_ << (*statement)->column_int64(0);
    return sqlite_status(db_->handle(), code);
}

Status Recordset::load_row(bool keep_on_failure)
{
    const auto failed = [&](Status status) {
        if (!keep_on_failure)
            row_.clear(); // never show another row's values
        return status;
    };
    // Each load ends any pending AddNew or Edit and the deleted state, whatever its outcome.
    deleted_current_ = false;
    mode_ = Mode::Browse;
    if (at_bof() || at_eof()) {
        row_.clear();
        return {};
    }
    auto statement = db_->prepare(QStringLiteral("SELECT * FROM ") + quote_identifier(table_)
                                  + QStringLiteral(" WHERE ") + rowid() + QStringLiteral(" = ?1"));
    if (!statement)
        return failed(statement.status());
    Statement& select = **statement;
    if (int code = select.bind(1, keys_[pos_]); code != SQLITE_OK)
        return failed(sqlite_status(db_->handle(), code));
    const int code = select.step();
    if (code == SQLITE_DONE)
        return failed(Status::failure(db_error::kRowDeleted, QStringLiteral("La ligne a été supprimée par un autre programme.")));
    if (code != SQLITE_ROW)
        return failed(sqlite_status(db_->handle(), code));
    // Replaced only once read whole: a failed reread keeps the last values the file gave.
    QVector<QVariant> row(select.column_count());
    for (int i = 0; i < row.size(); ++i)
        row[i] = select.column(i);
    row_ = std::move(row);
    return {};
}

Status Recordset::no_current_record() const
{
    return error_number::fixed_error(db_error::kNoCurrentRecord);
}

Status Recordset::MoveFirst()
{
    if (keys_.isEmpty())
        return no_current_record();
    pos_ = 0;
    return load_row();
}

// After Delete, `keys_` has already shifted: keys {4, 7, 9} at position 1 become {4, 9}, and
// position 1 now holds 9, which MoveNext loads without moving.
Status Recordset::MoveNext()
{
    if (deleted_current_)
        return load_row(); // the position already holds the row that followed
    if (at_eof())
        return no_current_record();
    ++pos_;
    return load_row();
}

Status Recordset::MoveLast()
{
    if (keys_.isEmpty())
        return no_current_record();
    pos_ = int(keys_.size()) - 1;
    return load_row();
}

Status Recordset::SetBookmark(qint64 bookmark)
{
    // A bookmark is a row id. A row added by another program after opening is not in `keys_` and
    // is refused like a deleted one.
    const qsizetype index = keys_.indexOf(bookmark);
    if (index < 0)
        return Status::failure(db_error::kRowDeleted, QStringLiteral("Signet incorrect."));
    pos_ = int(index);
    return load_row();
}

Status Recordset::FindFirst(const QString& field, const QVariant& value)
{
    // The name is checked against the table's fields before it goes into the SQL text.
    if (ordinal(field) < 0)
        return Status::failure(db_error::kFieldNotFound, QStringLiteral("Champ introuvable : ") + field);
    // The COLLATE on the parameter makes text compare without regard to case, so "d123" finds
    // D123.
    auto statement = db_->prepare(QStringLiteral("SELECT ") + rowid() + QStringLiteral(" FROM ") + quote_identifier(table_)
                                  + QStringLiteral(" WHERE ") + quote_identifier(field) + QStringLiteral(" = ?1 COLLATE ")
                                  + QLatin1String(kReferenceCollation));
    if (!statement)
        return statement.status();
    if (int code = (*statement)->bind(1, value); code != SQLITE_OK)
        return sqlite_status(db_->handle(), code);
    qsizetype first = -1;
    int code;
    // The match kept is the one earliest in `keys_`, that is, first in the recordset's order
    // rather than the lowest row id. Matches missing from `keys_` are skipped.
    while ((code = (*statement)->step()) == SQLITE_ROW) {
        const qsizetype index = keys_.indexOf((*statement)->column_int64(0));
        if (index >= 0 && (first < 0 || index < first))
            first = index;
    }
    if (code != SQLITE_DONE)
        return sqlite_status(db_->handle(), code);
    // With no match, the position and row stay as they were and the call still succeeds; only
    // `no_match_` records the miss.
    no_match_ = first < 0;
    if (no_match_)
        return {};
    pos_ = int(first);
    return load_row();
}

int Recordset::ordinal(const QString& name) const
{
    for (int i = 0; i < fields_.size(); ++i)
        if (fields_[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void Recordset::AddNew()
{
    mode_ = Mode::Adding;
    // Every field starts unset, and AddNew needs no current row.
    buffer_ = QVector<QVariant>(fields_.size());
    changed_ = QVector<bool>(fields_.size(), false);
}

Status Recordset::Edit()
{
    if (!has_current())
        return no_current_record();
    mode_ = Mode::Editing;
    buffer_ = row_;
    // Padded to one entry per field so that set_field can index any ordinal.
    buffer_.resize(fields_.size());
    changed_ = QVector<bool>(fields_.size(), false);
    return {};
}

Status Recordset::set_field(int ordinal, const QVariant& value)
{
    if (mode_ == Mode::Browse)
        return Status::failure(db_error::kUpdateWithoutEdit, QStringLiteral("Mise à jour sans AddNew ni Edit."));
    if (ordinal < 0 || ordinal >= fields_.size())
        return Status::failure(db_error::kFieldNotFound, QStringLiteral("Champ introuvable."));
    buffer_[ordinal] = value;
    // The flag, not the value, decides what is written, so setting a field to null still writes
    // the null.
    changed_[ordinal] = true;
    return {};
}

Status Recordset::set_field(const QString& name, const QVariant& value)
{
    const int index = ordinal(name);
    if (index < 0)
        return Status::failure(db_error::kFieldNotFound, QStringLiteral("Champ introuvable : ") + name);
    return set_field(index, value);
}

Status Recordset::Update()
{
    if (mode_ == Mode::Browse)
        return Status::failure(db_error::kUpdateWithoutEdit, QStringLiteral("Mise à jour sans AddNew ni Edit."));
    const Status status = mode_ == Mode::Adding ? insert_buffer() : update_buffer();
    mode_ = Mode::Browse;
    // Whether the write succeeded or not, the current row shows what the file holds.
    if (has_current()) {
        // On failure the reread keeps the last values. A write error takes precedence, and a
        // reread error is returned only after a successful write. After AddNew the position does
        // not move: the new key is appended, but the current row stays the same.
        if (Status reread = load_row(true); status && !reread)
            return reread;
    }
    return status;
}

void Recordset::CancelUpdate() { mode_ = Mode::Browse; }

Status Recordset::insert_buffer()
{
    QStringList columns, placeholders;
    QVector<int> ordinals;
    // Only changed columns are named, so the others take their column defaults, and placeholders
    // follow them in order: fields A and D at ordinals 0 and 3 give ("A","D") VALUES (?1,?2).
    for (int i = 0; i < fields_.size(); ++i) {
        if (!changed_[i])
            continue;
        ordinals << i;
        columns << quote_identifier(fields_[i]);
        placeholders << u'?' + QString::number(ordinals.size());
    }
    const QString table = quote_identifier(table_);
    const QString sql = columns.isEmpty()
        ? QStringLiteral("INSERT INTO ") + table + QStringLiteral(" DEFAULT VALUES")
        : QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + columns.join(u',')
              + QStringLiteral(") VALUES (") + placeholders.join(u',') + u')';
    auto statement = db_->prepare(sql);
    if (!statement)
        return statement.status();
    for (int k = 0; k < ordinals.size(); ++k)
        if (int code = (*statement)->bind(k + 1, buffer_[ordinals[k]]); code != SQLITE_OK)
            return sqlite_status(db_->handle(), code);
    if (Status status = sqlite_status(db_->handle(), (*statement)->step()); !status)
        return status;
    // The new key goes at the end of `keys_`, whatever order the recordset was opened in.
    keys_ << sqlite3_last_insert_rowid(db_->handle());
    return {};
}

Status Recordset::update_buffer()
{
    QStringList assignments;
    QVector<int> ordinals;
    for (int i = 0; i < fields_.size(); ++i) {
        if (!changed_[i])
            continue;
        ordinals << i;
        assignments << quote_identifier(fields_[i]) + QStringLiteral(" = ?") + QString::number(ordinals.size());
    }
    // When nothing changed, no statement runs and the row is left as it was.
    if (ordinals.isEmpty())
        return {};
    // The row id takes the number after the assignments: two changed fields give SET "A" = ?1,"B"
    // = ?2 WHERE rowid = ?3.
    const int key_index = int(ordinals.size()) + 1;
    auto statement = db_->prepare(QStringLiteral("UPDATE ") + quote_identifier(table_) + QStringLiteral(" SET ")
                                  + assignments.join(u',') + QStringLiteral(" WHERE ") + rowid() + QStringLiteral(" = ?")
                                  + QString::number(key_index));
    if (!statement)
        return statement.status();
    Statement& update = **statement;
    for (int k = 0; k < ordinals.size(); ++k)
        if (int code = update.bind(k + 1, buffer_[ordinals[k]]); code != SQLITE_OK)
            return sqlite_status(db_->handle(), code);
    if (int code = update.bind(key_index, keys_[pos_]); code != SQLITE_OK)
        return sqlite_status(db_->handle(), code);
    if (Status status = sqlite_status(db_->handle(), update.step()); !status)
        return status;
    // An UPDATE that matches no row is no SQL error, so the count of changed rows is what reveals
    // a row deleted by another program.
    if (sqlite3_changes(db_->handle()) != 1)
        return Status::failure(db_error::kRowDeleted, QStringLiteral("La ligne a été supprimée par un autre programme."));
    return {};
}

Status Recordset::write_field(int ordinal, const QVariant& value)
{
    if (Status status = Edit(); !status)
        return status;
    // Cancelling keeps the recordset out of Editing when the ordinal is refused.
    if (Status status = set_field(ordinal, value); !status) {
        CancelUpdate();
        return status;
    }
    return Update();
}


Status Recordset::Delete()
{
    if (!has_current())
        return no_current_record();
    auto statement = db_->prepare(QStringLiteral("DELETE FROM ") + quote_identifier(table_) + QStringLiteral(" WHERE ")
                                  + rowid() + QStringLiteral(" = ?1"));
    if (!statement)
        return statement.status();
    if (int code = (*statement)->bind(1, keys_[pos_]); code != SQLITE_OK)
        return sqlite_status(db_->handle(), code);
    if (Status status = sqlite_status(db_->handle(), (*statement)->step()); !status)
        return status;
    keys_.remove(pos_);
    row_.clear();
    // Like the engine the program was written for: no current row until the next move, and
    // MoveNext goes to the row that followed the deleted one.
    deleted_current_ = true;
    return {};
}
