// The exam's pictures in the correction file: tables Impression, CopiesImprimées, PagesSujet and
// Pages (correction_database.h). A file made before them reads as having none.
#include "sqlite_store.h"

#include "store/sqlite/correction_database.h"
#include "store/sqlite/sql_steps.h"

namespace {

// Wraps a validator's message as a kInvalidArgument failure; callers run these checks before their
// writes begin.
Status refused(const QString& why) { return Status::failure(db_error::kInvalidArgument, why); }

// Every column of a page but its image, in the order page_of_row() reads them.
const QString kPageColumns = QStringLiteral("\"Id\", \"Etat\", \"Copie\", \"Page\", \"Source\", \"IndexSource\", \"Empreinte\", "
                                            "\"Format\", \"M11\", \"M12\", \"M21\", \"M22\", \"Dx\", \"Dy\", \"Signalée\"");

// Columns are read by position and must follow kPageColumns: 0 Id, 1 Etat, 2 Copie, 3 Page, 4
// Source, 5 IndexSource, 6 Empreinte, 7 Format, 8 to 13 the six transform values M11, M12, M21,
// M22, Dx, Dy, then 14 Signalée.
ScannedPage page_of_row(const Statement& row)
{
    ScannedPage page;
    page.id = row.column_int64(0);
    const qint64 state = row.column_int64(1);
    // A state another tool wrote that no version knows waits for the teacher's word.
    page.state = state >= int(PageState::kFiled) && state <= int(PageState::kDiscarded) ? PageState(state) : PageState::kUnrecognised;
    page.copy = int(row.column_int64(2));
    page.page = int(row.column_int64(3));
    page.source = row.column_text(4);
    page.source_index = int(row.column_int64(5));
    page.hash = row.column_blob(6);
    // Format is kept as text and read back as Latin-1 bytes, matching the QString::fromLatin1 that
    // put_scanned_page writes it with.
    page.format = row.column_text(7).toLatin1();
    for (int i = 0; i < 6; ++i)
        page.transform[size_t(i)] = row.column_double(8 + i); // text such as 'NaN' reads as 0
    page.flagged = row.column_int64(14) != 0;
    // Unreadable is not stored; it is worked out from the transform on each read.
    page.unreadable = page_transform_fault(page.transform);
    return page;
}

// One blob of a row, or an empty array when there is no such row.
Result<QByteArray> blob_of(Database& db, const QString& sql, const QVariant& key)
{
    auto row = first_row(db, sql, {key});
    if (!row)
        return row.status();
    return *row ? (*row)->column_blob(0) : QByteArray();
}

} // namespace

Result<SheetSetup> SqliteStore::sheet_setup()
{
    // A file without the Impression table has no setup yet, which is a default SheetSetup rather
    // than an error; only the row with Ligne 1 is ever read or written.
    if (!db_->has_table(kSheetTable))
        return SheetSetup{};
    auto row = first_row(*db_, QStringLiteral("SELECT \"Examen\", \"Papier\" FROM \"Impression\" WHERE \"Ligne\" = 1"), {});
    if (!row)
        return row.status();
    // The table can exist with no row yet; that also reads as no setup.
    if (!*row)
        return SheetSetup{};
    // SQLite's integers are signed: the id's 64 bits are kept as they are.
    return SheetSetup{uint64_t((*row)->column_int64(0)), (*row)->column_text(1)};
}

Status SqliteStore::write_sheet_setup(const SheetSetup& setup)
{
    // The setup is checked before the transaction starts; inside it the picture tables are made
    // first, so a file made before them gains them before the row is written.
    if (const QString fault = sheet_setup_fault(setup); !fault.isEmpty())
        return refused(fault);
    return db_->transaction([&]() -> Status {
        if (Status made = make_picture_tables(*db_); !made)
            return made;
        return put_sheet_setup(setup);
    });
}

