#pragma once
// A database file over SQLite. Every write is one statement committed before the call returns,
// with the rollback journal and synchronous=FULL: the file alone is always complete.
#include "field.h"
#include "statement.h"
#include "util/result.h"

#include <QHash>
#include <functional>
#include <QStringList>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

// Letters of references compare without regard to case (d123 is the candidate D123), as the
// engine the correction files were first made with did. The collation is registered on our own
// connections and named in our queries only, so the file stays readable by any SQLite tool.
inline const char kReferenceCollation[] = "voxa_nocase";
// References in the order they are shown (`ReferenceOrder`): only for ORDER BY.
inline const char kReferenceOrderCollation[] = "voxa_ordre";

// The row id under a name no field of the table hides (a question may be named "rowid"); empty
// when all three are taken.
QString free_rowid_name(const QStringList& fields);

class Database {
public:
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // A new empty database; the file must not exist yet.
    static Result<std::unique_ptr<Database>> create(const QString& path);
    // An existing file that is a sound SQLite database; no file is ever created by an opening.
    static Result<std::unique_ptr<Database>> open(const QString& path);

    const QString& path() const { return path_; }
    sqlite3* handle() const { return db_; }
    bool read_only() const;

    Status exec(const QString& sql);
    // A cached prepared statement, reset when the returned object goes.
    Result<std::unique_ptr<Statement>> prepare(const QString& sql);
    Status create_table(const TableDef& table);
    bool has_table(const QString& name);
    Result<QStringList> field_names(const QString& table);
    Result<qint64> pragma_integer(const QString& name);
    // Runs `work` inside one transaction, rolled back when it fails.
    Status transaction(const std::function<Status()>& work);
    // Runs `work` inside one read transaction: what it reads is of one moment, under one lock.
    Status read_transaction(const std::function<Status()>& work);

private:
    Database(sqlite3* db, const QString& path) : db_(db), path_(path), in_use_(path) {}
    static Result<std::unique_ptr<Database>> connect(const QString& path, int flags);
    Status configure();

    sqlite3* db_;
    QString path_;
    QHash<QString, sqlite3_stmt*> statements_;
    ThreadUse in_use_; // one thread at a time: the statements and the transaction are shared
};
