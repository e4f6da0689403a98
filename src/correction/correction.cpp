#include "correction.h"

#include "bareme/bareme.h"
#include "bareme/bareme_file.h"
#include "correction/db/read_bareme.h"
#include "correction/marking/export_text.h"
#include "util/cp1252.h"
#include "util/paths.h"

#include <QFile>
#include <QSaveFile>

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

QVector<QVariant> row_fields(const Recordset& rows)
{
    QVector<QVariant> fields(rows.field_count());
    for (int i = 0; i < fields.size(); ++i)
        fields[i] = rows.field(i);
    return fields;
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

Correction::Correction(std::unique_ptr<Database> db, Recordset rows) : db_(std::move(db)), rows_(std::move(rows))
{
    for (int i = 0; i < question_count(); ++i)
        section_ends_ << get_question(i).FinSection;
}

QString Correction::path_for_bareme(const QString& bareme_path) { return sibling(bareme_path, QStringLiteral(".mdb")); }

Result<std::unique_ptr<Correction>> Correction::open(const QString& path)
{
    QString bareme_file = sibling(path, QStringLiteral(".brm"));
    if (!file_exists(bareme_file))
        bareme_file.clear();
    if (Status read = read_bareme(bareme_file, path); !read)
        return read.error();
    mark_last_subtotal();
    auto db = open_correction_db(path);
    if (!db)
        return naming(db.error(), path);
    auto rows = Recordset::open(**db, kCandidatsTable);
    if (!rows)
        return naming(rows.error(), path);
    return std::unique_ptr<Correction>(new Correction(std::move(db).value(), std::move(rows).value()));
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
    Recordset rows = rows_->Clone();
    for (Status status = rows.MoveFirst(); status && !rows.at_eof(); status = rows.MoveNext())
        references << rows.field(0).toString();
    return references;
}

Result<bool> Correction::select(const QString& reference)
{
    if (Status status = rows_->FindFirst(kNumeroField, reference); !status)
        return status;
    return !rows_->NoMatch();
}

Result<bool> Correction::contains(const QString& reference)
{
    const qint64 current = rows_->Bookmark();
    auto found = select(reference);
    if (current >= 0) {
        if (Status back = rows_->SetBookmark(current); found && !back)
            return back;
    }
    return found;
}

Status Correction::add_candidate(const QString& reference)
{
    rows_->AddNew();
    Status status = rows_->set_field(kNumeroField, reference);
    if (status)
        status = rows_->Update();
    if (!status) {
        rows_->CancelUpdate();
        return status;
    }
    return rows_->MoveLast();
}

Result<bool> Correction::rename_current(const QString& reference)
{
    auto taken = contains(reference);
    if (!taken)
        return taken.status();
    if (*taken)
        return false;
    if (Status status = rows_->write_field(0, reference); !status)
        return status;
    return true;
}

Status Correction::delete_current()
{
    if (Status status = rows_->Delete(); !status)
        return status;
    return rows_->RecordCount() > 0 ? rows_->MoveLast() : Status();
}

std::optional<float> Correction::mark(int question) const { return number(rows_->field(question + 1)); }

std::optional<float> Correction::penalty() const { return number(rows_->field(kMinorationField)); }

QVector<std::optional<float>> Correction::marks() const
{
    QVector<std::optional<float>> marks(rows_->field_count() - 2);
    for (int i = 0; i < marks.size(); ++i)
        marks[i] = mark(i);
    return marks;
}

Status Correction::write_mark(int question, std::optional<float> mark)
{
    return rows_->write_field(question + 1, mark ? QVariant(*mark) : QVariant());
}

Status Correction::write_penalty(float penalty)
{
    if (this->penalty() == penalty)
        return {};
    return rows_->write_field(rows_->ordinal(kMinorationField), penalty);
}

Status Correction::export_to(QIODevice& device) const
{
    QStringList names;
    for (int i = 0; i < rows_->field_count(); ++i)
        names << rows_->field_name(i);
    QString text = export_header(names);
    Recordset rows = rows_->Clone();
    for (Status status = rows.MoveFirst(); !rows.at_eof(); status = rows.MoveNext()) {
        if (!status)
            return status;
        text += export_line(row_fields(rows));
    }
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
