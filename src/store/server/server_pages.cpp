/*
 * Writes and reads an exam's pictures on the database server: the sheet setup, the printed copies,
 * the subject pages, the sheet's page names and the scanned pages. Each free put_* function first
 * runs its *_fault check, then calls one server function through a PgRun. The same code therefore
 * serves an open exam, through runner() and ServerStore::exec with its reconnection, and
 * publish(), through the connection holding its transaction. ServerStore's methods first consult
 * the keeps_pictures_ and keeps_sheet_pages_ flags set at open, so an older database gets empty
 * reads or a refusal. owners_only() turns the server's permission refusal into the program's own
 * message.
 */
#include "server_pages.h"

#include "server_store.h"

#include <QJsonArray>

namespace {

// A check's fault text becomes a kServer failure, and nothing is sent to the server.
Status refused(const QString& why) { return Status::failure(server_error::kServer, why); }

// Bytes as a bytea parameter: the hex form, which takes no escaping.
QString bytea_param(const QByteArray& bytes) { return QStringLiteral("\\x") + QString::fromLatin1(bytes.toHex()); }

// A bytea cell read as encode(…, 'hex').
QByteArray bytes_of(const PgRows& rows, int row, int column) { return QByteArray::fromHex(rows.bytes(row, column)); }

// Builds a server array literal from items already formatted, with no quoting: {"3","7"} gives
// "{3,7}", and an empty list gives "{}". Every caller here passes numbers only, so no element
// needs quoting.
QString array_param(const QStringList& items) { return u'{' + items.join(u',') + u'}'; }

// The pages' columns but the image, in the order page_of() reads them.
constexpr const char* kPageColumns = "id, state, copy, page, source, source_index, encode(hash, 'hex'), format, transform[1], "
                                     "transform[2], transform[3], transform[4], transform[5], transform[6], flagged";

// The column indices follow kPageColumns: 0 id, 1 state, 2 copy, 3 page, 4 source, 5 source_index,
// 6 the hex hash, 7 format, 8 to 13 the six transform entries, 14 flagged.
ScannedPage page_of(const PgRows& rows, int row)
{
    ScannedPage page;
    page.id = rows.integer(row, 0);
    page.state = PageState(rows.integer(row, 1)); // the table's check keeps it a known state
    page.copy = int(rows.integer(row, 2));
    page.page = int(rows.integer(row, 3));
    page.source = rows.text(row, 4);
    page.source_index = int(rows.integer(row, 5));
    // The hash arrives hex-encoded from encode() and is decoded here; the format is taken as the
    // raw bytes of its text.
    page.hash = bytes_of(rows, row, 6);
    page.format = rows.bytes(row, 7);
    for (int i = 0; i < 6; ++i)
        page.transform[size_t(i)] = rows.text(row, 8 + i).toDouble(); // 'NaN', 'Infinity' or NULL read as 0
    // A boolean column comes back as the text 't' or 'f', so only 't' means flagged.
    page.flagged = rows.text(row, 14) == QLatin1String("t");
    // unreadable is not stored on the server: it is derived from the transform just read.
    page.unreadable = page_transform_fault(page.transform);
    return page;
}

} // namespace

Result<bool> keeps_pictures(PgConnection& pg)
{
    // to_regclass yields NULL for a table that does not exist, instead of failing, so this query
    // also works on a database installed before the pictures' tables.
    auto found = pg.exec("SELECT to_regclass('voxa.pages') IS NOT NULL");
    if (!found)
        return found.status();
    return found->text(0, 0) == QLatin1String("t");
}

Result<bool> keeps_sheet_pages(PgConnection& pg)
{
    // Same probe as keeps_pictures(), for the sheet pages' table.
    auto found = pg.exec("SELECT to_regclass('voxa.sheet_pages') IS NOT NULL");
    if (!found)
        return found.status();
    return found->text(0, 0) == QLatin1String("t");
}

Status put_sheet_pages(const PgRun& run, int exam, const QStringList& names)
{
    if (const QString fault = sheet_pages_fault(names); !fault.isEmpty())
        return refused(fault);
    QJsonArray list;
    for (const QString& name : names)
        list.append(name);
    // The names travel as one JSON array and are unnested WITH ORDINALITY, ordered by n, so the
    // server's array keeps the list's order.
    auto written = run("SELECT voxa.write_sheet_pages($1, "
                       "ARRAY(SELECT v FROM jsonb_array_elements_text($2::jsonb) WITH ORDINALITY AS t(v, n) ORDER BY n))",
                       {QString::number(exam), json_text(list)});
    if (!written)
        return written.status();
    // The server answers 't' once the names are written. Any other answer means the printed sheets
    // already fix their pages, and that is reported as a conflict rather than a server error.
    if (written->text(0, 0) != QLatin1String("t"))
        return Status::failure(store_error::kConflict,
                               QStringLiteral("Les pages des copies-réponses imprimées ne peuvent plus changer de place."));
    return {};
}

