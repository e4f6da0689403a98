#pragma once
// The exam's pictures on the server (schema.sql: sheet_setups, printed_copies, subject_pages,
// pages): the writes as the schema's functions take them, for an open exam and for one being
// published, inside the publishing transaction.
#include "pg_connection.h"
#include "store/exam_store.h"

#include <QJsonArray>
#include <functional>

// Runs one statement on the connection at hand.
using PgRun = std::function<Result<PgRows>(const char* sql, const QVector<PgParam>& params)>;

// Each checked first (exam_pages.h), then sent; a refusal of the server's is its error.
Status put_sheet_setup(const PgRun& run, int exam, const SheetSetup& setup);
Status put_printed_copies(const PgRun& run, int exam, const QVector<PrintedCopy>& copies);
Status put_subject_pages(const PgRun& run, int exam, const QVector<SubjectPage>& pages);
Result<PageStored> put_scanned_page(const PgRun& run, int exam, const ScannedPage& page);
Status put_sheet_pages(const PgRun& run, int exam, const QStringList& names);
// Every picture of another store's exam, the scanned pages read one at a time.
Status put_pictures(const PgRun& run, int exam, const ExamPictures& pictures);

// A list as one compact JSON text, as the schema's functions take lists (server_store.cpp).
QString json_text(const QJsonArray& array);

// Whether the database holds the pictures' tables: one installed before them does not.
Result<bool> keeps_pictures(PgConnection& pg);
// Whether it holds the sheet's pages (and the scale's maximum, of the same block).
Result<bool> keeps_sheet_pages(PgConnection& pg);
