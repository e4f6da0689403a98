/*
 * Loads every row of the Candidats table into a CandidateTable and writes or rereads one number
 * cell at a time by row id. read_candidate_table prepares one raw SQLite SELECT of the row id
 * followed by every column, turns each number column into a float with NaN standing for Null, and
 * appends the rows in row-id order. It then sorts an index of row numbers by reference, and the
 * table's getters read through that index. write_candidate_number and read_candidate_number check
 * the field number against field_names, then bind the value and row id into a statement built from
 * the quoted names.
 */
#include "candidate_table.h"

#include "correction_database.h"
#include "db_errors.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <sqlite3.h>

namespace {

// Lets numbers_ stay one flat float array even with Null cells: NaN is unequal even to itself,
// which is what is_null_number tests.
constexpr float kNull = std::numeric_limits<float>::quiet_NaN();

QString text_column(sqlite3_stmt* statement, int column)
{
    // A Null column gives a null pointer and so an empty QString; the byte count is asked after
    // the text so it counts the UTF-16 form, halved to get QChar units.
    const void* text = sqlite3_column_text16(statement, column);
    return text ? QString(static_cast<const QChar*>(text), sqlite3_column_bytes16(statement, column) / 2) : QString();
}

Status missing_row()
{
    return Status::failure(db_error::kRowDeleted, QStringLiteral("La ligne a été supprimée par un autre programme."));
}

Status bad_field(int field)
{
    return Status::failure(db_error::kFieldNotFound, QStringLiteral("Champ introuvable : ") + QString::number(field));
}

} // namespace

std::optional<float> CandidateTable::number(int row, int field) const
{
    // Fields are numbered over all columns and field 0 is the reference, so field 1 is
    // numbers(row)[0]; for example, field 3 reads index 2.
    const float value = numbers(row)[field - 1];
    return is_null_number(value) ? std::nullopt : std::optional<float>(value);
}

void CandidateTable::set_number(int row, int field, std::optional<float> value)
{
    // The displayed row goes through stored() to its append position; with 4 numbers per row,
    // stored row 2 and field 1 give index 2 * 4 + 0 = 8.
    numbers_[stored(row) * number_count() + field - 1] = value ? *value : kNull;
}

void CandidateTable::append_row(qint64 rowid, const QString& reference, const float* numbers)
{
    // An old order would not cover the new row, so it is dropped and stored() falls back to append
    // order until sort_by_reference runs again.
    order_.clear();
    rowids_ << rowid;
    references_ << reference;
    numbers_.insert(numbers_.end(), numbers, numbers + number_count());
}

void CandidateTable::sort_by_reference()
{
    // Only row indices are sorted, never the rows themselves; stable_sort keeps append order
    // between references equal when case is ignored, such as "a1" and "A1".
    std::vector<int> order(row_count());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        return QString::compare(references_[a], references_[b], Qt::CaseInsensitive) < 0;
    });
    order_ = std::move(order);
}