Status put_sheet_setup(const PgRun& run, int exam, const SheetSetup& setup)
{
    if (const QString fault = sheet_setup_fault(setup); !fault.isEmpty())
        return refused(fault);
    // bigint is signed: the id's 64 bits are sent as they are.
    auto written = run("SELECT voxa.write_sheet_setup($1, $2, $3)",
                       {QString::number(exam), QString::number(qint64(setup.exam_id)), setup.paper});
    if (!written)
        return written.status();
    // An answer other than 't' means the exam already carries another identifier, which its
    // printed copies bear; it is reported as a conflict.
    if (written->text(0, 0) != QLatin1String("t"))
        return Status::failure(store_error::kConflict,
                               QStringLiteral("Cet examen a déjà son identifiant : les copies imprimées le portent."));
    return {};
}

Status put_printed_copies(const PgRun& run, int exam, const QVector<PrintedCopy>& copies)
{
    if (const QString fault = printed_copies_fault(copies); !fault.isEmpty())
        return refused(fault);
    // Two parallel arrays go to the server: the nth copy number is paired with the nth candidate.
    QStringList numbers, candidates;
    for (const PrintedCopy& copy : copies) {
        numbers << QString::number(copy.copy);
        candidates << QString::number(copy.candidate);
    }
    auto added = run("SELECT voxa.add_printed_copies($1, $2::int[], $3::bigint[])",
                     {QString::number(exam), array_param(numbers), array_param(candidates)});
    if (!added)
        return added.status();
    // The server answers 0 when every copy was added, or else the number of a copy already
    // printed. For copies 3 and 4, with 4 already on the server, the answer 4 gives the conflict
    // about copy 4.
    if (const qint64 kept = added->integer(0, 0); kept != 0)
        return Status::failure(store_error::kConflict, QStringLiteral("La copie %1 est déjà imprimée.").arg(kept));
    return {};
}

Status put_subject_pages(const PgRun& run, int exam, const QVector<SubjectPage>& pages)
{
    if (const QString fault = subject_pages_fault(pages); !fault.isEmpty())
        return refused(fault);
    // The images travel as hex text inside a JSON array and are decoded by the server. Both arrays
    // are ordered by ordinality, so name i stays paired with image i.
    QJsonArray names, images;
    for (const SubjectPage& page : pages) {
        names.append(page.name);
        images.append(QString::fromLatin1(page.bytes.toHex()));
    }
    auto written = run("SELECT voxa.write_subject_pages($1, "
                       "ARRAY(SELECT v FROM jsonb_array_elements_text($2::jsonb) WITH ORDINALITY AS t(v, n) ORDER BY n), "
                       "ARRAY(SELECT decode(v, 'hex') FROM jsonb_array_elements_text($3::jsonb) WITH ORDINALITY AS t(v, n) ORDER BY n))",
                       {QString::number(exam), json_text(names), json_text(images)});
    return written ? Status() : written.status();
}

Result<PageStored> put_scanned_page(const PgRun& run, int exam, const ScannedPage& page)
{
    if (const QString fault = scanned_page_fault(page); !fault.isEmpty())
        return refused(fault);
    // 17 significant digits let each double be read back on the server exactly as it was sent.
    QStringList transform;
    for (const double value : page.transform)
        transform << QString::number(value, 'g', 17);
    // The hash and the image go as \x hex bytea parameters. The single row gives the page's id,
    // its state, and 't' when the server already held this page.
    auto stored = run("SELECT page_id, page_state, already FROM voxa.store_scanned_page($1, $2, $3, $4, $5, $6, $7, $8, "
                      "$9::float8[], $10, $11)",
                      {QString::number(exam), QString::number(int(page.state)), QString::number(page.copy),
                       QString::number(page.page), page.source, QString::number(page.source_index), bytea_param(page.hash),
                       QString::fromLatin1(page.format), array_param(transform),
                       page.flagged ? QStringLiteral("true") : QStringLiteral("false"), bytea_param(page.bytes)});
    if (!stored)
        return stored.status();
    return PageStored{stored->integer(0, 0), PageState(stored->integer(0, 1)), stored->text(0, 2) == QLatin1String("t")};
}

