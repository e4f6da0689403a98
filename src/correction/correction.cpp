#include "correction.h"

#include "bareme/bareme_file.h"
#include "correction/db/correction_database.h"
#include "correction/db/read_bareme.h"
#include "correction/marking/export_text.h"
#include "store/sqlite/sqlite_store.h"
#include "util/cp1252.h"
#include "util/numbers.h"
#include "util/paths.h"
#include "util/text_lines.h"

#include <QFile>
#include <QSaveFile>
#include <QSet>
#include <algorithm>
#include <limits>

namespace {

QString sibling(const QString& path, const QString& extension)
{
    return dir_name(path) + u'/' + file_base_name(path) + extension;
}

// Spreadsheets on Windows read the ANSI code page; a text it cannot hold goes as UTF-8 with a BOM,
// which they recognise.
QByteArray export_bytes(const QString& text)
{
    if (std::optional<QByteArray> ansi = encode_cp1252(text))
        return *ansi;
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

QString value_text(std::optional<float> value) { return value ? general_text(*value) : QStringLiteral("vide"); }

QString field_label(const MarksTable& table, int field)
{
    return field == table.penalty_field() ? table.field_names[field] : QStringLiteral("question ") + table.field_names[field];
}

Notice odd_values_notice(const StoredExam& exam)
{
    QString text = QStringLiteral("Ces cases de la correction ne contiennent pas une note ; elles sont comptées comme vides :");
    for (const StoredExam::Odd& odd : exam.odd_values) {
        const int row = exam.marks.row_of(odd.candidate);
        text += kCrLf + exam.marks.reference(row) + QStringLiteral(", ") + field_label(exam.marks, odd.field)
                + QStringLiteral(" : ") + odd.stored;
    }
    return {text, UserDialogs::Icon::Warning, QStringLiteral("Attention")};
}

} // namespace

Correction::Correction(std::unique_ptr<ExamStore> store, StoredExam exam)
    : store_(std::move(store)), table_(std::move(exam.marks)), revision_(exam.revision), takers_(exam.takers)
{
    bareme_.load(exam.questions);
    bareme_.mark_last_subtotal();
    for (int i = 0; i < bareme_.count(); ++i)
        section_ends_ << bareme_.get(i).FinSection;
    index_rows();
    count_complete();
}

Correction::~Correction() = default;

QString Correction::path_for_bareme(const QString& bareme_path) { return sibling(bareme_path, QStringLiteral(".mdb")); }

QString Correction::bareme_beside(const QString& correction_path)
{
    const QString path = sibling(correction_path, QStringLiteral(".brm"));
    return file_exists(path) ? path : QString();
}

Result<std::unique_ptr<Correction>> Correction::open(const QString& path,
                                                     std::function<void(const QVector<BaremeQuestion>&)> questions_read)
{
    auto store = SqliteStore::open(path);
    if (!store)
        return naming(store.error(), path);
    (*store)->when_questions_read(std::move(questions_read));
    auto opened = open(std::move(store).value(), bareme_beside(path));
    if (opened)
        (*opened)->store_->when_questions_read({}); // a later full read is not an opening
    return opened;
}

Result<std::unique_ptr<Correction>> Correction::open(std::unique_ptr<ExamStore> store, const QString& bareme_path)
{
    const QString location = store->location();
    auto exam = store->read_all();
    if (!exam)
        return naming(exam.error(), location);
    // The table's fields are addressed by position: Numéro, one per question, Minoration.
    if (exam->marks.field_count() != exam->questions.size() + 2)
        return Error{3265, QStringLiteral("Les champs de la table Candidats ne correspondent pas au barême."), location};
    QVector<Notice> notices;
    if (!bareme_path.isEmpty()) {
        auto reconciled = reconcile_with_file(exam->questions, bareme_path);
        if (!reconciled)
            return reconciled.error();
        notices = reconciled->notices;
        if (reconciled->update) {
            if (Status written = store->write_questions(*reconciled->update); !written)
                return naming(written.error(), location);
            StoredExam updated = std::move(exam).value();
            updated.questions = *reconciled->update;
            exam = std::move(updated);
            notices << correction_updated_notice();
        }
    }
    if (!exam->odd_values.isEmpty())
        notices << odd_values_notice(*exam);
    std::unique_ptr<Correction> correction(new Correction(std::move(store), std::move(exam).value()));
    correction->notices_ = notices;
    return correction;
}

Status Correction::create(const QString& bareme_path, const QString& correction_path)
{
    if (Status read = read_bareme(bareme_path, {}); !read)
        return read;
    // A correction of a barême without questions would hold nothing.
    if (current_bareme().count() == 0)
        return Status::failure(file_error::kTypeMismatch, QStringLiteral("Le barême ne contient aucune question."), bareme_path);
    return create_correction_db(current_bareme(), correction_path);
}

Status Correction::remove_file(const QString& path)
{
    QFile::remove(path + QStringLiteral("-journal"));
    if (!QFile::remove(path))
        return Status::failure(75, QStringLiteral("impossible de supprimer ") + path, path);
    return {};
}

// The first row of a reference wins, as a search from the top finds it.
void Correction::index_rows()
{
    index_.clear();
    for (int row = table_.row_count() - 1; row >= 0; --row)
        index_.insert(table_.reference(row).toCaseFolded(), table_.id(row));
}

void Correction::count_complete()
{
    complete_count_ = 0;
    for (int row = 0; row < table_.row_count(); ++row)
        complete_count_ += table_.complete(row);
}

QStringList Correction::references() const
{
    QStringList references;
    references.reserve(table_.row_count());
    for (int row = 0; row < table_.row_count(); ++row)
        references << table_.reference(row);
    return references;
}

bool Correction::select(const QString& reference)
{
    const auto found = index_.constFind(reference.toCaseFolded());
    if (found == index_.constEnd())
        return false;
    current_id_ = *found;
    return true;
}

Status Correction::add_candidate(const QString& reference)
{
    auto added = store_->add_candidates({reference}, change_source::kKeyboard);
    if (!added)
        return added.status();
    if (added->first() == 0) {
        // Added meanwhile by another window: shown, and made current, rather than twice.
        (void)refresh();
        select(reference);
        return Status::failure(store_error::kConflict, reference + QStringLiteral(" : ce candidat vient d'être ajouté ailleurs."));
    }
    const QVector<float> nulls(table_.number_count(), std::numeric_limits<float>::quiet_NaN());
    table_.append_row(added->first(), reference, nulls.constData());
    if (!index_.contains(reference.toCaseFolded()))
        index_.insert(reference.toCaseFolded(), added->first());
    current_id_ = added->first();
    complete_count_ += table_.complete(table_.row_of(current_id_));
    return {};
}

Result<int> Correction::add_candidates(const QStringList& references)
{
    QStringList missing;
    QSet<QString> seen;
    for (const QString& reference : references)
        if (!contains(reference) && !seen.contains(reference.toCaseFolded())) {
            seen.insert(reference.toCaseFolded());
            missing << reference;
        }
    auto added = store_->add_candidates(missing, change_source::kClassList);
    if (!added)
        return added.status();
    const QVector<float> nulls(table_.number_count(), std::numeric_limits<float>::quiet_NaN());
    int count = 0;
    for (int i = 0; i < missing.size(); ++i) {
        if ((*added)[i] == 0)
            continue; // added meanwhile elsewhere: the feed brings it
        table_.append_row((*added)[i], missing[i], nulls.constData());
        ++count;
    }
    index_rows();
    count_complete();
    return count;
}

Result<bool> Correction::rename_current(const QString& reference)
{
    const int row = current_row();
    if (row < 0)
        return Status::failure(3021, QStringLiteral("Aucun enregistrement en cours."));
    // The same reference is taken; the same letters in another case are the candidate itself.
    const auto holder = index_.constFind(reference.toCaseFolded());
    if (reference == table_.reference(row) || (holder != index_.constEnd() && *holder != current_id_))
        return false;
    auto renamed = store_->rename_candidate(current_id_, table_.reference(row), reference);
    if (!renamed) {
        (void)refresh();
        return renamed.status();
    }
    if (!*renamed) {
        (void)refresh(); // taken meanwhile elsewhere
        return false;
    }
    table_.set_reference(row, reference);
    index_rows();
    return true;
}

Status Correction::delete_current()
{
    const int row = current_row();
    if (row < 0)
        return Status::failure(3021, QStringLiteral("Aucun enregistrement en cours."));
    const Status erased = store_->delete_candidate(current_id_, table_.reference(row));
    if (!erased && erased.error().number != store_error::kCandidateGone)
        return erased;
    complete_count_ -= table_.complete(row);
    table_.remove_row(row);
    index_rows();
    select_row(table_.row_count() - 1);
    return erased;
}

std::optional<float> Correction::mark(int question) const
{
    const int row = current_row();
    return row < 0 ? std::nullopt : table_.number(row, question + 1);
}

std::optional<float> Correction::penalty() const
{
    const int row = current_row();
    return row < 0 ? std::nullopt : table_.number(row, table_.penalty_field());
}

QVector<std::optional<float>> Correction::marks() const
{
    QVector<std::optional<float>> marks(table_.question_count());
    for (int i = 0; i < marks.size(); ++i)
        marks[i] = mark(i);
    return marks;
}

Status Correction::write_mark(int question, std::optional<float> mark)
{
    return write(current_row(), question + 1, mark, change_source::kKeyboard, true);
}

Status Correction::write_penalty(float penalty, bool undoable)
{
    if (this->penalty() == penalty)
        return {};
    return write(current_row(), table_.penalty_field(), penalty, change_source::kKeyboard, undoable);
}

Status Correction::write_first_penalty(float penalty)
{
    const int row = current_row();
    if (row < 0 || this->penalty())
        return {};
    const Status status = write(row, table_.penalty_field(), penalty, change_source::kFirstDisplay, false);
    if (!status && status.error().number == store_error::kConflict)
        return {}; // a penalty given elsewhere meanwhile stays, and is now shown
    return status;
}

Status Correction::write_cell(int row, int field, std::optional<float> value, const QString& source)
{
    return write(row, field, value, source, false);
}

// One cell, one transaction with its history row, committed before it returns. The table
// changes only once the store has it.
Status Correction::write(int row, int field, std::optional<float> value, const QString& source, bool undoable)
{
    if (row < 0 || row >= table_.row_count())
        return Status::failure(3021, QStringLiteral("Aucun enregistrement en cours."));
    Change change;
    change.candidate = table_.id(row);
    change.reference = table_.reference(row);
    change.field = field;
    change.old_value = table_.number(row, field);
    change.new_value = value;
    change.source = source;
    auto result = store_->write_mark(change);
    if (!result) {
        // The screen shows what the file holds, whatever the failure left there.
        if (store_->left_unchanged(result.error()))
            return result.status();
        if (auto now = store_->read_mark(change.candidate, field)) {
            complete_count_ -= table_.complete(row);
            table_.set_number(row, field, *now);
            complete_count_ += table_.complete(row);
        }
        return result.status();
    }
    if (result->refused)
        return refused(row, field, value, *result);
    complete_count_ -= table_.complete(row);
    table_.set_number(row, field, value);
    complete_count_ += table_.complete(row);
    note_marker(change.candidate, field, store_->author(), value);
    if (undoable)
        undo_.append({change.candidate, field, change.old_value, value});
    return {};
}

// The table takes what the store holds, and the error names what was found and what was not written.
Status Correction::refused(int row, int field, std::optional<float> value, const Refusal& refusal)
{
    const QString reference = table_.reference(row);
    if (refusal.candidate_gone) {
        complete_count_ -= table_.complete(row);
        table_.remove_row(row);
        index_rows();
        return Status::failure(store_error::kCandidateGone, reference + QStringLiteral(" : ce candidat a été supprimé ailleurs ; ")
                                                                + value_text(value) + QStringLiteral(" n'a pas été écrit."));
    }
    complete_count_ -= table_.complete(row);
    table_.set_number(row, field, refusal.found);
    complete_count_ += table_.complete(row);
    return Status::failure(store_error::kConflict, reference + QStringLiteral(", ") + field_label(table_, field)
                                                       + QStringLiteral(" : la valeur a été changée ailleurs (trouvée : ")
                                                       + value_text(refusal.found) + QStringLiteral(" ; non écrite : ")
                                                       + value_text(value) + QStringLiteral(")."));
}

Result<std::optional<Correction::Undone>> Correction::undo()
{
    while (!undo_.isEmpty()) {
        const Written last = undo_.takeLast();
        const int row = table_.row_of(last.candidate);
        if (row < 0)
            continue; // the candidate was deleted since
        current_id_ = last.candidate;
        // Conditional on what this sitting wrote: a value given since elsewhere is not undone.
        if (table_.number(row, last.field) != last.written) {
            const Status status = refused(row, last.field, last.before, {true, table_.number(row, last.field), false});
            return status;
        }
        if (Status status = write(row, last.field, last.before, change_source::kUndo, false); !status) {
            if (status.error().number != store_error::kConflict && status.error().number != store_error::kCandidateGone)
                undo_.append(last); // the file could not be written: it can be tried again
            return status;
        }
        return std::optional<Undone>(Undone{row, last.field});
    }
    return std::optional<Undone>();
}

Result<Correction::Update> Correction::refresh()
{
    auto changed = store_->changed_elsewhere();
    if (!changed)
        return changed.status();
    if (!*changed)
        return Update{};
    auto changes = store_->changes_since(revision_);
    if (!changes)
        return changes.status();
    Update update;
    if (Status read = read_takers(&update); !read)
        return read;
    // Something was committed without a history row (another tool): everything is read again.
    if (changes->isEmpty())
        return update.takers_changed ? update : reload();
    for (const Change& change : *changes)
        apply(change, &update);
    if (update.rows_changed) {
        index_rows();
        count_complete();
    }
    return update;
}

// Changes this correction made itself come back too: applying them again changes nothing.
void Correction::apply(const Change& change, Update* update)
{
    revision_ = std::max(revision_, change.revision);
    const int row = table_.row_of(change.candidate);
    switch (change.kind) {
    case Change::Kind::Mark:
        if (row < 0)
            return;
        if (table_.number(row, change.field) == change.new_value) {
            // The same value written again by someone else: only who wrote it changes.
            if (note_marker(change.candidate, change.field, change.author, change.new_value))
                update->cells << std::pair{row, change.field};
            return;
        }
        note_marker(change.candidate, change.field, change.author, change.new_value);
        complete_count_ -= table_.complete(row);
        table_.set_number(row, change.field, change.new_value);
        complete_count_ += table_.complete(row);
        update->cells << std::pair{row, change.field};
        return;
    case Change::Kind::Added:
        if (row >= 0)
            return;
        {
            const QVector<float> nulls(table_.number_count(), std::numeric_limits<float>::quiet_NaN());
            table_.append_row(change.candidate, change.reference, nulls.constData());
        }
        break;
    case Change::Kind::Renamed:
        if (row < 0 || table_.reference(row) == change.reference)
            return;
        table_.set_reference(row, change.reference);
        break;
    case Change::Kind::Deleted:
        if (row < 0)
            return;
        table_.remove_row(row);
        break;
    }
    update->rows_changed = true;
    update->cells.clear(); // rows moved: the window shows everything again
}

Result<Correction::Update> Correction::reload()
{
    auto exam = store_->read_all();
    if (!exam)
        return exam.status();
    const bool sorted = table_.sorted(); // the order the window shows stays
    table_ = exam->marks;
    if (sorted)
        table_.sort_by_reference();
    revision_ = exam->revision;
    takers_ = exam->takers;
    index_rows();
    count_complete();
    if (following_markers_)
        (void)follow_markers(); // the feed was passed over
    Update update;
    update.rows_changed = true;
    update.takers_changed = true;
    return update;
}

// The takers as the store holds them, when a colleague changed them.
Status Correction::read_takers(Update* update)
{
    auto takers = store_->takers_changed();
    if (!takers)
        return takers.status();
    if (*takers) {
        takers_ = **takers;
        if (update)
            update->takers_changed = true;
    }
    return {};
}

Status Correction::follow_markers()
{
    following_markers_ = false;
    markers_.clear();
    auto history = store_->changes_since(0);
    if (!history)
        return history.status();
    following_markers_ = true;
    for (const Change& change : std::as_const(*history))
        if (change.kind == Change::Kind::Mark)
            note_marker(change.candidate, change.field, change.author, change.new_value);
    return {};
}

bool Correction::note_marker(qint64 candidate, int field, const QString& author, std::optional<float> value)
{
    if (!following_markers_)
        return false;
    Marking& marking = markers_[{candidate, field}];
    const bool changed = marking.author != author;
    marking = {author, value};
    return changed;
}

// A row that wrote another value than the cell holds (a later change without history) names nobody.
QString Correction::marker(int row, int field) const
{
    const auto found = markers_.constFind({table_.id(row), field});
    if (found == markers_.constEnd() || found->value != table_.number(row, field))
        return {};
    return found->author;
}

QStringList Correction::markers() const
{
    QSet<QString> logins;
    for (auto it = markers_.cbegin(); it != markers_.cend(); ++it) {
        const auto [candidate, field] = it.key();
        const int row = table_.row_of(candidate);
        if (row >= 0 && field < table_.penalty_field() && it->value && it->value == table_.number(row, field)
            && !it->author.isEmpty())
            logins.insert(it->author);
    }
    QStringList sorted(logins.cbegin(), logins.cend());
    sorted.sort();
    return sorted;
}

bool Correction::taken_by_other(int question) const
{
    const QString taker = takers_.value(question);
    return !taker.isEmpty() && taker != store_->author();
}

Status Correction::take_questions(int first, int last)
{
    auto taken = store_->take_questions(first, last);
    if (!taken)
        return taken.status();
    if (Status read = read_takers(nullptr); !read)
        return read;
    if (!taken->isEmpty())
        return Status::failure(store_error::kConflict, QStringLiteral("Ces questions sont déjà prises par ") + *taken + u'.');
    return {};
}

int Correction::marked_count() const
{
    const int row = current_row();
    if (row < 0)
        return 0;
    int count = 0;
    for (int field = 1; field < table_.penalty_field(); ++field)
        count += table_.number(row, field).has_value();
    return count;
}

std::optional<std::pair<int, int>> Correction::next_incomplete(bool backwards) const
{
    const int n = table_.row_count();
    const int current = current_row();
    for (int step = 1; step <= n; ++step) {
        const int row = ((backwards ? current - step : current + step) % n + n) % n;
        for (int field = 1; field < table_.penalty_field(); ++field)
            if (!table_.number(row, field) && !taken_by_other(field - 1))
                return std::pair{row, field - 1};
    }
    return std::nullopt;
}

Status Correction::export_to(QIODevice& device) const
{
    // The file's values, with what other windows wrote since this one last looked.
    auto exam = store_->read_all();
    if (!exam)
        return exam.status();
    const MarksTable& rows = exam->marks;
    QString text = export_header(rows.field_names);
    QVector<QVariant> fields(rows.field_count());
    for (int row = 0; row < rows.row_count(); ++row) {
        fields[0] = rows.reference(row);
        for (int field = 1; field < rows.field_count(); ++field) {
            const std::optional<float> value = rows.number(row, field);
            fields[field] = value ? QVariant(*value) : QVariant();
        }
        text += export_line(fields);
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
