#include "sqlite_store.h"

#include "store/sqlite/correction_database.h"
#include "store/sqlite/db_errors.h"
#include "store/sqlite/sql_steps.h"

#include "bareme/bareme.h"
#include "util/paths.h"

#include <QDateTime>
#include <QHash>
#include <cmath>
#include <limits>
#include <sqlite3.h>

namespace {

// NaN stands for an empty cell in the float row that read_marks hands to MarksTable::append_row,
// since a float has no null of its own.
constexpr float kNull = std::numeric_limits<float>::quiet_NaN();

// What later versions note of each history row, once kept as columns of the history itself.
const char* const kDetailColumns[] = {"Source", "Auteur", "Candidat"};

// A cell as a teacher could have typed it: Null, or a finite number within ±10⁶. Anything else
// (text, a blob, an infinite or huge number from another tool) is odd and reads as Null.
struct Cell {
    // Empty for a Null cell and also for an odd one; odd tells the two apart.
    std::optional<float> mark;
    bool odd = false;
};

// Sorts by SQLite's storage class, not by declared type. For example, an integer 15 gives {15,
// false}, a float 2e6 gives {empty, true}, and text such as "abs" gives {empty, true}.
Cell read_cell(const Statement& row, int column)
{
    switch (row.column_type(column)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: {
        // Integers are read as double too, so 15 and 15.0 give the same mark.
        const double value = row.column_double(column);
        // Rejects NaN, ±infinity and anything beyond ±10⁶ before the narrowing to float.
        if (std::isfinite(value) && std::abs(value) <= 1e6)
            return {float(value), false};
        return {std::nullopt, true};
    }
    default:
        return {std::nullopt, true};
    }
}

// The cell as stored, shown to the user when read_cell found it odd: numbers through
// QString::number, a blob as a fixed label, and text as it is.
QString stored_text(const Statement& row, int column)
{
    switch (row.column_type(column)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return QString::number(row.column_double(column));
    case SQLITE_BLOB:
        return QStringLiteral("(données binaires)");
    default:
        return row.column_text(column);
    }
}

// An empty mark becomes a null QVariant, and a present mark becomes a float QVariant.
QVariant as_value(std::optional<float> mark) { return mark ? QVariant(*mark) : QVariant(); }

// Where a history row's source, author and candidate are: beside it in the details table, in
// columns of the history (as a version of this program once wrote them), or nowhere (a file of
// the first history, not yet opened for writing).
enum class HistoryLayout { Details, Columns, Bare };

// The details table wins even if old columns are still in the history, so a half-upgraded file is
// read through the join.
Result<HistoryLayout> history_layout(Database& db)
{
    if (db.has_table(kHistoryDetailsTable))
        return HistoryLayout::Details;
    if (!db.has_table(kHistoryTable))
        return HistoryLayout::Bare;
    auto columns = db.field_names(kHistoryTable);
    if (!columns)
        return columns.status();
    // Only the first detail column, "Source", is checked; its presence is taken to mean the older
    // column layout.
    return columns->contains(QLatin1String(kDetailColumns[0])) ? HistoryLayout::Columns : HistoryLayout::Bare;
}

// Up to date means both tables exist and the history has exactly its five first-version columns
// (Horodatage, Numéro, Champ, Ancienne, Nouvelle). An extra column or a missing table means
// upgrade_history has work to do.
Result<bool> history_up_to_date(Database& db)
{
    if (!db.has_table(kHistoryDetailsTable) || !db.has_table(kHistoryTable))
        return false;
    auto columns = db.field_names(kHistoryTable);
    if (!columns)
        return columns.status();
    return columns->size() == 5;
}

// The history as the first version made it, so that its `INSERT INTO "Historique" VALUES (?1, ?2,
// ?3, ?4, ?5)` goes on working on a file opened here; the details go beside it. Checked and
// changed in one write transaction: two windows opening one old file at once upgrade it once.
Status upgrade_history(Database& db)
{
    // Checked once outside the transaction, so an up-to-date file is opened without taking the
    // write lock.
    auto current = history_up_to_date(db);
    if (!current)
        return current.status();
    if (*current)
        return {};
    // Inside the transaction every step tolerates work already done by another opener: CREATE IF
    // NOT EXISTS, then the column check below is read again.
    return db.transaction([&]() -> Status {
        // On a file with no history at all, this makes both tables. On one with the older history
        // columns, it only adds the details table.
        if (Status created = db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS ") + quote_identifier(kHistoryTable)
                                     + QStringLiteral(" (\"Horodatage\" TEXT NOT NULL, \"Numéro\" TEXT NOT NULL, "
                                                      "\"Champ\" TEXT NOT NULL, \"Ancienne\", \"Nouvelle\"); CREATE TABLE IF NOT EXISTS ")
                                     + quote_identifier(kHistoryDetailsTable)
                                     + QStringLiteral(" (\"Ligne\" INTEGER PRIMARY KEY, \"Source\" TEXT, \"Auteur\" TEXT, "
                                                      "\"Candidat\" INTEGER)"));
            !created)
            return created;
        // Read after the CREATE, because the history may have been created just now with no detail
        // columns.
        auto columns = db.field_names(kHistoryTable);
        if (!columns)
            return columns.status();
        // No "Source" column means there is nothing to move.
        if (!columns->contains(QLatin1String(kDetailColumns[0])))
            return {};
        // Columns added by a version between: their values move beside their rows (same row id).
        const QString history = quote_identifier(kHistoryTable);
        // Must come before the drops, or the values would be lost. Rows with all three details
        // NULL get no details row, and the LEFT JOIN in changes_since reads them back as NULLs
        // anyway.
        if (Status moved = db.exec(QStringLiteral("INSERT INTO ") + quote_identifier(kHistoryDetailsTable)
                                   + QStringLiteral(" SELECT rowid, \"Source\", \"Auteur\", \"Candidat\" FROM ") + history
                                   + QStringLiteral(" WHERE \"Source\" IS NOT NULL OR \"Auteur\" IS NOT NULL OR \"Candidat\" IS NOT NULL"));
            !moved)
            return moved;
        // Drops only the detail columns present, so a file holding just some of them still ends
        // with the five-column history.
        for (const char* column : kDetailColumns)
            if (columns->contains(QLatin1String(column)))
                if (Status dropped = db.exec(QStringLiteral("ALTER TABLE ") + history + QStringLiteral(" DROP COLUMN ")
                                             + quote_identifier(QLatin1String(column)));
                    !dropped)
                    return dropped;
        return {};
    });
}