namespace {

// What the server's functions on one page answered: 0 done, 1 no such page, 2 the page is filed.
Status page_answer(const Result<PgRows>& answer, qint64 id)
{
    if (!answer)
        return answer.status();
    // Every answer other than 0 or 1 is taken as "the page is filed already".
    switch (answer->integer(0, 0)) {
    case 0:
        return {};
    case 1:
        return Status::failure(server_error::kServer, scanned_page_missing(id));
    default:
        return Status::failure(store_error::kConflict, scanned_page_filed_already());
    }
}

// The copy, the page and the transform are checked locally before sending; page_answer() then
// decodes the server's answer.
Status put_page_filing(const PgRun& run, int exam, qint64 id, int copy, int page, const std::array<double, 6>& transform)
{
    if (const QString fault = page_filing_fault(copy, page, transform); !fault.isEmpty())
        return refused(fault);
    QStringList values;
    for (const double value : transform)
        values << QString::number(value, 'g', 17);
    return page_answer(run("SELECT voxa.file_scanned_page($1, $2, $3, $4, $5::float8[])",
                           {QString::number(exam), QString::number(id), QString::number(copy), QString::number(page),
                            array_param(values)}),
                       id);
}

Status put_page_discarded(const PgRun& run, int exam, qint64 id)
{
    // There is nothing to check locally: the server's answer alone says whether the page existed
    // or was already filed.
    return page_answer(run("SELECT voxa.discard_scanned_page($1, $2)", {QString::number(exam), QString::number(id)}), id);
}

} // namespace

// The writes go in a fixed order: setup, copies, subject pages, sheet pages, then scanned pages.
// The first failure stops everything, and inside publish() that failure leads its caller to roll
// back. A setup with exam_id 0 is skipped, and so is each empty list.
Status put_pictures(const PgRun& run, int exam, const ExamPictures& pictures)
{
    if (pictures.setup.exam_id)
        if (Status setup = put_sheet_setup(run, exam, pictures.setup); !setup)
            return setup;
    if (!pictures.copies.isEmpty())
        if (Status copies = put_printed_copies(run, exam, pictures.copies); !copies)
            return copies;
    if (!pictures.subject.isEmpty())
        if (Status subject = put_subject_pages(run, exam, pictures.subject); !subject)
            return subject;
    if (!pictures.sheet_pages.isEmpty())
        if (Status sheet = put_sheet_pages(run, exam, pictures.sheet_pages); !sheet)
            return sheet;
    // The page is a local copy, so its image can be filled in without touching pictures. Each
    // image is fetched by the page's id and released at the end of its pass, so at most one image
    // is held at a time.
    for (ScannedPage page : pictures.pages) {
        auto bytes = pictures.page_bytes(page.id);
        if (!bytes)
            return bytes.status();
        page.bytes = std::move(bytes).value();
        if (auto stored = put_scanned_page(run, exam, copied_page(std::move(page))); !stored)
            return stored.status();
    }
    return {};
}

// The store's side: the pictures of the exam it opened.

Status ServerStore::pictures_kept() const
{
    // keeps_pictures_ is set by open(). read_rights() also uses this failure's message to explain
    // why the pages cannot be written.
    if (keeps_pictures_)
        return {};
    return Status::failure(server_error::kServer, QStringLiteral("Ce serveur ne peut pas encore garder les images de l'examen : "
                                                                 "demandez à l'administrateur d'y installer la dernière "
                                                                 "version des tables de VOXA."));
}

PgRun ServerStore::runner()
{
    // The lambda captures this and goes through ServerStore::exec, so each statement gets the
    // reconnection attempt. The returned PgRun must not outlive the store.
    return [this](const char* sql, const QVector<PgParam>& params) { return exec(sql, params); };
}

// The server refuses a marker's write; the window says why in the program's words.
Status ServerStore::owners_only(Status written) const
{
    // Only a kNotAllowed failure gets the program's wording; success and every other failure pass
    // through unchanged.
    if (!written && written.error().number == server_error::kNotAllowed)
        return Status::failure(server_error::kNotAllowed, kPagesOwnersOnly);
    return written;
}