Result<CandidateTable> read_candidate_table(Database& db)
{
    // The field names come first: they give the number of float columns per row and the row id
    // name used in the query.
    auto fields = db.field_names(kCandidatsTable);
    if (!fields)
        return fields.status();
    CandidateTable table;
    table.field_names = *fields;
    const QString rowid = free_rowid_name(table.field_names);
    // The table needs a usable row id name and at least the reference plus one number column.
    if (rowid.isEmpty() || table.field_count() < 2)
        return Error{db_error::kFieldNotFound, QStringLiteral("Table Candidats incomplète."), {}};
    // Raw C API: this loop reads millions of values and is the analysis window's opening time.
    // Rows come in table order and are put in reference order in memory: SQLite would sort
    // whole rows, several times slower than ordering row numbers.
    const QByteArray sql = (QStringLiteral("SELECT ") + rowid + QStringLiteral(", * FROM ") + quote_identifier(kCandidatsTable)
                            + QStringLiteral(" ORDER BY ") + rowid)
                               .toUtf8();
    sqlite3_stmt* statement = nullptr;
    int code = sqlite3_prepare_v2(db.handle(), sql.constData(), int(sql.size()), &statement, nullptr);
    if (code != SQLITE_OK)
        return sqlite_error(db.handle(), code);
    // One buffer serves every row, since append_row copies its values into numbers_.
    const int numbers = table.number_count();
    QVector<float> row(numbers);
    // Column 0 is the selected row id and column 1 the first table field, the reference, so number
    // i is column i + 2.
    while ((code = sqlite3_step(statement)) == SQLITE_ROW) {
        for (int i = 0; i < numbers; ++i) {
            // A Null reads as 0: only a 0 needs its type asked (half the calls on a large class).
            const double value = sqlite3_column_double(statement, i + 2);
            row[i] = value == 0 && sqlite3_column_type(statement, i + 2) == SQLITE_NULL ? kNull : float(value);
        }
        table.append_row(sqlite3_column_int64(statement, 0), text_column(statement, 1), row.constData());
    }
    // The loop ends on SQLITE_DONE or on the first error; the status is taken before finalizing so
    // it still describes that step, and finalize runs on both paths.
    const Status status = sqlite_status(db.handle(), code);
    sqlite3_finalize(statement);
    if (!status)
        return status;
    // Sorting comes after the last append, because each append clears the order.
    table.sort_by_reference();
    return table;
}

Status write_candidate_number(Database& db, const CandidateTable& table, qint64 rowid, int field,
                              std::optional<float> value)
{
    // Field 0 is the reference, so only 1 … field_count() - 1 are accepted.
    if (field < 1 || field >= table.field_count())
        return bad_field(field);
    auto statement = db.prepare(QStringLiteral("UPDATE ") + quote_identifier(kCandidatsTable) + QStringLiteral(" SET ")
                                + quote_identifier(table.field_names[field]) + QStringLiteral(" = ?1 WHERE ")
                                + free_rowid_name(table.field_names) + QStringLiteral(" = ?2"));
    if (!statement)
        return statement.status();
    Statement& update = **statement;
    // Each step runs only if the one before returned SQLITE_OK; any final code other than
    // SQLITE_DONE, including a failed bind, is reported through sqlite_status.
    int code = update.bind(1, value ? QVariant(*value) : QVariant());
    if (code == SQLITE_OK)
        code = update.bind(2, rowid);
    if (code == SQLITE_OK)
        code = update.step();
    if (code != SQLITE_DONE)
        return sqlite_status(db.handle(), code);
    // No changed row means no row has this row id any more, reported as deleted by another
    // program.
    return sqlite3_changes(db.handle()) == 1 ? Status() : missing_row();
}

Result<std::optional<float>> read_candidate_number(Database& db, const CandidateTable& table, qint64 rowid, int field)
{
    if (field < 1 || field >= table.field_count())
        return bad_field(field);
    auto statement = db.prepare(QStringLiteral("SELECT ") + quote_identifier(table.field_names[field]) + QStringLiteral(" FROM ")
                                + quote_identifier(kCandidatsTable) + QStringLiteral(" WHERE ")
                                + free_rowid_name(table.field_names) + QStringLiteral(" = ?1"));
    if (!statement)
        return statement.status();
    Statement& select = **statement;
    if (int code = select.bind(1, rowid); code != SQLITE_OK)
        return sqlite_error(db.handle(), code);
    // A query on a row id that is gone returns no row, the same deleted-row error as a write.
    const int code = select.step();
    if (code == SQLITE_DONE)
        return missing_row();
    if (code != SQLITE_ROW)
        return sqlite_error(db.handle(), code);
    const QVariant value = select.column(0);
    // A Null column gives an empty optional, as number() does for the loaded table.
    return value.isNull() ? std::optional<float>() : std::optional<float>(value.toFloat());
}

void set_lock_wait(Database& db, int milliseconds) { sqlite3_busy_timeout(db.handle(), milliseconds); }