// The keys of the Réglages table that hold the mark scale.
const QString kScaleKey = QStringLiteral("Note sur");
const QString kStepKey = QStringLiteral("Arrondi");
const QString kUpKey = QStringLiteral("Arrondi au supérieur");
const QString kIncompleteKey = QStringLiteral("Copie incomplète");
const QString kMaximumKey = QStringLiteral("Maximum");
// Not the scale's: how many picture writes the file has had.
const QString kPicturesKey = QStringLiteral("Écritures des images");

// A value another tool put out of bounds keeps the default of its field.
MarkScale mark_scale_of(const QHash<QString, QString>& values)
{
    // Starts from MarkScale's defaults; each stored value replaces its field only when it parses
    // and is in range. For example, "Note sur" = "abc" or 0 below kMin keeps the default scale.
    MarkScale scale;
    bool number = false;
    // toInt sets number to false for missing or non-numeric text, which keeps a default of 0 from
    // passing as a value.
    const int on = values.value(kScaleKey).toInt(&number);
    if (number && on >= MarkScale::kMin && on <= MarkScale::kMax)
        scale.scale = on;
    // A missing Arrondi gives toInt() 0; the step is set only when step_of_hundredths accepts the
    // value.
    if (auto step = step_of_hundredths(values.value(kStepKey).toInt()))
        scale.step = *step;
    // Only the exact text "1" means rounding up; any other value, or none, means false. This
    // matches what put_mark_scale writes.
    scale.up = values.value(kUpKey) == QLatin1String("1");
    // The stored word replaces the default only when valid_incomplete_word accepts it.
    if (valid_incomplete_word(values.value(kIncompleteKey)))
        scale.incomplete = values.value(kIncompleteKey);
    const float maximum = values.value(kMaximumKey).toFloat(&number);
    // A maximum of 0 or less, or above kLargestMaximum, keeps the default.
    if (number && maximum > 0 && maximum <= MarkScale::kLargestMaximum)
        scale.maximum = maximum;
    return scale;
}

