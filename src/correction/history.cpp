/*
 * Keeps the correction's change history in a table whose columns have no declared type.
 * ensure_history_table creates the table only when it is absent. append_history inserts one row
 * per entry, stamped with the current UTC time. An append needs the table to exist, so the ensure
 * call must come first.
 */
#include "history.h"

#include "correction/db/db_errors.h"

#include <QDateTime>
#include <sqlite3.h>

Status ensure_history_table(Database& db)
{
    // Old and new values keep their own type (a mark, or a reference for a rename): no affinity.
    return db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS ") + quote_identifier(kHistoryTable)
                   + QStringLiteral(" (\"Horodatage\" TEXT NOT NULL, \"Numéro\" TEXT NOT NULL, \"Champ\" TEXT NOT NULL, "
                                    "\"Ancienne\", \"Nouvelle\")"));
}

Status append_history(Database& db, const HistoryEntry& entry)
{
    auto insert = db.prepare(QStringLiteral("INSERT INTO ") + quote_identifier(kHistoryTable)
                             + QStringLiteral(" VALUES (?1, ?2, ?3, ?4, ?5)"));
    if (!insert)
        return insert.status();
    Statement& statement = **insert;
    // The values are bound by position as ?1 to ?5, in the table's column order: time, reference,
    // field, old value, new value.
    const QVariant values[] = {QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs), entry.reference, entry.field,
                               entry.old_value, entry.new_value};
    // The first failed bind returns its status at once; the statement is stepped only when all
    // five values are bound.
    for (int i = 0; i < 5; ++i)
        if (int code = statement.bind(i + 1, values[i]); code != SQLITE_OK)
            return sqlite_status(db.handle(), code);
    return sqlite_status(db.handle(), statement.step());
}
