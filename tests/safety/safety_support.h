#pragma once
// Checks shared by the safety tests: what a correction file holds, read with the plain C API.
#include <QString>

// "ok" when the file passes PRAGMA integrity_check, otherwise its first complaint.
QString integrity(const QString& path);
// Removes the file and the journal SQLite may have left beside it.
void remove_with_journal(const QString& path);
// Copies `from` over `to` (and no journal).
void copy_file(const QString& from, const QString& to);