// One field of a candidate's row (its row id under the name `rowid`); null when the row is gone.
Result<std::unique_ptr<Statement>> field_of(Database& db, const QString& rowid, qint64 candidate, const QString& field)
{
    // The column name is quoted and the candidate's id is bound as ?1, while rowid is inserted as
    // given, being the name chosen at construction.
    return first_row(db,
                     QStringLiteral("SELECT ") + quote_identifier(field) + QStringLiteral(" FROM ") + quote_identifier(kCandidatsTable)
                         + QStringLiteral(" WHERE ") + rowid + QStringLiteral(" = ?1"),
                     {candidate});
}

// The failure every candidate operation here returns when the row it targets no longer exists in
// the file.
Status gone()
{
    return Status::failure(store_error::kCandidateGone, QStringLiteral("La ligne a été supprimée par un autre programme."));
}

} // namespace

// rowid_ is the name used in every statement to address a candidate's row id. It comes from the
// field names read at opening, and open() refuses a table for which it is empty.
SqliteStore::SqliteStore(std::unique_ptr<Database> db, QStringList fields)
    : db_(std::move(db)), fields_(std::move(fields)), rowid_(free_rowid_name(fields_)), author_(login_name())
{
}

SqliteStore::~SqliteStore() = default;

// Order matters. Fields are read before the store exists, the history is upgraded before the first
// change is logged, and both baselines are taken last, so that the first changed_elsewhere() or
// pictures_changed() reports only commits made after opening.
Result<std::unique_ptr<SqliteStore>> SqliteStore::open(const QString& path)
{
    auto db = open_correction_db(path);
    if (!db)
        return db.status();
    auto fields = (*db)->field_names(kCandidatsTable);
    if (!fields)
        return fields.status();
    // Candidats needs at least its Numéro column and one more, and a usable row-id name.
    if (free_rowid_name(*fields).isEmpty() || fields->size() < 2)
        return Error{db_error::kFieldNotFound, QStringLiteral("Table Candidats incomplète."), {}};
    // A read-only file is only read: its history stays as it is.
    if (!(*db)->read_only())
        if (Status history = upgrade_history(**db); !history)
            return history.error();
    // The constructor is private, so the store is built with new rather than make_unique.
    std::unique_ptr<SqliteStore> store(new SqliteStore(std::move(db).value(), *fields));
    if (auto version = store->data_version(); !version)
        return version.status();
    else
        store->data_version_ = *version;
    if (auto pictures = store->pictures_revision(); !pictures)
        return pictures.status();
    else
        store->pictures_seen_ = *pictures;
    return store;
}

QString SqliteStore::location() const { return db_->path(); }

bool SqliteStore::read_only() const { return db_->read_only(); }

// SQLite changes this value when another connection commits; this connection's own commits leave
// it as it was, so only other windows' and programs' writes show.
Result<qint64> SqliteStore::data_version() { return db_->pragma_integer(QStringLiteral("data_version")); }

Result<StoredExam> SqliteStore::read_all()
{
    StoredExam exam;
    // One read transaction: the barême, the rows and the revision are of the same moment.
    const Status read = db_->read_transaction([&]() -> Status {
        if (Status questions = read_bareme_table(*db_, &exam.questions); !questions)
            return questions;
        // Called right after the questions are read and before the marks.
        questions_read(exam.questions);
        if (Status marks = read_marks(&exam); !marks)
            return marks;
        if (Status scale = read_mark_scale(&exam); !scale)
            return scale;
        if (!db_->has_table(kHistoryTable))
            return {};
        // coalesce gives 0 for an empty history, so the revision is the id of the last change. A
        // later changes_since(revision) returns only rows added after this read.
        auto last = first_row(*db_, QStringLiteral("SELECT coalesce(max(rowid), 0) FROM ") + quote_identifier(kHistoryTable), {});
        if (!last)
            return last.status();
        // A file with no history table keeps revision 0.
        exam.revision = *last ? (*last)->column_int64(0) : 0;
        return {};
    });
    if (!read)
        return read;
    return exam;
}

