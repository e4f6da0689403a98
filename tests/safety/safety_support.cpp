/*
 * Opens a correction file with the plain SQLite C API to run its integrity check, and removes or
 * copies a file together with its rollback journal.
 */
#include "safety_support.h"

#include <QFile>
#include <sqlite3.h>

QString integrity(const QString& path)
{
    sqlite3* db = nullptr;
    QString result = QStringLiteral("cannot open");
    // If the open fails, the result stays "cannot open", and the database handle still goes to
    // sqlite3_close.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* check = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr) == SQLITE_OK) {
            const int code = sqlite3_step(check);
            // Only the first row is taken: "ok" or the first complaint.
            result = code == SQLITE_ROW ? QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)))
                                        : QString::fromUtf8(sqlite3_errmsg(db));
        } else {
            result = QString::fromUtf8(sqlite3_errmsg(db));
        }
        sqlite3_finalize(check);
    }
    sqlite3_close(db);
    return result;
}

void remove_with_journal(const QString& path)
{
    QFile::remove(path + QStringLiteral("-journal"));
    QFile::remove(path);
}

void copy_file(const QString& from, const QString& to)
{
    // The target's journal goes too, so no leftover journal sits beside the copy.
    remove_with_journal(to);
    QFile::copy(from, to);
}
