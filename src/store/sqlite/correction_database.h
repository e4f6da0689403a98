#pragma once
// The correction file: tables Barême (the scale it was made from) and Candidats (one row per
// copy: Numéro, one Single field per question in barême order, Minoration).
#include "database.h"
#include "recordset.h"

#include "bareme/bareme.h"

inline const QString kCandidatsTable = QStringLiteral("Candidats");
inline const QString kBaremeTable = QStringLiteral("Barême");
inline const QString kNumeroField = QStringLiteral("Numéro");
inline const QString kMinorationField = QStringLiteral("Minoration");
// The history of changes: five columns that every version since its first writes (time,
// reference, field, old and new value), and beside it, row for row, what later versions add.
inline const QString kHistoryTable = QStringLiteral("Historique");
inline const QString kHistoryDetailsTable = QStringLiteral("HistoriqueDétail");
// Facts about the exam that are not marks ("Note sur", "Arrondi"…), one row per key; made at the
// first write of one, so a file without it opens as before and older versions ignore it.
inline const QString kReglagesTable = QStringLiteral("Réglages");
// The exam's pictures (exam_pages.h), made together by the first write that needs one of them,
// so a file without them opens as before: the printed sheets' setup (one row), the copies
// printed, the subject's page images, and the scanned pages of the copies (one row each, the
// image last so that a listing never reads it).
inline const QString kSheetTable = QStringLiteral("Impression");
inline const QString kPrintedCopiesTable = QStringLiteral("CopiesImprimées");
inline const QString kSubjectPagesTable = QStringLiteral("PagesSujet");
inline const QString kPagesTable = QStringLiteral("Pages");
// The subject page each page of the printed sheets carries ("Page" from 1, "Nom"), made at the
// first printing.
inline const QString kSheetPagesTable = QStringLiteral("PagesImprimées");
// Marks the file as ours ("VOXA"), so another program's SQLite file is never taken for one.
constexpr qint32 kCorrectionApplicationId = 0x564F5841;
constexpr int kCorrectionSchemaVersion = 1;
// SQLite's 2000 columns, read with the row id: Numéro, the questions, Minoration.
constexpr int kMaxCorrectionQuestions = 1997;

// Creates the file at `path` (it must not exist) from the barême, in one transaction.
// A barême whose questions a correction cannot hold is refused before any file is made.
Status create_correction_db(const Bareme& bareme, const QString& path);

// Opens an existing correction. Anything that is not one (another file type, another program's
// database, missing tables, a damaged file) is refused before a byte of it is written, and so is
// a file whose schema holds a trigger, view, index or table this program does not make.
Result<std::unique_ptr<Database>> open_correction_db(const QString& path);

// Makes the pictures' tables that are missing; inside the caller's write transaction.
Status make_picture_tables(Database& db);

// The Barême rows as questions, image paths made full against the database's directory.
// On failure `questions` keeps the rows read so far.
Status read_bareme_table(Database& db, QVector<BaremeQuestion>* questions);
// Writes the questions over the Barême rows, row i from question i, all or nothing.
Status write_bareme_table(Database& db, const QVector<BaremeQuestion>& questions);