// Every row in table order, straight into the marks table.
Status SqliteStore::read_marks(StoredExam* exam)
{
    MarksTable& table = exam->marks;
    table.field_names = fields_;
    // Column 0 is the row id, column 1 the first field (Numéro), and the numbers follow from
    // column 2. field i + 1 of fields_ is therefore read at column i + 2.
    auto select = bound(*db_, QStringLiteral("SELECT ") + rowid_ + QStringLiteral(", * FROM ") + quote_identifier(kCandidatsTable)
                                  + QStringLiteral(" ORDER BY ") + rowid_, {});
    if (!select)
        return select.status();
    const int numbers = table.number_count();
    // One buffer is refilled for every row.
    QVector<float> row(numbers);
    return each_row(*db_, **select, [&](const Statement& rows) {
        const qint64 id = rows.column_int64(0);
        for (int i = 0; i < numbers; ++i) {
            const Cell cell = read_cell(rows, i + 2);
            row[i] = cell.mark ? *cell.mark : kNull;
            if (cell.odd)
                exam->odd_values.append({id, i + 1, stored_text(rows, i + 2)});
        }
        table.append_row(id, rows.column_text(1), row.constData());
    });
}

Status SqliteStore::write_questions(const QVector<BaremeQuestion>& questions) { return write_bareme_table(*db_, questions); }

Status SqliteStore::read_mark_scale(StoredExam* exam)
{
    // With no Réglages table, mark_scale stays as the StoredExam had it.
    if (!db_->has_table(kReglagesTable))
        return {};
    auto select = bound(*db_, QStringLiteral("SELECT \"Clé\", \"Valeur\" FROM ") + quote_identifier(kReglagesTable), {});
    if (!select)
        return select.status();
    QHash<QString, QString> values;
    if (Status read = each_row(*db_, **select, [&](const Statement& row) { values.insert(row.column_text(0), row.column_text(1)); });
        !read)
        return read;
    // A Réglages table holding only the picture count, with no "Note sur", leaves the scale unset
    // rather than filled with defaults.
    if (values.contains(kScaleKey))
        exam->mark_scale = mark_scale_of(values);
    return {};
}

// Each successful call reads the table again and answers true with the scale as now stored. That
// scale is unset when the file holds none.
Result<ExamStore::ScaleLook> SqliteStore::mark_scale_changed()
{
    StoredExam exam;
    if (Status read = read_mark_scale(&exam); !read)
        return read;
    return ScaleLook{true, exam.mark_scale};
}

Status SqliteStore::write_mark_scale(const MarkScale& scale)
{
    // Own transaction for a lone change; write_snapshot calls put_mark_scale inside its larger one
    // instead.
    return db_->transaction([&] { return put_mark_scale(scale); });
}

Status SqliteStore::put_mark_scale(const MarkScale& scale)
{
    // The step is stored as whole hundredths, and the maximum with 9 significant digits, which is
    // enough for a float to read back to the same value. For example, 20.5 is written as "20.5".
    const std::pair<QString, QString> rows[] = {{kScaleKey, QString::number(scale.scale)},
                                                {kStepKey, QString::number(step_hundredths(scale.step))},
                                                {kUpKey, scale.up ? QStringLiteral("1") : QStringLiteral("0")},
                                                {kIncompleteKey, scale.incomplete},
                                                {kMaximumKey, QString::number(scale.maximum, 'g', 9)}};
    if (Status made = make_reglages_table(); !made)
        return made;
    // INSERT OR REPLACE on the primary key Clé keeps one row per key, so writing a scale twice
    // replaces the five values.
    const QString insert = QStringLiteral("INSERT OR REPLACE INTO ") + quote_identifier(kReglagesTable)
                           + QStringLiteral(" (\"Clé\", \"Valeur\") VALUES (?1, ?2)");
    for (const auto& [key, value] : rows)
        if (Status put = execute(*db_, insert, {key, value}); !put)
            return put;
    return {};
}

Status SqliteStore::make_reglages_table()
{
    return db_->exec(QStringLiteral("CREATE TABLE IF NOT EXISTS ") + quote_identifier(kReglagesTable)
                     + QStringLiteral(" (\"Clé\" TEXT PRIMARY KEY NOT NULL, \"Valeur\" TEXT)"));
}

// An upsert that needs Clé to be unique, as make_reglages_table makes it. The first write stores
// '1' and each later one adds 1 to the integer value, for example "4" becomes 5.
Status SqliteStore::count_pictures_write()
{
    if (Status made = make_reglages_table(); !made)
        return made;
    return execute(*db_,
                   QStringLiteral("INSERT INTO ") + quote_identifier(kReglagesTable)
                       + QStringLiteral(" (\"Clé\", \"Valeur\") VALUES (?1, '1') ON CONFLICT (\"Clé\") DO UPDATE SET "
                                        "\"Valeur\" = CAST(\"Valeur\" AS INTEGER) + 1"),
                   {kPicturesKey});
}

