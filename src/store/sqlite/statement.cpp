/*
 * Wraps one borrowed SQLite prepared statement: callers bind values by index, step it, and read
 * the current row's columns, with QVariant types chosen from the value or from the column's
 * declared type. Destruction resets the statement and clears its bindings before the in-use scope
 * member goes, so the statement returns to the cache ready for its next borrower.
 */
#include "statement.h"

#include <sqlite3.h>

Statement::~Statement()
{
    // Members are destroyed after this body, so in_use_ still holds while the reset and the
    // clearing run.
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

int Statement::bind(int index, const QVariant& value)
{
    // A null QVariant becomes SQL NULL whatever its type; every branch returns SQLite's result
    // code for the caller to check.
    if (value.isNull())
        return sqlite3_bind_null(statement_, index);
    switch (value.typeId()) {
    case QMetaType::Float:
    case QMetaType::Double:
        return sqlite3_bind_double(statement_, index, value.toDouble());
    case QMetaType::Bool:
        return sqlite3_bind_int(statement_, index, value.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return sqlite3_bind_int64(statement_, index, value.toLongLong());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        // SQLITE_TRANSIENT makes SQLite copy the data, which is needed because bytes and text are
        // locals gone once bind returns.
        return sqlite3_bind_blob64(statement_, index, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
    }
    default: {
        const QString text = value.toString();
        // The length is in bytes, two per UTF-16 unit, so "abc" binds 6 bytes.
        return sqlite3_bind_text16(statement_, index, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
    }
    }
}

int Statement::step() { return sqlite3_step(statement_); }

// Columns come back in the field's declared type: Single as float, Boolean as bool,
// Long as a 32-bit integer, Text as text.
QVariant Statement::column(int index) const
{
    const int type = sqlite3_column_type(statement_, index);
    if (type == SQLITE_NULL)
        return {};
    // Expression columns have no declared type and fall through to the storage class below; a
    // column declared real is upper-cased to REAL and comes back as float.
    const char* declared = sqlite3_column_decltype(statement_, index);
    const QByteArray decl = declared ? QByteArray(declared).toUpper() : QByteArray();
    if (decl == "REAL")
        return QVariant(float(sqlite3_column_double(statement_, index)));
    if (decl == "BOOLEAN")
        return QVariant(sqlite3_column_int(statement_, index) != 0);
    if (decl == "INTEGER")
        return QVariant(qint32(sqlite3_column_int64(statement_, index)));
    if (type == SQLITE_INTEGER)
        return QVariant(sqlite3_column_int64(statement_, index));
    if (type == SQLITE_FLOAT)
        return QVariant(sqlite3_column_double(statement_, index));
    return column_text(index);
}

qint64 Statement::column_int64(int index) const { return sqlite3_column_int64(statement_, index); }

double Statement::column_double(int index) const { return sqlite3_column_double(statement_, index); }

int Statement::column_type(int index) const { return sqlite3_column_type(statement_, index); }

QString Statement::column_text(int index) const
{
    const void* text = sqlite3_column_text16(statement_, index);
    const int bytes = sqlite3_column_bytes16(statement_, index);
    return text ? QString(reinterpret_cast<const QChar*>(text), bytes / 2) : QString();
}

QByteArray Statement::column_blob(int index) const
{
    const void* bytes = sqlite3_column_blob(statement_, index);
    return bytes ? QByteArray(static_cast<const char*>(bytes), sqlite3_column_bytes(statement_, index)) : QByteArray();
}

int Statement::column_count() const { return sqlite3_column_count(statement_); }