Status SqliteStore::put_sheet_setup(const SheetSetup& setup)
{
    // The exam id is fixed once set. With 42 kept, a setup with 42 rewrites the row, so only the
    // paper changes; a setup with 7 is a conflict; with 0 kept or no row, any id is written.
    auto kept = first_row(*db_, QStringLiteral("SELECT \"Examen\" FROM \"Impression\" WHERE \"Ligne\" = 1"), {});
    if (!kept)
        return kept.status();
    // An id of 0 (another tool's) is none: it was never printed.
    const uint64_t kept_id = *kept ? uint64_t((*kept)->column_int64(0)) : 0;
    if (kept_id != 0 && kept_id != setup.exam_id)
        return Status::failure(store_error::kConflict,
                               QStringLiteral("Cet examen a déjà son identifiant : les copies imprimées le portent."));
    // INSERT OR REPLACE on Ligne 1 keeps the table to the single row that sheet_setup reads.
    return execute(*db_, QStringLiteral("INSERT OR REPLACE INTO \"Impression\" (\"Ligne\", \"Examen\", \"Papier\") VALUES (1, ?1, ?2)"),
                   {qint64(setup.exam_id), setup.paper});
}

Result<QVector<PrintedCopy>> SqliteStore::printed_copies()
{
    QVector<PrintedCopy> copies;
    if (!db_->has_table(kPrintedCopiesTable))
        return copies;
    // Listed by copy number; a Candidat of 0 stands for no candidate yet, as give_copy_candidate
    // tests.
    auto rows = bound(*db_, QStringLiteral("SELECT \"Copie\", \"Candidat\" FROM \"CopiesImprimées\" ORDER BY \"Copie\""), {});
    if (!rows)
        return rows.status();
    const Status read = each_row(*db_, **rows, [&](const Statement& row) {
        copies << PrintedCopy{int(row.column_int64(0)), row.column_int64(1)};
    });
    if (!read)
        return read;
    return copies;
}

Status SqliteStore::add_printed_copies(const QVector<PrintedCopy>& copies)
{
    // The list is checked first; the tables are made and count_pictures_write runs before any copy
    // is inserted, all in one transaction.
    if (const QString fault = printed_copies_fault(copies); !fault.isEmpty())
        return refused(fault);
    return db_->transaction([&]() -> Status {
        if (Status made = make_picture_tables(*db_); !made)
            return made;
        if (Status counted = count_pictures_write(); !counted)
            return counted;
        return put_printed_copies(copies);
    });
}

Status SqliteStore::put_printed_copies(const QVector<PrintedCopy>& copies)
{
    // Copies are checked and inserted one at a time, so a copy number repeated within the list
    // finds its own earlier insert and fails as a conflict.
    for (const PrintedCopy& copy : copies) {
        auto kept = first_row(*db_, QStringLiteral("SELECT 1 FROM \"CopiesImprimées\" WHERE \"Copie\" = ?1"), {copy.copy});
        if (!kept)
            return kept.status();
        if (*kept)
            return Status::failure(store_error::kConflict, QStringLiteral("La copie %1 est déjà imprimée.").arg(copy.copy));
        if (Status added = execute(*db_, QStringLiteral("INSERT INTO \"CopiesImprimées\" (\"Copie\", \"Candidat\") VALUES (?1, ?2)"),
                                   {copy.copy, copy.candidate});
            !added)
            return added;
    }
    return {};
}

Result<qint64> SqliteStore::give_copy_candidate(int copy, const QString& reference)
{
    qint64 id = 0;
    // The copy must already be printed and still have Candidat 0; the candidate is then inserted
    // and linked to it within the same transaction.
    const Status given = db_->transaction([&]() -> Status {
        if (Status made = make_picture_tables(*db_); !made)
            return made;
        auto kept = first_row(*db_, QStringLiteral("SELECT \"Candidat\" FROM \"CopiesImprimées\" WHERE \"Copie\" = ?1"), {copy});
        if (!kept)
            return kept.status();
        if (!*kept)
            return Status::failure(store_error::kConflict, copy_not_printed(copy));
        if ((*kept)->column_int64(0) != 0)
            return Status::failure(store_error::kConflict, QStringLiteral("La copie %1 a déjà son candidat.").arg(copy));
        auto added = insert_candidate(reference, change_source::kScans);
        if (!added)
            return added.status();
        id = *added;
        // An id of 0 from insert_candidate ends the transaction with success, but nothing is
        // counted or linked, and the caller receives 0.
        if (id == 0)
            return {};
        if (Status counted = count_pictures_write(); !counted)
            return counted;
        return execute(*db_, QStringLiteral("UPDATE \"CopiesImprimées\" SET \"Candidat\" = ?1 WHERE \"Copie\" = ?2"), {id, copy});
    });
    if (!given)
        return given;
    return id;
}