// 0 when there is no Réglages table or no count row yet, the same value as a file whose pictures
// were never written.
Result<qint64> SqliteStore::pictures_revision()
{
    if (!db_->has_table(kReglagesTable))
        return qint64(0);
    auto row = first_row(*db_, QStringLiteral("SELECT CAST(\"Valeur\" AS INTEGER) FROM ") + quote_identifier(kReglagesTable)
                                   + QStringLiteral(" WHERE \"Clé\" = ?1"),
                         {kPicturesKey});
    if (!row)
        return row.status();
    return *row ? (*row)->column_int64(0) : qint64(0);
}

// Asked once another connection committed: whether a write of theirs moved the count.
Result<bool> SqliteStore::pictures_changed()
{
    auto revision = pictures_revision();
    if (!revision)
        return revision.status();
    // The baseline moves each time, so one count change is reported once.
    const bool changed = *revision != pictures_seen_;
    pictures_seen_ = *revision;
    return changed;
}

// Each change kind becomes one five-column history row. A mark goes under its field's name with
// its old and new marks. An Added change goes under Numéro with only a new value, a Renamed one
// with both values, and a Deleted one with only an old value. changes_since() tells the kinds
// apart by that same pattern.
Status SqliteStore::append_history(const Change& change)
{
    QVariant old_value, new_value;
    QString field = kNumeroField;
    QString reference = change.reference;
    switch (change.kind) {
    case Change::Kind::Mark:
        // Out-of-range field indexes give an empty name from QStringList::value.
        field = fields_.value(change.field);
        old_value = as_value(change.old_value);
        new_value = as_value(change.new_value);
        break;
    case Change::Kind::Added:
        new_value = change.reference;
        break;
    case Change::Kind::Renamed:
        // A rename or deletion is logged under the old reference, the one the row had before the
        // change.
        reference = change.old_reference;
        old_value = change.old_reference;
        new_value = change.reference;
        break;
    case Change::Kind::Deleted:
        reference = change.old_reference;
        old_value = change.old_reference;
        break;
    }
    // A change copied from another store keeps its time and author.
    const QDateTime time = change.time.isValid() ? change.time.toUTC() : QDateTime::currentDateTimeUtc();
    if (Status logged = execute(*db_,
                                QStringLiteral("INSERT INTO ") + quote_identifier(kHistoryTable)
                                    + QStringLiteral(" (\"Horodatage\", \"Numéro\", \"Champ\", \"Ancienne\", \"Nouvelle\") "
                                                     "VALUES (?1, ?2, ?3, ?4, ?5)"),
                                {time.toString(Qt::ISODateWithMs), reference, field, old_value, new_value});
        !logged)
        return logged;
    // Uses the row id of the history insert just above, so nothing may be inserted on this
    // connection between the two statements. Without an author in the change, the login name taken
    // at construction is written.
    return execute(*db_,
                   QStringLiteral("INSERT INTO ") + quote_identifier(kHistoryDetailsTable)
                       + QStringLiteral(" (\"Ligne\", \"Source\", \"Auteur\", \"Candidat\") VALUES (?1, ?2, ?3, ?4)"),
                   {qint64(sqlite3_last_insert_rowid(db_->handle())), change.source,
                    change.author.isEmpty() ? author_ : change.author, change.candidate});
}

