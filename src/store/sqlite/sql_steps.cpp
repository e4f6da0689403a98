/*
 * Prepares, binds and steps statements for the store: bound() prepares and binds, and both
 * execute() and first_row() build on it, so a prepare or bind failure returns before any step
 * runs.
 */
#include "sql_steps.h"

Result<std::unique_ptr<Statement>> bound(Database& db, const QString& sql, const QVariantList& values)
{
    auto statement = db.prepare(sql);
    if (!statement)
        return statement;
    for (int i = 0; i < values.size(); ++i)
        if (int code = (*statement)->bind(i + 1, values[i]); code != SQLITE_OK)
            return sqlite_error(db.handle(), code);
    return statement;
}

Status execute(Database& db, const QString& sql, const QVariantList& values)
{
    auto statement = bound(db, sql, values);
    if (!statement)
        return statement.status();
    return sqlite_status(db.handle(), (*statement)->step());
}

Result<std::unique_ptr<Statement>> first_row(Database& db, const QString& sql, const QVariantList& values)
{
    auto statement = bound(db, sql, values);
    if (!statement)
        return statement;
    const int code = (*statement)->step();
    if (code == SQLITE_DONE)
        return std::unique_ptr<Statement>();
    if (code != SQLITE_ROW)
        return sqlite_error(db.handle(), code);
    return statement;
}