Result<QStringList> SqliteStore::subject_page_names()
{
    QStringList names;
    if (!db_->has_table(kSubjectPagesTable))
        return names;
    // Names come in their Ordre, the order put_subject_pages wrote them in.
    auto rows = bound(*db_, QStringLiteral("SELECT \"Nom\" FROM \"PagesSujet\" ORDER BY \"Ordre\""), {});
    if (!rows)
        return rows.status();
    if (Status read = each_row(*db_, **rows, [&](const Statement& row) { names << row.column_text(0); }); !read)
        return read;
    return names;
}

Result<QByteArray> SqliteStore::subject_page(const QString& name)
{
    // A missing table, or a name not found, gives an empty array rather than an error.
    if (!db_->has_table(kSubjectPagesTable))
        return QByteArray();
    return blob_of(*db_, QStringLiteral("SELECT \"Image\" FROM \"PagesSujet\" WHERE \"Nom\" = ?1"), name);
}

Status SqliteStore::write_subject_pages(const QVector<SubjectPage>& pages)
{
    if (const QString fault = subject_pages_fault(pages); !fault.isEmpty())
        return refused(fault);
    return db_->transaction([&]() -> Status {
        if (Status made = make_picture_tables(*db_); !made)
            return made;
        return put_subject_pages(pages);
    });
}

Status SqliteStore::put_subject_pages(const QVector<SubjectPage>& pages)
{
    // The whole list is replaced: every row is deleted, then the pages are inserted with Ordre 1
    // to n in vector order, so an empty vector leaves the table empty.
    if (Status cleared = db_->exec(QStringLiteral("DELETE FROM \"PagesSujet\"")); !cleared)
        return cleared;
    for (int i = 0; i < pages.size(); ++i)
        if (Status added = execute(*db_, QStringLiteral("INSERT INTO \"PagesSujet\" (\"Ordre\", \"Nom\", \"Image\") VALUES (?1, ?2, ?3)"),
                                   {i + 1, pages[i].name, pages[i].bytes});
            !added)
            return added;
    return {};
}

Result<QStringList> SqliteStore::sheet_pages()
{
    QStringList names;
    if (!db_->has_table(kSheetPagesTable))
        return names;
    // Ordered by Page, the number put_sheet_pages gives each name as it appends it.
    auto rows = bound(*db_, QStringLiteral("SELECT \"Nom\" FROM \"PagesImprimées\" ORDER BY \"Page\""), {});
    if (!rows)
        return rows.status();
    if (Status read = each_row(*db_, **rows, [&](const Statement& row) { names << row.column_text(0); }); !read)
        return read;
    // Another tool's list that this program would not write is none: today's computation holds.
    if (!sheet_pages_fault(names).isEmpty())
        names.clear();
    return names;
}

Status SqliteStore::write_sheet_pages(const QStringList& names)
{
    if (const QString fault = sheet_pages_fault(names); !fault.isEmpty())
        return refused(fault);
    // No make_picture_tables here: put_sheet_pages creates its own table.
    return db_->transaction([&] { return put_sheet_pages(names); });
}

