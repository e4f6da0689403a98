#pragma once
// The few steps every query of the store takes: values bound by position, a write stepped to its
// end, a query's first row, every row of a query.
#include "database.h"
#include "db_errors.h"

#include <memory>
#include <sqlite3.h>

// A statement with `values` bound to ?1, ?2, … in order.
Result<std::unique_ptr<Statement>> bound(Database& db, const QString& sql, const QVariantList& values);
// A write: bound, then stepped to its end.
Status execute(Database& db, const QString& sql, const QVariantList& values);
// A query stepped to its first row, to read; null when it has none.
Result<std::unique_ptr<Statement>> first_row(Database& db, const QString& sql, const QVariantList& values);

// Every row of a bound query, each handed to `read` while it is the current one.
template <class Read>
Status each_row(Database& db, Statement& rows, Read read)
{
    int code;
    while ((code = rows.step()) == SQLITE_ROW)
        read(rows);
    return code == SQLITE_DONE ? Status() : sqlite_status(db.handle(), code);
}
