/*
 * Opens, creates and configures SQLite connections and wraps the calls the store layer makes on
 * them. `create` and `open` both go through `connect`: it opens the handle, then `configure` sets
 * strict and defensive options, the busy wait and the two reference collations before any query
 * runs. Prepared statements are cached by SQL text in `statements_` and finalized only when the
 * Database goes. `prepare`, `exec` and the two transaction helpers each claim `in_use_` for the
 * calling thread.
 */
#include "database.h"

#include "db_errors.h"
#include "util/reference_order.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace {

// The one wait for a lock held by another window or copy of the program, then the write reports it.
constexpr int kBusyTimeoutMs = 2000;
// The first 16 bytes of every SQLite 3 file, its terminating zero included; the explicit size
// keeps that zero in the array.
const QByteArray kSqliteHeader("SQLite format 3\0", 16);

// SQLite passes both values as UTF-16 in native byte order, because the collation is registered
// SQLITE_UTF16_ALIGNED, and gives their sizes in bytes: "D123" arrives as 8 bytes, which halving
// turns into 4 characters.
int compare_references(void*, int size_a, const void* a, int size_b, const void* b)
{
    const QStringView left(static_cast<const char16_t*>(a), size_a / 2);
    const QStringView right(static_cast<const char16_t*>(b), size_b / 2);
    return left.compare(right, Qt::CaseInsensitive);
}

// `order` is the ReferenceOrder registered with the collation; it lives until the connection drops
// it through drop_order.
int order_references(void* order, int size_a, const void* a, int size_b, const void* b)
{
    return static_cast<const ReferenceOrder*>(order)->compare(
        QString(static_cast<const QChar*>(a), size_a / 2), QString(static_cast<const QChar*>(b), size_b / 2));
}

void drop_order(void* order) { delete static_cast<ReferenceOrder*>(order); }

QString sql_type(FieldType type)
{
    switch (type) {
    case FieldType::Text: return QStringLiteral("TEXT");
    case FieldType::Single: return QStringLiteral("REAL");
    case FieldType::Boolean: return QStringLiteral("BOOLEAN");
    case FieldType::Long: return QStringLiteral("INTEGER");
    }
    return {};
}

// Builds one column of CREATE TABLE: a required Single named Q1 gives "Q1" REAL NOT NULL. A Text
// field without allow_zero_length gets CHECK ("Nom" <> ''); a NULL passes such a check, so only
// `required` refuses it.
QString column_sql(const FieldDef& field)
{
    const QString name = quote_identifier(field.name);
    QString sql = name + u' ' + sql_type(field.type);
    if (field.required)
        sql += QStringLiteral(" NOT NULL");
    if (field.type == FieldType::Text && !field.allow_zero_length)
        sql += QStringLiteral(" CHECK (") + name + QStringLiteral(" <> '')");
    return sql;
}

// An empty or shorter file reads fewer than 16 bytes and is refused, although SQLite would open it
// as an empty database.
bool has_sqlite_header(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(16) == kSqliteHeader;
}

} // namespace

QString quote_identifier(const QString& name)
{
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// Each cached statement is finalized before the close, because sqlite3_close refuses with
// SQLITE_BUSY while statements remain.
Database::~Database()
{
    for (sqlite3_stmt* statement : std::as_const(statements_))
        sqlite3_finalize(statement);
    sqlite3_close(db_);
}

Result<std::unique_ptr<Database>> Database::connect(const QString& path, int flags)
{
    sqlite3* db = nullptr;
    // A connection is used by one thread at a time: SQLite's mutex around every call (each
    // column of each row read) is not needed.
    const int code = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    // On failure SQLite usually still returns a handle; its message is read into the error before
    // the handle is closed.
    if (code != SQLITE_OK) {
        const Error error = sqlite_error(db, code);
        sqlite3_close(db);
        return error;
    }
    std::unique_ptr<Database> database(new Database(db, path));
    if (Status status = database->configure(); !status)
        return status;
    return database;
}

Status Database::configure()
{
    // Errors then carry extended codes, such as SQLITE_IOERR_WRITE rather than SQLITE_IOERR;
    // sqlite_error keeps them and describes them by their low byte.
    sqlite3_extended_result_codes(db_, 1);
    // A misspelled column name must be an error, never a comparison with a string.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    // A file may come from anyone: ordinary SQL must not be able to damage it (writable_schema,
    // journal_mode=OFF…), and whatever its schema names runs no function with side effects.
    if (int code = sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr); code != SQLITE_OK)
        return sqlite_status(db_, code);
    if (int code = sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr); code != SQLITE_OK)
        return sqlite_status(db_, code);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    if (Status equal = sqlite_status(db_, sqlite3_create_collation_v2(db_, kReferenceCollation, SQLITE_UTF16_ALIGNED, nullptr,
                                                                      compare_references, nullptr));
        !equal)
        return equal;
    // SQLite deletes it with the connection, but not when the registration fails.
    auto order = std::make_unique<ReferenceOrder>();
    const int code = sqlite3_create_collation_v2(db_, kReferenceOrderCollation, SQLITE_UTF16_ALIGNED, order.get(),
                                                 order_references, drop_order);
    if (code == SQLITE_OK)
        order.release();
    return sqlite_status(db_, code);
}

