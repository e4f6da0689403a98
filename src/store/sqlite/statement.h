#pragma once
#include "util/thread_use.h"

#include <QVariant>

struct sqlite3_stmt;

// A prepared statement borrowed from the database's cache: bind values, step, read columns.
// It is reset and its bindings cleared when the borrow ends; the database counts as in use until then.
class Statement {
public:
    explicit Statement(sqlite3_stmt* statement, ThreadUse::Scope in_use = {})
        : statement_(statement), in_use_(std::move(in_use))
    {
    }
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Values bind by type: null, float/double, bool, integers, bytes (a blob), text.
    [[nodiscard]] int bind(int index, const QVariant& value);
    [[nodiscard]] int step();
    QVariant column(int index) const;
    qint64 column_int64(int index) const;
    double column_double(int index) const;
    // SQLite's storage class of the value: SQLITE_NULL, SQLITE_INTEGER, SQLITE_FLOAT, …
    int column_type(int index) const;
    QString column_text(int index) const;
    QByteArray column_blob(int index) const;
    int column_count() const;

private:
    sqlite3_stmt* statement_;
    ThreadUse::Scope in_use_; // left after the reset
};