Status SqliteStore::put_sheet_pages(const QStringList& names)
{
    // The table is created before sheet_pages() is read back, so that read finds it and sees the
    // rows already kept.
    if (Status made = db_->exec(QStringLiteral("CREATE TABLE IF NOT EXISTS \"PagesImprimées\" (\"Page\" INTEGER PRIMARY KEY, "
                                               "\"Nom\" TEXT NOT NULL UNIQUE)"));
        !made)
        return made;
    auto kept = sheet_pages();
    if (!kept)
        return kept.status();
    // Names may only be appended. With A, B kept: A, B, C adds C; B, A, C is a conflict; A alone
    // is also a conflict, because mid(0, 2) gives A, which differs from A, B, so shortening the
    // list is refused.
    if (names.mid(0, kept->size()) != *kept)
        return Status::failure(store_error::kConflict,
                               QStringLiteral("Les pages des copies-réponses imprimées ne peuvent plus changer de place."));
    // An unchanged list writes nothing and skips count_pictures_write.
    if (names.size() == kept->size())
        return {};
    if (Status counted = count_pictures_write(); !counted)
        return counted;
    // New names continue the numbering: with two kept, the third name goes in as Page 3.
    for (qsizetype i = kept->size(); i < names.size(); ++i)
        if (Status added = execute(*db_, QStringLiteral("INSERT INTO \"PagesImprimées\" (\"Page\", \"Nom\") VALUES (?1, ?2)"),
                                   {int(i + 1), names[i]});
            !added)
            return added;
    return {};
}

Result<QVector<ScannedPage>> SqliteStore::scanned_pages()
{
    QVector<ScannedPage> pages;
    if (!db_->has_table(kPagesTable))
        return pages;
    // Only kPageColumns are selected, so listing pages never loads their images; images come one
    // at a time through scanned_page_bytes.
    auto rows = bound(*db_, QStringLiteral("SELECT ") + kPageColumns + QStringLiteral(" FROM \"Pages\" ORDER BY \"Id\""), {});
    if (!rows)
        return rows.status();
    if (Status read = each_row(*db_, **rows, [&](const Statement& row) { pages << page_of_row(row); }); !read)
        return read;
    return pages;
}

Result<QByteArray> SqliteStore::scanned_page_bytes(qint64 id)
{
    // The size first: SQLite tells a blob's length without reading it. A file that cannot be read
    // says so (a file without the pages' table lists none, so none is asked for).
    auto size = first_row(*db_, QStringLiteral("SELECT length(\"Image\") FROM \"Pages\" WHERE \"Id\" = ?1"), {id});
    if (!size)
        return size.status();
    if (!*size || (*size)->column_int64(0) == 0)
        return Error{db_error::kNoCurrentRecord, scanned_page_missing(id), {}};
    if (const QString fault = page_image_size_fault((*size)->column_int64(0)); !fault.isEmpty())
        return Error{store_error::kTooLarge, fault, {}};
    // Only reached after the size check has passed, so the blob read is never one the size check
    // refused.
    return blob_of(*db_, QStringLiteral("SELECT \"Image\" FROM \"Pages\" WHERE \"Id\" = ?1"), id);
}

Result<PageStored> SqliteStore::store_scanned_page(const ScannedPage& page)
{
    if (const QString fault = scanned_page_fault(page); !fault.isEmpty())
        return refused(fault);
    // The lambda fills this result, so the caller gets both the put's outcome and the status of
    // the transaction as a whole.
    Result<PageStored> stored = PageStored{};
    const Status written = db_->transaction([&]() -> Status {
        if (Status made = make_picture_tables(*db_); !made)
            return made;
        stored = put_scanned_page(page);
        // A page already kept under the same hash writes nothing, so no write is counted; the
        // existing id and state go back with already set.
        if (stored && !stored->already)
            return count_pictures_write();
        return stored.status();
    });
    if (!written)
        return written;
    return stored;
}

// The state of a page kept; missing and filed pages refused, as the teacher's word needs.
Result<PageState> SqliteStore::unfiled_page_state(qint64 id)
{
    if (!db_->has_table(kPagesTable))
        return Error{db_error::kNoCurrentRecord, scanned_page_missing(id), {}};
    auto row = first_row(*db_, QStringLiteral("SELECT \"Etat\" FROM \"Pages\" WHERE \"Id\" = ?1"), {id});
    if (!row)
        return row.status();
    if (!*row)
        return Error{db_error::kNoCurrentRecord, scanned_page_missing(id), {}};
    // Any state but kFiled comes back as it is stored, including kDouble and kDiscarded.
    const auto state = PageState((*row)->column_int64(0));
    if (state == PageState::kFiled)
        return Error{store_error::kConflict, scanned_page_filed_already(), {}};
    return state;
}

