/*
 * Turns SQLite result codes into the program's Error values with a French description;
 * sqlite_status also lets the success codes through.
 */
#include "db_errors.h"

#include <sqlite3.h>

namespace {

QString french_description(int code, const QString& engine_text)
{
    // Extended codes keep the primary code in their low byte: SQLITE_IOERR_WRITE is 10 | (3 << 8)
    // = 778, which masks to 10, SQLITE_IOERR.
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return QStringLiteral("Le fichier est verrouillé par un autre programme.");
    case SQLITE_READONLY: return QStringLiteral("Le fichier est en lecture seule.");
    case SQLITE_FULL: return QStringLiteral("Le disque est plein.");
    case SQLITE_IOERR: return QStringLiteral("Erreur de lecture ou d'écriture du fichier.");
    case SQLITE_CANTOPEN: return QStringLiteral("Impossible d'ouvrir le fichier.");
    case SQLITE_PERM:
    case SQLITE_AUTH: return QStringLiteral("Accès au fichier refusé.");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return QStringLiteral("Le fichier est endommagé ou n'est pas une correction.");
    case SQLITE_CONSTRAINT: return QStringLiteral("Valeur refusée par la base : ") + engine_text;
    default: return QStringLiteral("Erreur de la base : ") + engine_text;
    }
}

} // namespace

Error sqlite_error(sqlite3* db, int code)
{
    // Without a handle, as after an open that returned none, only the generic text of the code is
    // available. The Error keeps the full extended code.
    const QString engine_text = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(code));
    return Error{code, french_description(code, engine_text), {}};
}

Status sqlite_status(sqlite3* db, int code)
{
    // DONE and ROW are results of stepping a statement, not failures.
    if (code == SQLITE_OK || code == SQLITE_DONE || code == SQLITE_ROW)
        return {};
    return Status(sqlite_error(db, code));
}