Result<std::unique_ptr<Database>> Database::create(const QString& path)
{
    if (QFileInfo::exists(path))
        return error_number::fixed_error(db_error::kDatabaseExists);
    Status status;
    {
        // The block ends the connection before the removals below on every failure path. One exec
        // sets both journal_mode=DELETE and synchronous=FULL.
        auto database = connect(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        if (!database)
            status = database.status();
        else if (status = (*database)->exec(QStringLiteral("PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL")); status)
            return database;
    }
    // The file did not exist: what the failed creation made of it goes, once closed.
    QFile::remove(path + QStringLiteral("-journal"));
    QFile::remove(path);
    return status;
}

Result<std::unique_ptr<Database>> Database::open(const QString& path)
{
    // isFile also refuses a directory, and a missing file never reaches sqlite3_open_v2, which is
    // called without SQLITE_OPEN_CREATE.
    if (!QFileInfo(path).isFile())
        return error_number::fixed_error(db_error::kDatabaseNotFound);
    if (!has_sqlite_header(path))
        return Error{db_error::kNotACorrection, QStringLiteral("Format de base de données non reconnu."), {}};
    return connect(path, SQLITE_OPEN_READWRITE);
}

// SQLite column names compare without case, so a field "ROWID" hides the first alias: fields
// {"Numéro", "ROWID"} give "_rowid_".
QString free_rowid_name(const QStringList& fields)
{
    for (const char* name : {"rowid", "_rowid_", "oid"})
        if (!fields.contains(QLatin1String(name), Qt::CaseInsensitive))
            return QLatin1String(name);
    return {};
}

// sqlite3_db_readonly gives 1 for read-only, 0 for writable and -1 when there is no "main"
// database; only 1 counts.
bool Database::read_only() const { return sqlite3_db_readonly(db_, "main") == 1; }

Status Database::exec(const QString& sql)
{
    const ThreadUse::Scope in_use = in_use_.enter();
    char* message = nullptr;
    const int code = sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &message);
    sqlite3_free(message);
    const Status status = sqlite_status(db_, code);
    // A failed statement must not leave the connection inside a transaction.
    if (code != SQLITE_OK && !sqlite3_get_autocommit(db_))
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return status;
}

Result<std::unique_ptr<Statement>> Database::prepare(const QString& sql)
{
    ThreadUse::Scope in_use = in_use_.enter();
    // Statements are cached by their exact SQL text, so the same query written differently is
    // prepared again. A failed preparation caches nothing.
    sqlite3_stmt* statement = statements_.value(sql);
    if (!statement) {
        const QByteArray text = sql.toUtf8();
        const int code = sqlite3_prepare_v3(db_, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT,
                                            &statement, nullptr);
        if (code != SQLITE_OK)
            return sqlite_error(db_, code);
        statements_.insert(sql, statement);
    }
    // The thread claim moves into the Statement and lasts as long as it does.
    return std::make_unique<Statement>(statement, std::move(in_use));
}

Status Database::create_table(const TableDef& table)
{
    QStringList columns;
    for (const FieldDef& field : table.fields)
        columns << column_sql(field);
    return exec(QStringLiteral("CREATE TABLE ") + quote_identifier(table.name) + QStringLiteral(" (")
                + columns.join(QStringLiteral(", ")) + u')');
}

bool Database::has_table(const QString& name)
{
    auto statement = prepare(QStringLiteral("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?1"));
    return statement && (*statement)->bind(1, name) == SQLITE_OK && (*statement)->step() == SQLITE_ROW;
}

Result<QStringList> Database::field_names(const QString& table)
{
    // The table name is bound rather than pasted, so it needs no quoting; cid orders the columns
    // as they were declared.
    auto statement = prepare(QStringLiteral("SELECT name FROM pragma_table_info(?1) ORDER BY cid"));
    if (!statement)
        return statement.status();
    if (int code = (*statement)->bind(1, table); code != SQLITE_OK)
        return sqlite_error(db_, code);
    QStringList names;
    int code;
    while ((code = (*statement)->step()) == SQLITE_ROW)
        names << (*statement)->column_text(0);
    if (code != SQLITE_DONE)
        return sqlite_error(db_, code);
    // A table always has at least one column, so no rows means no such table.
    if (names.isEmpty())
        return Error{db_error::kTableNotFound, QStringLiteral("Table introuvable : ") + table, {}};
    return names;
}

Result<qint64> Database::pragma_integer(const QString& name)
{
    auto statement = prepare(QStringLiteral("PRAGMA ") + name);
    if (!statement)
        return statement.status();
    const int code = (*statement)->step();
    if (code != SQLITE_ROW)
        return sqlite_error(db_, code);
    return (*statement)->column_int64(0);
}

Status Database::read_transaction(const std::function<Status()>& work)
{
    const ThreadUse::Scope in_use = in_use_.enter();
    // A plain BEGIN is deferred: the read lock is taken at the first read inside `work` and held
    // until COMMIT, so all its reads see one state of the file.
    if (Status begun = exec(QStringLiteral("BEGIN")); !begun)
        return begun;
    const Status status = work();
    if (!status) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return status;
    }
    return exec(QStringLiteral("COMMIT"));
}

Status Database::transaction(const std::function<Status()>& work)
{
    const ThreadUse::Scope in_use = in_use_.enter();
    // IMMEDIATE takes the write lock at once. A lock held elsewhere makes BEGIN wait the busy
    // timeout and then fail before `work` runs, never partway through its writes.
    if (Status begun = exec(QStringLiteral("BEGIN IMMEDIATE")); !begun)
        return begun;
    Status status = work();
    if (!status) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return status;
    }
    return exec(QStringLiteral("COMMIT"));
}