Status SqliteStore::file_scanned_page(qint64 id, int copy, int page, const std::array<double, 6>& m)
{
    // The filing is checked before the transaction starts; inside it the page must exist and must
    // not be filed already.
    if (const QString fault = page_filing_fault(copy, page, m); !fault.isEmpty())
        return refused(fault);
    return db_->transaction([&]() -> Status {
        if (auto state = unfiled_page_state(id); !state)
            return state.status();
        if (Status counted = count_pictures_write(); !counted)
            return counted;
        // Any page already filed at this copy and page drops to kDouble first. The order matters:
        // if this page were filed first, the same UPDATE would then match it and demote it too.
        if (Status moved = execute(*db_, QStringLiteral("UPDATE \"Pages\" SET \"Etat\" = ?1 WHERE \"Copie\" = ?2 AND \"Page\" = ?3 AND \"Etat\" = ?4"),
                                   {int(PageState::kDouble), copy, page, int(PageState::kFiled)});
            !moved)
            return moved;
        // Filing writes the new place and transform and clears the Signalée flag in one statement.
        return execute(*db_,
                       QStringLiteral("UPDATE \"Pages\" SET \"Etat\" = ?1, \"Copie\" = ?2, \"Page\" = ?3, \"M11\" = ?4, \"M12\" = ?5, "
                                      "\"M21\" = ?6, \"M22\" = ?7, \"Dx\" = ?8, \"Dy\" = ?9, \"Signalée\" = 0 WHERE \"Id\" = ?10"),
                       {int(PageState::kFiled), copy, page, m[0], m[1], m[2], m[3], m[4], m[5], id});
    });
}

Status SqliteStore::discard_scanned_page(qint64 id)
{
    // A missing or already filed page is refused; any other state, kDouble included, may be
    // discarded.
    return db_->transaction([&]() -> Status {
        if (auto state = unfiled_page_state(id); !state)
            return state.status();
        if (Status counted = count_pictures_write(); !counted)
            return counted;
        return execute(*db_, QStringLiteral("UPDATE \"Pages\" SET \"Etat\" = ?1 WHERE \"Id\" = ?2"), {int(PageState::kDiscarded), id});
    });
}

Status SqliteStore::move_scanned_page(qint64 id, int copy, int page)
{
    // The identity transform is passed only so page_filing_fault checks the copy and page; the
    // stored transform is left as it is.
    if (const QString fault = page_filing_fault(copy, page, {1, 0, 0, 1, 0, 0}); !fault.isEmpty())
        return refused(fault);
    return db_->transaction([&]() -> Status {
        if (!db_->has_table(kPagesTable))
            return Status::failure(db_error::kNoCurrentRecord, scanned_page_missing(id));
        auto row = first_row(*db_, QStringLiteral("SELECT \"Etat\" FROM \"Pages\" WHERE \"Id\" = ?1"), {id});
        if (!row)
            return row.status();
        if (!*row)
            return Status::failure(db_error::kNoCurrentRecord, scanned_page_missing(id));
        // Only a filed page can be moved; an unfiled one must be filed through file_scanned_page
        // instead.
        if (PageState((*row)->column_int64(0)) != PageState::kFiled)
            return Status::failure(store_error::kConflict, scanned_page_not_filed());
        auto printed = first_row(*db_, QStringLiteral("SELECT 1 FROM \"CopiesImprimées\" WHERE \"Copie\" = ?1"), {copy});
        if (!printed)
            return printed.status();
        // The target copy must be printed, as with a candidate being given.
        if (!*printed)
            return Status::failure(store_error::kConflict, copy_not_printed(copy));
        if (Status counted = count_pictures_write(); !counted)
            return counted;
        // Id <> ?5 keeps the moving page out of the demotion, so moving a page onto its own place
        // leaves it filed.
        if (Status moved = execute(*db_, QStringLiteral("UPDATE \"Pages\" SET \"Etat\" = ?1 WHERE \"Copie\" = ?2 AND \"Page\" = ?3 "
                                                        "AND \"Etat\" = ?4 AND \"Id\" <> ?5"),
                                   {int(PageState::kDouble), copy, page, int(PageState::kFiled), id});
            !moved)
            return moved;
        // Etat stays kFiled and the transform is kept; only the place changes, and the flag is
        // cleared.
        return execute(*db_, QStringLiteral("UPDATE \"Pages\" SET \"Copie\" = ?1, \"Page\" = ?2, \"Signalée\" = 0 WHERE \"Id\" = ?3"),
                       {copy, page, id});
    });
}

