#pragma once
// The history of a correction: one row for every mark, penalty, rename and deletion, written in
// the same transaction as the change itself, so it costs no sync of its own. The analysis window
// and the export do not read it.
#include "correction/db/database.h"

#include <QVariant>

inline const QString kHistoryTable = QStringLiteral("Historique");

struct HistoryEntry {
    QString reference;
    QString field;       // the question's name, "Minoration", or "Numéro" for a rename or a deletion
    QVariant old_value;  // Null when there was none
    QVariant new_value;  // Null when cleared, or for a deletion
};

// Adds the table to a correction made before it existed; nothing when it is there.
Status ensure_history_table(Database& db);
// Appends the entry stamped with the time (UTC, to the millisecond).
Status append_history(Database& db, const HistoryEntry& entry);
