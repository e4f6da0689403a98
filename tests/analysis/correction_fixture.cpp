/*
 * Writes corrections to disk for the analysis tests. write_correction builds a new correction
 * database from a barême and inserts candidate rows with raw SQL. write_marks_by changes marks
 * through SqliteStore, one Change at a time, each naming its author. Both stop at the first
 * failure and return its status.
 */
#include "correction_fixture.h"

#include "store/sqlite/correction_database.h"
#include "store/sqlite/db_errors.h"
#include "store/sqlite/sqlite_store.h"

#include <sqlite3.h>

Status write_correction(const QString& path, const Bareme& bareme, const QVector<CandidateRow>& rows)
{
    if (Status created = create_correction_db(bareme, path); !created)
        return created;
    auto db = open_correction_db(path);
    if (!db)
        return db.status();
    // One placeholder for the reference, one per question and one for the penalty: with 2
    // questions the loop adds 3 to the first, giving (?, ?, ?, ?).
    QString sql = QStringLiteral("INSERT INTO ") + quote_identifier(kCandidatsTable) + QStringLiteral(" VALUES (?");
    for (int i = 0; i <= bareme.count(); ++i)
        sql += QStringLiteral(", ?");
    sql += u')';
    return (*db)->transaction([&]() -> Status {
        for (const CandidateRow& row : rows) {
            auto prepared = (*db)->prepare(sql); // cached: one preparation for all rows
            if (!prepared)
                return prepared.status();
            Statement& s = **prepared;
            int code = s.bind(1, row.reference);
            for (int q = 0; q < bareme.count() && code == SQLITE_OK; ++q) {
                // value() gives an empty optional past the end of a shorter marks list, so marks
                // that are missing are bound as NULL, like unmarked ones.
                const std::optional<float> mark = row.marks.value(q);
                code = s.bind(q + 2, mark ? QVariant(*mark) : QVariant());
            }
            if (code == SQLITE_OK)
                code = s.bind(bareme.count() + 2, row.minoration ? QVariant(*row.minoration) : QVariant());
            if (code == SQLITE_OK)
                code = s.step();
            // A failed bind also ends here, since its code is not SQLITE_DONE, so the row's first
            // failing code is the one reported.
            if (code != SQLITE_DONE)
                return sqlite_status((*db)->handle(), code);
        }
        return {};
    });
}

Status write_marks_by(const QString& path, const QVector<AuthoredMark>& marks)
{
    auto store = SqliteStore::open(path);
    if (!store)
        return store.status();
    auto exam = (*store)->read_all();
    if (!exam)
        return exam.status();
    MarksTable table = exam->marks;
    // The table is a copy read once. Each written mark is put back into it, so a later mark on the
    // same cell takes the value just written as its old value, as martin's 3 over dupont's 2.
    for (const AuthoredMark& mark : marks) {
        int row = 0;
        while (row < table.row_count() && table.reference(row) != mark.reference)
            ++row;
        if (row == table.row_count())
            return Status::failure(error_number::kNoCurrentRecord, QStringLiteral("no candidate ") + mark.reference);
        Change change;
        change.candidate = table.id(row);
        change.reference = mark.reference;
        change.field = mark.field;
        change.old_value = table.number(row, mark.field);
        change.new_value = mark.value;
        change.source = change_source::kKeyboard;
        change.author = mark.author;
        auto written = (*store)->write_mark(change);
        if (!written)
            return written.status();
        if (written->refused)
            return Status::failure(store_error::kConflict, QStringLiteral("refused: ") + mark.reference);
        table.set_number(row, mark.field, mark.value);
    }
    return {};
}