Result<SheetSetup> ServerStore::sheet_setup()
{
    // A database without the pictures' tables, or an exam with no setup row, gives a default
    // SheetSetup, not an error.
    if (!keeps_pictures_)
        return SheetSetup{};
    auto row = exec("SELECT exam_id, paper FROM voxa.sheet_setups WHERE exam = $1", {QString::number(exam_id_)});
    if (!row)
        return row.status();
    if (row->rows() == 0)
        return SheetSetup{};
    // The bigint is read back signed and cast to uint64_t, which restores the 64 bits that
    // put_sheet_setup() sent unchanged.
    return SheetSetup{uint64_t(row->integer(0, 0)), row->text(0, 1)};
}

Status ServerStore::write_sheet_setup(const SheetSetup& setup)
{
    if (Status kept = pictures_kept(); !kept)
        return kept;
    return owners_only(put_sheet_setup(runner(), exam_id_, setup));
}

Result<QVector<PrintedCopy>> ServerStore::printed_copies()
{
    QVector<PrintedCopy> copies;
    if (!keeps_pictures_)
        return copies;
    // Ordered by copy number, so the list comes back in the same order on every read.
    auto rows = exec("SELECT copy, candidate FROM voxa.printed_copies WHERE exam = $1 ORDER BY copy", {QString::number(exam_id_)});
    if (!rows)
        return rows.status();
    for (int i = 0; i < rows->rows(); ++i)
        copies << PrintedCopy{int(rows->integer(i, 0)), rows->integer(i, 1)};
    return copies;
}

Status ServerStore::add_printed_copies(const QVector<PrintedCopy>& copies)
{
    if (Status kept = pictures_kept(); !kept)
        return kept;
    return owners_only(put_printed_copies(runner(), exam_id_, copies));
}

Result<qint64> ServerStore::give_copy_candidate(int copy, const QString& reference)
{
    if (Status kept = pictures_kept(); !kept)
        return kept;
    // The server function answers an outcome code and, on success, the candidate's id.
    auto given = exec("SELECT outcome, candidate_id FROM voxa.give_copy_candidate($1, $2, $3)",
                      {QString::number(exam_id_), QString::number(copy), reference});
    if (!given)
        return owners_only(given.status());
    // Outcome 0 gives the candidate's id. Outcome 1 gives 0, meaning no candidate. Outcome 2 means
    // the copy was never printed. Any other code means the copy already has its candidate.
    switch (given->integer(0, 0)) {
    case 0:
        return given->integer(0, 1);
    case 1:
        return qint64(0);
    case 2:
        return Error{store_error::kConflict, copy_not_printed(copy), {}};
    default:
        return Error{store_error::kConflict, QStringLiteral("La copie %1 a déjà son candidat.").arg(copy), {}};
    }
}

Result<QStringList> ServerStore::subject_page_names()
{
    QStringList names;
    if (!keeps_pictures_)
        return names;
    // Ordered by position, so the names come back in the order write_subject_pages() sent them.
    auto rows = exec("SELECT name FROM voxa.subject_pages WHERE exam = $1 ORDER BY position", {QString::number(exam_id_)});
    if (!rows)
        return rows.status();
    for (int i = 0; i < rows->rows(); ++i)
        names << rows->text(i, 0);
    return names;
}

Result<QByteArray> ServerStore::subject_page(const QString& name)
{
    if (!keeps_pictures_)
        return QByteArray();
    auto row = exec("SELECT encode(image, 'hex') FROM voxa.subject_pages WHERE exam = $1 AND name = $2",
                    {QString::number(exam_id_), name});
    if (!row)
        return row.status();
    // An unknown name gives an empty array, not an error.
    return row->rows() ? bytes_of(*row, 0, 0) : QByteArray();
}

Status ServerStore::write_subject_pages(const QVector<SubjectPage>& pages)
{
    if (Status kept = pictures_kept(); !kept)
        return kept;
    return owners_only(put_subject_pages(runner(), exam_id_, pages));
}

Result<QVector<ScannedPage>> ServerStore::scanned_pages()
{
    QVector<ScannedPage> pages;
    if (!keeps_pictures_)
        return pages;
    // The image column is left out of kPageColumns, so listing the pages transfers none of the
    // images; scanned_page_bytes() fetches them one at a time.
    const QByteArray sql = QByteArray("SELECT ") + kPageColumns + " FROM voxa.pages WHERE exam = $1 ORDER BY id";
    auto rows = exec(sql.constData(), {QString::number(exam_id_)});
    if (!rows)
        return rows.status();
    for (int i = 0; i < rows->rows(); ++i)
        pages << page_of(*rows, i);
    return pages;
}