Result<Refusal> SqliteStore::write_mark(const Change& change)
{
    // Field 0 is Numéro, so only indexes from 1 to size() − 1 are marks.
    if (change.field < 1 || change.field >= fields_.size())
        return Error{db_error::kFieldNotFound, QStringLiteral("Champ introuvable : ") + QString::number(change.field), {}};
    const QString column = quote_identifier(fields_[change.field]);
    Refusal refusal;
    // A compare-and-set. The mark is written only if the file still holds the mark the user saw.
    // For example, with a seen mark of 12 and a stored mark of 14 from another window, the refusal
    // carries 14 and nothing is written. A refusal ends the transaction with success and no
    // change.
    const Status written = db_->transaction([&]() -> Status {
        auto select = field_of(*db_, rowid_, change.candidate, fields_[change.field]);
        if (!select)
            return select.status();
        if (!*select) {
            // The row is gone: refused with no mark.
            refusal = {true, std::nullopt, true};
            return {};
        }
        const Cell cell = read_cell(**select, 0);
        // An odd stored value reads as empty, so it matches a change whose old value is empty.
        if (cell.mark != change.old_value) {
            refusal = {true, cell.mark, false};
            return {};
        }
        if (Status updated = execute(*db_,
                                     QStringLiteral("UPDATE ") + quote_identifier(kCandidatsTable) + QStringLiteral(" SET ")
                                         + column + QStringLiteral(" = ?1 WHERE ") + rowid_ + QStringLiteral(" = ?2"),
                                     {as_value(change.new_value), change.candidate});
            !updated)
            return updated;
        // The update and its history row commit together, or neither does if this fails.
        return append_history(change);
    });
    if (!written)
        return written;
    // On success the default Refusal is returned.
    return refusal;
}

