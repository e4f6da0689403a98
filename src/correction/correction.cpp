#include "correction.h"

#include "bareme/bareme.h"
#include "bareme/bareme_file.h"
#include "correction/db/db_errors.h"
#include "correction/db/read_bareme.h"
#include "correction/marking/export_text.h"
#include "util/cp1252.h"
#include "util/paths.h"

#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <sqlite3.h>

namespace {

QString sibling(const QString& path, const QString& extension)
{
    return dir_name(path) + u'/' + file_base_name(path) + extension;
}

Error naming(Error error, const QString& path)
{
    if (error.source.isEmpty())
        error.source = path;
    return error;
}

// A value as reading it back from the file would give it: numbers come back as doubles.
QVariant as_stored(const QVariant& value)
{
    if (value.isNull() || value.typeId() == QMetaType::QString)
        return value;
    return value.toDouble();
}

std::optional<float> number(const QVariant& value)
{
    return value.isNull() ? std::nullopt : std::optional<float>(value.toFloat());
}

// Spreadsheets on Windows read the ANSI code page; a text it cannot hold goes as UTF-8 with a BOM,
// which they recognise.
QByteArray export_bytes(const QString& text)
{
    if (std::optional<QByteArray> ansi = encode_cp1252(text))
        return *ansi;
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

} // namespace

Correction::Correction(std::unique_ptr<Database> db, QStringList fields)
    : db_(std::move(db)), fields_(std::move(fields)), rowid_name_(free_rowid_name(fields_))
{
    for (int i = 0; i < question_count(); ++i)
        section_ends_ << get_question(i).FinSection;
}

QString Correction::path_for_bareme(const QString& bareme_path) { return sibling(bareme_path, QStringLiteral(".mdb")); }

Result<std::unique_ptr<Correction>> Correction::open(const QString& path)
{
    auto db = open_correction_db(path);
    if (!db)
        return naming(db.error(), path);
    QString bareme_file = sibling(path, QStringLiteral(".brm"));
    if (!file_exists(bareme_file))
        bareme_file.clear();
    if (Status read = read_bareme(bareme_file, **db); !read)
        return read.error();
    mark_last_subtotal();
    auto fields = (*db)->field_names(kCandidatsTable);
    if (!fields)
        return naming(fields.error(), path);
    // Corrections made before the history existed get it now; a read-only one is only read.
    if (!(*db)->read_only()) {
        if (Status history = ensure_history_table(**db); !history)
            return naming(history.error(), path);
    }
    std::unique_ptr<Correction> correction(new Correction(std::move(db).value(), *fields));
    if (correction->rowid_name_.isEmpty() || correction->fields_.size() < 2)
        return Error{db_error::kFieldNotFound, QStringLiteral("Table Candidats incomplète."), path};
    if (Status read = correction->read_rows(); !read)
        return naming(read.error(), path);
    return correction;
}

// Every row at once: the list of references, the moves between candidates and the sums then
// need no reading of the file.
Status Correction::read_rows()
{
    auto select = db_->prepare(QStringLiteral("SELECT ") + rowid_name_ + QStringLiteral(", * FROM ")
                               + quote_identifier(kCandidatsTable) + QStringLiteral(" ORDER BY ") + rowid_name_);
    if (!select)
        return select.status();
    Statement& rows = **select;
    int code;
    while ((code = rows.step()) == SQLITE_ROW) {
        Row row{rows.column_int64(0), QVector<QVariant>(fields_.size())};
        for (int i = 0; i < fields_.size(); ++i)
            row.fields[i] = rows.column(i + 1);
        complete_count_ += complete(row);
        rows_ << row;
    }
    index_rows();
    return sqlite_status(db_->handle(), code);
}

// The first row of a reference wins, as a search from the top finds it.
void Correction::index_rows()
{
    index_.clear();
    for (int i = int(rows_.size()) - 1; i >= 0; --i)
        index_.insert(rows_[i].fields[0].toString().toCaseFolded(), i);
}

Status Correction::create(const QString& bareme_path, const QString& correction_path)
{
    if (Status read = read_bareme(bareme_path, {}); !read)
        return read;
    // A barême refused for its header reads as empty: a correction of it would hold nothing.
    if (question_count() == 0)
        return Status::failure(file_error::kTypeMismatch, QStringLiteral("Le barême ne contient aucune question."), bareme_path);
    return create_correction_db(correction_path);
}

Status Correction::remove_file(const QString& path)
{
    QFile::remove(path + QStringLiteral("-journal"));
    if (!QFile::remove(path))
        return Status::failure(75, QStringLiteral("impossible de supprimer ") + path, path);
    return {};
}

QStringList Correction::references() const
{
    QStringList references;
    references.reserve(rows_.size());
    for (const Row& row : rows_)
        references << row.fields[0].toString();
    return references;
}

bool Correction::select(const QString& reference)
{
    const auto found = index_.constFind(reference.toCaseFolded());
    if (found == index_.constEnd())
        return false;
    current_ = *found;
    return true;
}

Status Correction::add_candidate(const QString& reference)
{
    auto insert = db_->prepare(QStringLiteral("INSERT INTO ") + quote_identifier(kCandidatsTable) + QStringLiteral(" (")
                               + quote_identifier(kNumeroField) + QStringLiteral(") VALUES (?1)"));
    if (!insert)
        return insert.status();
    if (int code = (*insert)->bind(1, reference); code != SQLITE_OK)
        return sqlite_status(db_->handle(), code);
    if (Status status = sqlite_status(db_->handle(), (*insert)->step()); !status)
        return status;
    Row row{sqlite3_last_insert_rowid(db_->handle()), QVector<QVariant>(fields_.size())};
    row.fields[0] = reference;
    complete_count_ += complete(row);
    rows_ << row;
    current_ = int(rows_.size()) - 1;
    if (!index_.contains(reference.toCaseFolded()))
        index_.insert(reference.toCaseFolded(), current_);
    return {};
}

Result<int> Correction::add_candidates(const QStringList& references)
{
    const int current = current_;
    const qsizetype before = rows_.size();
    const Status status = db_->transaction([&]() -> Status {
        for (const QString& reference : references) {
            if (contains(reference))
                continue;
            if (Status added = add_candidate(reference); !added)
                return added;
        }
        return {};
    });
    if (!status) {
        // Rolled back: the rows appended in memory are not in the file.
        rows_.resize(before);
        index_rows();
        complete_count_ = 0;
        for (const Row& row : rows_)
            complete_count_ += complete(row);
    }
    current_ = current;
    if (!status)
        return status;
    return int(rows_.size() - before);
}

Result<bool> Correction::rename_current(const QString& reference)
{
    if (contains(reference))
        return false;
    if (Status status = write_field(0, reference); !status)
        return status;
    index_rows();
    return true;
}

Status Correction::delete_current()
{
    if (!has_current())
        return Status::failure(db_error::kNoCurrentRecord, QStringLiteral("Aucun enregistrement en cours."));
    auto erase = db_->prepare(QStringLiteral("DELETE FROM ") + quote_identifier(kCandidatsTable) + QStringLiteral(" WHERE ")
                              + rowid_name_ + QStringLiteral(" = ?1"));
    if (!erase)
        return erase.status();
    if (int code = (*erase)->bind(1, rows_[current_].rowid); code != SQLITE_OK)
        return sqlite_status(db_->handle(), code);
    Statement& statement = **erase;
    const Row& row = rows_[current_];
    const Status erased = with_history({row.fields[0].toString(), kNumeroField, row.fields[0], {}},
                                       [&] { return sqlite_status(db_->handle(), statement.step()); });
    if (!erased)
        return erased;
    complete_count_ -= complete(row);
    rows_.remove(current_);
    index_rows();
    current_ = int(rows_.size()) - 1;
    return {};
}

std::optional<float> Correction::mark(int question) const { return number(field(question + 1)); }

std::optional<float> Correction::penalty() const { return number(field(penalty_ordinal())); }

QVector<std::optional<float>> Correction::marks() const
{
    QVector<std::optional<float>> marks(fields_.size() - 2);
    for (int i = 0; i < marks.size(); ++i)
        marks[i] = mark(i);
    return marks;
}

Status Correction::write_mark(int question, std::optional<float> mark)
{
    const QVariant old_value = field(question + 1);
    const Status status = write_field(question + 1, mark ? QVariant(*mark) : QVariant());
    if (status)
        undo_.append({rows_[current_].rowid, question + 1, old_value});
    return status;
}

Status Correction::write_penalty(float penalty, bool undoable)
{
    if (this->penalty() == penalty)
        return {};
    const QVariant old_value = field(penalty_ordinal());
    const Status status = write_field(penalty_ordinal(), penalty);
    if (status && undoable)
        undo_.append({rows_[current_].rowid, penalty_ordinal(), old_value});
    return status;
}

Result<std::optional<Correction::Undone>> Correction::undo()
{
    while (!undo_.isEmpty()) {
        const Change change = undo_.takeLast();
        const auto row = std::find_if(rows_.begin(), rows_.end(), [&](const Row& r) { return r.rowid == change.rowid; });
        if (row == rows_.end())
            continue; // the candidate was deleted since
        current_ = int(row - rows_.begin());
        if (Status status = write_field(change.field, change.old_value); !status) {
            undo_.append(change);
            return status;
        }
        return std::optional<Undone>(Undone{current_, change.field});
    }
    return std::optional<Undone>();
}

bool Correction::complete(const Row& row) const
{
    for (int i = 1; i < penalty_ordinal(); ++i)
        if (row.fields[i].isNull())
            return false;
    return true;
}

int Correction::marked_count() const
{
    int count = 0;
    for (int i = 1; i < penalty_ordinal(); ++i)
        count += !field(i).isNull();
    return count;
}

std::optional<std::pair<int, int>> Correction::next_incomplete(bool backwards) const
{
    const int n = int(rows_.size());
    for (int step = 1; step <= n; ++step) {
        const int row = ((backwards ? current_ - step : current_ + step) % n + n) % n;
        for (int i = 1; i < penalty_ordinal(); ++i)
            if (rows_[row].fields[i].isNull())
                return std::pair{row, i - 1};
    }
    return std::nullopt;
}

Status Correction::with_history(const HistoryEntry& entry, const std::function<Status()>& work)
{
    return db_->transaction([&]() -> Status {
        if (Status status = work(); !status)
            return status;
        return append_history(*db_, entry);
    });
}

// One field of the current row, one statement committed before it returns. Only that row is
// touched in memory: after a failure it is read again, so the screen shows the file.
Status Correction::write_field(int ordinal, const QVariant& value)
{
    if (!has_current())
        return Status::failure(db_error::kNoCurrentRecord, QStringLiteral("Aucun enregistrement en cours."));
    auto update = db_->prepare(QStringLiteral("UPDATE ") + quote_identifier(kCandidatsTable) + QStringLiteral(" SET ")
                               + quote_identifier(fields_[ordinal]) + QStringLiteral(" = ?1 WHERE ") + rowid_name_
                               + QStringLiteral(" = ?2"));
    if (!update)
        return update.status();
    Statement& statement = **update;
    Row& row = rows_[current_];
    const Status status = with_history({row.fields[0].toString(), fields_[ordinal], row.fields[ordinal], value}, [&]() -> Status {
        int code = statement.bind(1, value);
        if (code == SQLITE_OK)
            code = statement.bind(2, row.rowid);
        if (code != SQLITE_OK)
            return sqlite_status(db_->handle(), code);
        if (Status stepped = sqlite_status(db_->handle(), statement.step()); !stepped)
            return stepped;
        if (sqlite3_changes(db_->handle()) != 1)
            return Status::failure(db_error::kRowDeleted, QStringLiteral("La ligne a été supprimée par un autre programme."));
        return {};
    });
    complete_count_ -= complete(row);
    if (status)
        row.fields[ordinal] = as_stored(value);
    else
        reread_current();
    complete_count_ += complete(row);
    return status;
}

void Correction::reread_current()
{
    auto select = db_->prepare(QStringLiteral("SELECT * FROM ") + quote_identifier(kCandidatsTable) + QStringLiteral(" WHERE ")
                               + rowid_name_ + QStringLiteral(" = ?1"));
    if (!select || (*select)->bind(1, rows_[current_].rowid) != SQLITE_OK || (*select)->step() != SQLITE_ROW)
        return; // the row keeps its last values
    for (int i = 0; i < fields_.size(); ++i)
        rows_[current_].fields[i] = (*select)->column(i);
}

Status Correction::export_to(QIODevice& device) const
{
    QString text = export_header(fields_);
    for (const Row& row : rows_)
        text += export_line(row.fields);
    const QByteArray bytes = export_bytes(text);
    if (device.write(bytes) != bytes.size())
        return Status::failure(75, device.errorString());
    return {};
}

Status Correction::export_file(const QString& path) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Status::failure(75, file.errorString(), path);
    if (Status written = export_to(file); !written)
        return written; // the QSaveFile is dropped: the previous file stays
    if (!file.commit())
        return Status::failure(75, file.errorString(), path);
    return {};
}