Result<QByteArray> ServerStore::scanned_page_bytes(qint64 id)
{
    // The size first (the server tells it without reading the image): a page beyond the bound
    // is not sent at all.
    auto row = keeps_pictures_ ? exec("SELECT octet_length(image), CASE WHEN octet_length(image) <= $3 THEN encode(image, 'hex') END "
                                      "FROM voxa.pages WHERE exam = $1 AND id = $2",
                                      {QString::number(exam_id_), QString::number(id), QString::number(kMaxPageImageBytes)})
                               : Result<PgRows>(PgRows());
    if (!row)
        return row.status();
    // When the pictures' tables are absent, the empty PgRows built above also lands here, so the
    // page is reported missing.
    if (row->rows() == 0)
        return Error{server_error::kServer, scanned_page_missing(id), {}};
    // The size comes from octet_length, which is read even when the CASE leaves the image NULL. An
    // image over kMaxPageImageBytes is therefore refused as kTooLarge before any of its bytes are
    // transferred.
    if (const QString fault = page_image_size_fault(row->integer(0, 0)); !fault.isEmpty())
        return Error{store_error::kTooLarge, fault, {}};
    return bytes_of(*row, 0, 1);
}

Result<PageStored> ServerStore::store_scanned_page(const ScannedPage& page)
{
    if (Status kept = pictures_kept(); !kept)
        return kept;
    auto stored = put_scanned_page(runner(), exam_id_, page);
    // Only a failure passes through owners_only(); a stored page is returned as it is.
    if (!stored)
        return owners_only(stored.status());
    return stored;
}

Status ServerStore::file_scanned_page(qint64 id, int copy, int page, const std::array<double, 6>& transform)
{
    if (Status kept = pictures_kept(); !kept)
        return kept;
    return owners_only(put_page_filing(runner(), exam_id_, id, copy, page, transform));
}

Status ServerStore::discard_scanned_page(qint64 id)
{
    if (Status kept = pictures_kept(); !kept)
        return kept;
    return owners_only(put_page_discarded(runner(), exam_id_, id));
}

Result<QStringList> ServerStore::sheet_pages()
{
    QStringList names;
    if (!keeps_sheet_pages_)
        return names;
    // Ordered by page, which is the position each name was written at.
    auto rows = exec("SELECT name FROM voxa.sheet_pages WHERE exam = $1 ORDER BY page", {QString::number(exam_id_)});
    if (!rows)
        return rows.status();
    for (int i = 0; i < rows->rows(); ++i)
        names << rows->text(i, 0);
    return names;
}

// A database installed before the sheet's pages were kept: nothing kept, the pages are computed
// from the barême each time, as they were.
Status ServerStore::write_sheet_pages(const QStringList& names)
{
    // Writing is silently skipped here, unlike the writes that depend on pictures_kept(), which
    // refuse.
    if (!keeps_sheet_pages_)
        return {};
    return owners_only(put_sheet_pages(runner(), exam_id_, names));
}

Status ServerStore::move_scanned_page(qint64 id, int copy, int page)
{
    if (Status kept = pictures_kept(); !kept)
        return kept;
    // An identity transform {1, 0, 0, 1, 0, 0} is passed so that the check judges only the copy
    // and the page.
    if (const QString fault = page_filing_fault(copy, page, {1, 0, 0, 1, 0, 0}); !fault.isEmpty())
        return refused(fault);
    if (!keeps_sheet_pages_)
        return refused(QStringLiteral("Ce serveur ne peut pas encore déplacer une page classée : demandez à l'administrateur "
                                      "d'y installer la dernière version des tables de VOXA."));
    auto moved = exec("SELECT voxa.move_scanned_page($1, $2, $3, $4)",
                      {QString::number(exam_id_), QString::number(id), QString::number(copy), QString::number(page)});
    if (!moved)
        return owners_only(moved.status());
    // Outcome 0 means moved, 1 means no such page, 2 means the page is not filed, and any other
    // code means the target copy was never printed.
    switch (moved->integer(0, 0)) {
    case 0:
        return {};
    case 1:
        return Status::failure(server_error::kServer, scanned_page_missing(id));
    case 2:
        return Status::failure(store_error::kConflict, scanned_page_not_filed());
    default:
        return Status::failure(store_error::kConflict, copy_not_printed(copy));
    }
}

Result<bool> ServerStore::pictures_changed()
{
    // Read-and-clear: changed_elsewhere() sets the flag on a "pages" notification or after a
    // reconnection, and this call reports it once.
    const bool changed = pictures_changed_;
    pictures_changed_ = false;
    return changed;
}