bool SqliteStore::left_unchanged(const Error& failure) const
{
    // The low byte of an extended SQLite code is its primary code. For example,
    // SQLITE_BUSY_SNAPSHOT (517) gives 517 & 0xff = 5, which is SQLITE_BUSY.
    const int primary = failure.number & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

Status SqliteStore::write_snapshot(const StoredExam& exam, const QVector<Change>& history, const QString& path,
                                   const ExamPictures& pictures)
{
    // The new file's schema comes from the exam's questions.
    Bareme bareme;
    bareme.load(exam.questions);
    if (Status created = create_correction_db(bareme, path); !created)
        return created;
    // Reopened through open(), so the history is laid out as here and the baselines are read
    // before the content goes in.
    auto store = open(path);
    if (!store)
        return store.status();
    SqliteStore& file = **store;
    // Rows first, then history, then scale, then pictures, all in one transaction on the new file.
    return file.db_->transaction([&]() -> Status {
        if (Status rows = file.insert_rows(exam.marks); !rows)
            return rows;
        for (const Change& change : history)
            if (Status logged = file.append_history(change); !logged)
                return logged;
        if (exam.mark_scale)
            if (Status scale = file.put_mark_scale(*exam.mark_scale); !scale)
                return scale;
        return file.put_pictures(pictures);
    });
}

// Every row with its id, in one statement prepared once.
Status SqliteStore::insert_rows(const MarksTable& marks)
{
    // For example, with fields Numéro, Q1 and Minoration, the columns are the row id, Numéro, Q1
    // and Minoration, bound to ?1 through ?4. Keeping each id lets the copied history's candidate
    // ids point at the same rows.
    QStringList columns{rowid_}, places{QStringLiteral("?1")};
    for (int field = 0; field < fields_.size(); ++field) {
        columns << quote_identifier(fields_[field]);
        places << u'?' + QString::number(field + 2);
    }
    const QString insert = QStringLiteral("INSERT INTO ") + quote_identifier(kCandidatsTable) + QStringLiteral(" (")
                           + columns.join(u',') + QStringLiteral(") VALUES (") + places.join(u',') + u')';
    for (int row = 0; row < marks.row_count(); ++row) {
        // Field 0's value is the reference; the marks start at field 1.
        QVariantList values{marks.id(row), marks.reference(row)};
        for (int field = 1; field < fields_.size(); ++field)
            values << as_value(marks.number(row, field));
        if (Status inserted = execute(*db_, insert, values); !inserted)
            return inserted;
    }
    return {};
}

Result<std::optional<float>> SqliteStore::read_mark(qint64 candidate, int field)
{
    // The same range as in write_mark.
    if (field < 1 || field >= fields_.size())
        return Error{db_error::kFieldNotFound, QStringLiteral("Champ introuvable : ") + QString::number(field), {}};
    auto select = field_of(*db_, rowid_, candidate, fields_[field]);
    if (!select)
        return select.status();
    if (!*select)
        return gone();
    // An odd stored value reads as empty here.
    return read_cell(**select, 0).mark;
}

// Checked inside the write transaction, against the file: another window may have added it.
Result<bool> SqliteStore::reference_taken(const QString& reference, qint64 except)
{
    // The collation decides which references count as the same, and ?2 leaves the candidate's own
    // row out. Any matching row answers true.
    auto taken = first_row(*db_,
                           QStringLiteral("SELECT 1 FROM ") + quote_identifier(kCandidatsTable) + QStringLiteral(" WHERE ")
                               + quote_identifier(kNumeroField) + QStringLiteral(" = ?1 COLLATE ") + QLatin1String(kReferenceCollation)
                               + QStringLiteral(" AND ") + rowid_ + QStringLiteral(" <> ?2 LIMIT 1"),
                           {reference, except});
    if (!taken)
        return taken.status();
    return *taken != nullptr;
}

Result<QVector<qint64>> SqliteStore::add_candidates(const QStringList& references, const QString& source)
{
    QVector<qint64> ids;
    // One transaction for the whole list. The ids come back in the list's order, with 0 for each
    // reference already taken. A duplicate inside the list is taken by its first copy, which this
    // same transaction has just inserted.
    const Status added = db_->transaction([&]() -> Status {
        for (const QString& reference : references) {
            auto id = insert_candidate(reference, source);
            if (!id)
                return id.status();
            ids << *id;
        }
        return {};
    });
    if (!added)
        return added;
    return ids;
}

Result<qint64> SqliteStore::insert_candidate(const QString& reference, const QString& source)
{
    auto taken = reference_taken(reference);
    if (!taken)
        return taken.status();
    // A taken reference is not an error: it gives 0, and nothing is inserted or logged.
    if (*taken)
        return qint64(0);
    // Only Numéro is set, so the new row's marks are left to the table's column defaults.
    if (Status inserted = execute(*db_,
                                  QStringLiteral("INSERT INTO ") + quote_identifier(kCandidatsTable) + QStringLiteral(" (")
                                      + quote_identifier(kNumeroField) + QStringLiteral(") VALUES (?1)"),
                                  {reference});
        !inserted)
        return inserted;
    // Read before append_history, whose own inserts would change the last insert row id.
    const qint64 id = sqlite3_last_insert_rowid(db_->handle());
    Change change;
    change.kind = Change::Kind::Added;
    change.candidate = id;
    change.reference = reference;
    change.source = source;
    if (Status logged = append_history(change); !logged)
        return logged;
    return id;
}

Result<bool> SqliteStore::rename_candidate(qint64 candidate, const QString& old_reference, const QString& reference)
{
    bool renamed = false;
    // The row must still exist and hold exactly old_reference; otherwise the rename fails without
    // writing.
    const Status status = db_->transaction([&]() -> Status {
        auto current = field_of(*db_, rowid_, candidate, kNumeroField);
        if (!current)
            return current.status();
        if (!*current)
            return gone();
        // An exact, case-sensitive comparison with what the user saw.
        if ((*current)->column_text(0) != old_reference)
            return Status::failure(store_error::kConflict, QStringLiteral("Le candidat ") + old_reference
                                                               + QStringLiteral(" a été renommé ailleurs en ")
                                                               + (*current)->column_text(0) + u'.');
        // A change of letter case alone is no clash with the candidate itself.
        auto taken = reference_taken(reference, candidate);
        if (!taken)
            return taken.status();
        // A reference held by another candidate, or no change at all, ends with success, nothing
        // written and false returned. For example, "abc" to "ABC" passes, because the candidate's
        // own row is left out of the check.
        if (*taken || reference == old_reference)
            return {};
        if (Status updated = execute(*db_,
                                     QStringLiteral("UPDATE ") + quote_identifier(kCandidatsTable) + QStringLiteral(" SET ")
                                         + quote_identifier(kNumeroField) + QStringLiteral(" = ?1 WHERE ") + rowid_
                                         + QStringLiteral(" = ?2"),
                                     {reference, candidate});
            !updated)
            return updated;
        Change change;
        change.kind = Change::Kind::Renamed;
        change.candidate = candidate;
        change.old_reference = old_reference;
        change.reference = reference;
        change.source = change_source::kKeyboard;
        // Set only after the update succeeded, so it is the method's answer.
        renamed = true;
        return append_history(change);
    });
    if (!status)
        return status;
    return renamed;
}

Status SqliteStore::delete_candidate(qint64 candidate, const QString& reference)
{
    return db_->transaction([&]() -> Status {
        if (Status erased = execute(*db_,
                                    QStringLiteral("DELETE FROM ") + quote_identifier(kCandidatsTable) + QStringLiteral(" WHERE ")
                                        + rowid_ + QStringLiteral(" = ?1"),
                                    {candidate});
            !erased)
            return erased;
        // No row deleted means another program removed it first. The failure ends the transaction
        // before any history is written.
        if (sqlite3_changes(db_->handle()) != 1)
            return gone();
        Change change;
        change.kind = Change::Kind::Deleted;
        change.candidate = candidate;
        // The reference is used only for the history row; the row is found by id alone.
        change.old_reference = reference;
        change.source = change_source::kKeyboard;
        return append_history(change);
    });
}

Result<bool> SqliteStore::changed_elsewhere()
{
    auto version = data_version();
    if (!version)
        return version.status();
    // As with pictures_changed, the baseline moves so each commit elsewhere is reported once.
    const bool changed = *version != data_version_;
    data_version_ = *version;
    return changed;
}

Result<QVector<Change>> SqliteStore::changes_since(qint64 revision)
{
    QVector<Change> changes;
    if (!db_->has_table(kHistoryTable))
        return changes;
    // A file opened for reading only keeps the layout it came with.
    auto layout = history_layout(*db_);
    if (!layout)
        return layout.status();
    // The three detail columns come from the details table, from the history's own columns, or as
    // NULLs. The select thus has the same nine columns in every layout: row id, time, reference,
    // field, old value, new value, source, author and candidate.
    const QString details = *layout == HistoryLayout::Details ? QStringLiteral("d.\"Source\", d.\"Auteur\", d.\"Candidat\" FROM ")
                            : *layout == HistoryLayout::Columns ? QStringLiteral("h.\"Source\", h.\"Auteur\", h.\"Candidat\" FROM ")
                                                                : QStringLiteral("NULL, NULL, NULL FROM ");
    // A LEFT JOIN keeps history rows that have no details row.
    const QString joined = *layout == HistoryLayout::Details ? QStringLiteral(" LEFT JOIN ") + quote_identifier(kHistoryDetailsTable)
                                                                   + QStringLiteral(" AS d ON d.\"Ligne\" = h.rowid")
                                                             : QString();
    auto select = bound(*db_,
                        QStringLiteral("SELECT h.rowid, h.\"Horodatage\", h.\"Numéro\", h.\"Champ\", h.\"Ancienne\", "
                                       "h.\"Nouvelle\", ")
                            + details + quote_identifier(kHistoryTable) + QStringLiteral(" AS h") + joined
                            + QStringLiteral(" WHERE h.rowid > ?1 ORDER BY h.rowid"),
                        {revision});
    if (!select)
        return select.status();
    const Status read = each_row(*db_, **select, [&](const Statement& rows) {
        Change change;
        change.revision = rows.column_int64(0);
        // An unparsable time leaves an invalid QDateTime; append_history then stamps a copied
        // change with the current time.
        change.time = QDateTime::fromString(rows.column_text(1), Qt::ISODateWithMs);
        change.candidate = rows.column_int64(8);
        change.source = rows.column_text(6);
        change.author = rows.column_text(7);
        const QString field = rows.column_text(3);
        const bool had_old = rows.column_type(4) != SQLITE_NULL;
        const bool has_new = rows.column_type(5) != SQLITE_NULL;
        if (field == kNumeroField) {
            // Read back in the same pattern append_history writes. For example, old NULL with new
            // "12B" is Added, both present is Renamed, and only old present is Deleted.
            change.kind = !had_old ? Change::Kind::Added : has_new ? Change::Kind::Renamed : Change::Kind::Deleted;
            change.old_reference = had_old ? rows.column_text(4) : QString();
            change.reference = has_new ? rows.column_text(5) : QString();
        } else {
            change.kind = Change::Kind::Mark;
            change.reference = rows.column_text(2);
            // indexOf gives −1 for a name fields_ lacks.
            change.field = int(fields_.indexOf(field));
            change.old_value = read_cell(rows, 4).mark;
            change.new_value = read_cell(rows, 5).mark;
            // Changes to a column no longer in Candidats are skipped, so the returned list can
            // have gaps in its revisions.
            if (change.field < 1)
                return; // a field the table no longer has
        }
        changes << change;
    });
    if (!read)
        return read;
    return changes;
}