Result<PageStored> SqliteStore::put_scanned_page(const ScannedPage& page)
{
    // The hash (Empreinte) identifies a page: a second store of the same image returns the first
    // one's id and state and inserts nothing.
    auto before = first_row(*db_, QStringLiteral("SELECT \"Id\", \"Etat\" FROM \"Pages\" WHERE \"Empreinte\" = ?1"), {page.hash});
    if (!before)
        return before.status();
    if (*before)
        return PageStored{(*before)->column_int64(0), PageState((*before)->column_int64(1)), true};
    PageStored stored;
    stored.state = page.state;
    // A filed page whose copy and page are already taken is stored as kDouble, and the page filed
    // before it stays filed.
    if (page.state == PageState::kFiled) {
        auto filed = first_row(*db_, QStringLiteral("SELECT 1 FROM \"Pages\" WHERE \"Copie\" = ?1 AND \"Page\" = ?2 AND \"Etat\" = ?3"),
                               {page.copy, page.page, int(PageState::kFiled)});
        if (!filed)
            return filed.status();
        if (*filed)
            stored.state = PageState::kDouble;
    }
    const auto& m = page.transform;
    if (Status added = execute(*db_,
                               QStringLiteral("INSERT INTO \"Pages\" (\"Etat\", \"Copie\", \"Page\", \"Source\", \"IndexSource\", "
                                              "\"Empreinte\", \"Format\", \"M11\", \"M12\", \"M21\", \"M22\", \"Dx\", \"Dy\", "
                                              "\"Signalée\", \"Image\") "
                                              "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)"),
                               {int(stored.state), page.copy, page.page, page.source, page.source_index, page.hash,
                                QString::fromLatin1(page.format), m[0], m[1], m[2], m[3], m[4], m[5], page.flagged, page.bytes});
        !added)
        return added;
    // Read right after the INSERT on the same connection, so it is the new row's Id.
    stored.id = sqlite3_last_insert_rowid(db_->handle());
    return stored;
}

Status SqliteStore::put_pictures(const ExamPictures& pictures)
{
    // Empty pictures write nothing, not even the tables.
    if (pictures.empty())
        return {};
    // An exam id of 0 means no setup to copy, matching put_sheet_setup's reading of 0 as never
    // printed, so it is neither checked nor written.
    for (const QString& fault : {pictures.setup.exam_id ? sheet_setup_fault(pictures.setup) : QString(),
                                 printed_copies_fault(pictures.copies), subject_pages_fault(pictures.subject)})
        if (!fault.isEmpty())
            return refused(fault);
    if (Status made = make_picture_tables(*db_); !made)
        return made;
    if (pictures.setup.exam_id)
        if (Status setup = put_sheet_setup(pictures.setup); !setup)
            return setup;
    if (Status copies = put_printed_copies(pictures.copies); !copies)
        return copies;
    if (Status subject = put_subject_pages(pictures.subject); !subject)
        return subject;
    // An empty sheet-page list is skipped, because put_sheet_pages would refuse it against a kept
    // list that is not empty.
    if (!pictures.sheet_pages.isEmpty())
        if (Status sheet = put_sheet_pages(pictures.sheet_pages); !sheet)
            return sheet;
    // Each page is taken by value, so filling in its bytes leaves pictures.pages unchanged; its id
    // is the one its bytes are fetched under.
    for (ScannedPage page : pictures.pages) {
        auto bytes = pictures.page_bytes(page.id);
        if (!bytes)
            return bytes.status();
        page.bytes = std::move(bytes).value();
        page = copied_page(std::move(page));
        // The check runs after copied_page, so it sees the page exactly as it will be written; a
        // refusal here stops the loop.
        if (const QString fault = scanned_page_fault(page); !fault.isEmpty())
            return refused(fault);
        // A page whose hash is already kept passes without a write, as put_scanned_page returns it
        // with already set.
        if (auto stored = put_scanned_page(page); !stored)
            return stored.status();
    }
    return {};
}
