/*
 * Holds one exam's marks table in memory over an ExamStore and keeps the two in step. Each write
 * goes to the store in its own transaction before the table takes it. refresh reads what other
 * windows committed and applies it row by row, or reloads everything. The shared state is table_,
 * index_ (case-folded reference to candidate id), complete_count_ (kept in step by subtracting a
 * row's completeness before a change and adding it after), current_id_, the undo_ steps, reached_
 * (when a colleague's change reached a cell) and markers_ (who wrote each cell). Static helpers
 * create, replace and open correction files beside their barême.
 */
#include "correction.h"

#include "correction/subject_pages.h"

#include "bareme/bareme_file.h"
#include "bareme/mark_list.h"
#include "store/sqlite/correction_database.h"
#include "store/sqlite/db_errors.h"
#include "marking/export_text.h"
#include "store/sqlite/sqlite_store.h"
#include "util/cp1252.h"
#include "util/numbers.h"
#include "util/paths.h"
#include "util/text_lines.h"

#include <QFile>
#include <QSaveFile>
#include <QSet>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <limits>

namespace {

QString sibling(const QString& path, const QString& extension)
{
    // The same folder and base name with another extension, as path_for_bareme and bareme_beside
    // use it.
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

qint64 steady_ms()
{
    // A monotonic clock, so a change of the wall clock does not distort the ages kept in reached_.
    // It is clock_'s value by default.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// "vide" names an empty cell in the messages of refused writes.
QString value_text(std::optional<float> value) { return value ? general_text(*value) : QStringLiteral("vide"); }

QString field_label(const MarksTable& table, int field)
{
    // The penalty field is named by its field name alone; a question field is prefixed with
    // "question ".
    return field == table.penalty_field() ? table.field_names[field] : QStringLiteral("question ") + table.field_names[field];
}

Notice odd_values_notice(const StoredExam& exam)
{
    // One line per stored value that is not a mark, giving the candidate's reference, the field
    // and the text found. row_of finds the candidate's row.
    QString text = QStringLiteral("Ces cases de la correction ne contiennent pas une note ; elles sont comptées comme vides :");
    for (const StoredExam::Odd& odd : exam.odd_values) {
        const int row = exam.marks.row_of(odd.candidate);
        text += kCrLf + exam.marks.reference(row) + QStringLiteral(", ") + field_label(exam.marks, odd.field)
                + QStringLiteral(" : ") + odd.stored;
    }
    return {text, UserDialogs::Icon::Warning, QStringLiteral("Attention")};
}

// The barême was updated, its pictures could not follow: the window still finds them by path.
Notice subject_pages_not_taken_notice(const Error& error)
{
    // The description of the store's error follows the message, so the user sees why the pictures
    // were not kept.
    return {QStringLiteral("Les images du barême n'ont pas pu être gardées dans la correction : ") + error.description,
            UserDialogs::Icon::Warning, QStringLiteral("Attention")};
}

// A new exam's id and subject pages, written into the correction file just made.
Status take_pictures(const Bareme& bareme, const QString& path)
{
    auto store = SqliteStore::open(path);
    if (!store)
        return store.status();
    // A fresh exam id with an empty paper setting is stored before the pages. If this fails,
    // create removes the file.
    if (Status setup = (*store)->write_sheet_setup({new_exam_id(), QString()}); !setup)
        return setup;
    QVector<BaremeQuestion> questions;
    for (int i = 0; i < bareme.count(); ++i)
        questions << bareme.get(i);
    // A barême without pictures writes nothing more; the id alone is enough.
    const QVector<SubjectPage> pages = subject_pages_of(questions);
    return pages.isEmpty() ? Status() : (*store)->write_subject_pages(pages);
}

} // namespace

Correction::Correction(std::unique_ptr<ExamStore> store, StoredExam exam)
    : store_(std::move(store)), table_(std::move(exam.marks)), revision_(exam.revision), takers_(exam.takers),
      mark_scale_(exam.mark_scale), clock_(steady_ms)
{
    // The stored questions, not the file's, become this correction's barême. section_ends_ keeps
    // each question's FinSection in question order.
    bareme_.load(exam.questions);
    bareme_.mark_last_subtotal();
    for (int i = 0; i < bareme_.count(); ++i)
        section_ends_ << bareme_.get(i).FinSection;
    // Builds index_ and complete_count_ from the table just moved in; the methods below rely on
    // both from here on.
    rows_moved();
    count_complete();
}

Correction::~Correction() = default;

QString Correction::path_for_bareme(const QString& bareme_path) { return sibling(bareme_path, QStringLiteral(".mdb")); }

QString Correction::bareme_beside(const QString& correction_path)
{
    const QString path = sibling(correction_path, QStringLiteral(".brm"));
    // An empty path when no barême lies beside the file, which open then takes as nothing to
    // reconcile.
    return file_exists(path) ? path : QString();
}

Result<std::unique_ptr<Correction>> Correction::open(const QString& path,
                                                     std::function<void(const QVector<BaremeQuestion>&)> questions_read)
{
    // On failure the error names the path, since the store gave no location.
    auto store = SqliteStore::open(path);
    if (!store)
        return naming(store.error(), path);
    (*store)->when_questions_read(std::move(questions_read));
    // The barême file beside the correction, if there is one, is reconciled with the stored
    // questions.
    auto opened = open(std::move(store).value(), bareme_beside(path));
    if (opened)
        (*opened)->store_->when_questions_read({}); // a later full read is not an opening
    return opened;
}

Result<std::unique_ptr<Correction>> Correction::open(std::unique_ptr<ExamStore> store, const QString& bareme_path)
{
    const QString location = store->location();
    // The whole exam is read once: marks, questions, revision, takers and scale.
    auto exam = store->read_all();
    if (!exam)
        return naming(exam.error(), location);
    // The table's fields are addressed by position: Numéro, one per question, Minoration.
    if (exam->marks.field_count() != exam->questions.size() + 2)
        return Error{error_number::kFieldNotFound, QStringLiteral("Les champs de la table Candidats ne correspondent pas au barême."),
                     location};
    QVector<Notice> notices;
    // No barême path means the stored questions are used as they are.
    if (!bareme_path.isEmpty()) {
        // A failure to reconcile stops the opening; its notices otherwise go to the window.
        auto reconciled = reconcile_with_file(exam->questions, bareme_path);
        if (!reconciled)
            return reconciled.error();
        notices = reconciled->notices;
        // A file opened for reading only is only read: it keeps the barême it holds.
        if (reconciled->update && store->read_only()) {
            // The notice tells the user the file kept its old barême.
            notices << correction_not_updated_notice();
        } else if (reconciled->update) {
            // The new questions must be stored first; failing that, the correction does not open.
            if (Status written = store->write_questions(*reconciled->update); !written)
                return naming(written.error(), location);
            // Pictures that fail to follow only cost a notice: the questions are already written.
            if (Status taken = take_changed_subject_pages(*store, exam->questions, *reconciled->update); !taken)
                notices << subject_pages_not_taken_notice(taken.error());
            // The exam is rebuilt with the updated questions, so the Correction is built on what
            // the file now holds.
            StoredExam updated = std::move(exam).value();
            updated.questions = *reconciled->update;
            exam = std::move(updated);
            notices << correction_updated_notice();
        }
    }
    if (!exam->odd_values.isEmpty())
        notices << odd_values_notice(*exam);
    std::unique_ptr<Correction> correction(new Correction(std::move(store), std::move(exam).value()));
    // Notices are kept for the window to show after opening.
    correction->notices_ = notices;
    // Fills copy_of_ from the printed copies.
    correction->read_copies();
    return correction;
}

Status Correction::create(const Bareme& bareme, const QString& correction_path)
{
    // A correction of a barême without questions would hold nothing.
    if (bareme.count() == 0)
        return Status::failure(file_error::kTypeMismatch, QStringLiteral("Le barême ne contient aucune question."), correction_path);
    // A failed database creation is returned as it is; no pictures are attempted.
    if (Status created = create_correction_db(bareme, correction_path); !created)
        return created;
    // Without an exam id the file is removed again, so a failed creation leaves no correction
    // behind.
    if (Status taken = take_pictures(bareme, correction_path); !taken) {
        (void)remove_file(correction_path);
        return naming(taken.error(), correction_path);
    }
    return {};
}

Status Correction::replace(const Bareme& bareme, const QString& correction_path)
{
    // The new file is made beside the old one, so the old correction stays whole until the rename.
    const QString fresh = correction_path + QStringLiteral(".nouvelle");
    (void)remove_file(fresh);
    // A failed build removes its partial file; the error is named after the correction it was to
    // replace.
    if (Status created = create(bareme, fresh); !created) {
        (void)remove_file(fresh);
        return naming(created.error(), correction_path);
    }
    // The old file's journal would be played back into the new one.
    QFile::remove(correction_path + QStringLiteral("-journal"));
    std::error_code failed;
    // std::filesystem::rename replaces an existing target, which QFile::rename refuses. The paths
    // go through the local 8-bit encoding of file names.
    std::filesystem::rename(QFile::encodeName(fresh).toStdString(), QFile::encodeName(correction_path).toStdString(), failed);
    if (failed) {
        (void)remove_file(fresh);
        return Status::failure(error_number::kPathAccess, QStringLiteral("impossible de remplacer ") + correction_path,
                               correction_path);
    }
    return {};
}

Status Correction::write_sheet_setup(const SheetSetup& setup)
{
    // There are three cases. A given id is written as it is. An id already stored is kept, with
    // the new paper.
    if (setup.exam_id != 0)
        return store_->write_sheet_setup(setup);
    auto kept = store_->sheet_setup();
    if (!kept)
        return kept.status();
    if (kept->exam_id != 0)
        return store_->write_sheet_setup({kept->exam_id, setup.paper});
    // Made before exams had an id: drawn now. Another window may draw one at the same moment:
    // the first written is the exam's.
    if (Status drawn = store_->write_sheet_setup({new_exam_id(), setup.paper}); drawn || drawn.error().number != store_error::kConflict)
        return drawn;
    // Only on a conflict: the other window's id is now stored, and this call takes the second
    // case.
    return write_sheet_setup(setup);
}

Result<ExamPictures> Correction::pictures() const
{
    // Setup, printed copies, sheet pages, subject pages and scanned pages are read in turn; the
    // first failure is returned and the rest is not read.
    ExamPictures pictures;
    auto setup = store_->sheet_setup();
    if (!setup)
        return setup.error();
    pictures.setup = *setup;
    auto copies = store_->printed_copies();
    if (!copies)
        return copies.error();
    pictures.copies = *copies;
    auto sheet = store_->sheet_pages();
    if (!sheet)
        return sheet.error();
    pictures.sheet_pages = *sheet;
    auto names = store_->subject_page_names();
    if (!names)
        return names.error();
    // Each subject page's bytes are read by name, in the order the store lists the names.
    for (const QString& name : *names) {
        auto bytes = store_->subject_page(name);
        if (!bytes)
            return bytes.error();
        pictures.subject << SubjectPage{name, *bytes};
    }
    auto pages = store_->scanned_pages();
    if (!pages)
        return pages.error();
    pictures.pages = *pages;
    // Scanned page bytes are read only when asked. The function holds the store without owning it,
    // so it reads only while this Correction lives.
    pictures.page_bytes = [store = store_.get()](qint64 id) { return store->scanned_page_bytes(id); };
    return pictures;
}

Status Correction::remove_file(const QString& path)
{
    // The journal goes first, whatever happens to the main file.
    QFile::remove(path + QStringLiteral("-journal"));
    // QFile::remove also fails on a missing file. Callers that only clean up ignore this result.
    if (!QFile::remove(path))
        return Status::failure(error_number::kPathAccess, QStringLiteral("impossible de supprimer ") + path, path);
    return {};
}

// Every change of rows passes here. The first row of a reference wins, as a search from the
// top finds it.
void Correction::rows_moved()
{
    ++rows_version_;
    index_.clear();
    // Inserting from the bottom up lets each higher row overwrite a lower one. With "Dupont" at
    // row 2 and "dupont" at row 5, the index keeps row 2's id.
    for (int row = table_.row_count() - 1; row >= 0; --row)
        index_.insert(table_.reference(row).toCaseFolded(), table_.id(row));
}

void Correction::count_complete()
{
    // complete() counts as 1 per complete row. The write paths then adjust this count one row at a
    // time.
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
    // A case-folded match, so "DUPONT" finds "Dupont". When nothing matches, the current candidate
    // stays as it was.
    const auto found = index_.constFind(reference.toCaseFolded());
    if (found == index_.constEnd())
        return false;
    current_id_ = *found;
    return true;
}

Status Correction::add_candidate(const QString& reference)
{
    // The store returns one id per reference; 0 means the reference was already stored.
    auto added = store_->add_candidates({reference}, change_source::kKeyboard);
    if (!added)
        return added.status();
    if (added->first() == 0) {
        // Added meanwhile by another window: shown, and made current, rather than twice.
        (void)refresh();
        select(reference);
        return Status::failure(store_error::kConflict, reference + QStringLiteral(" : ce candidat vient d'être ajouté ailleurs."));
    }
    // The new row gets quiet NaN in every number cell, as every row this class appends.
    const QVector<float> nulls(table_.number_count(), std::numeric_limits<float>::quiet_NaN());
    table_.append_row(added->first(), reference, nulls.constData());
    ++rows_version_; // one row more at the end: the index only takes it
    // If an earlier row already holds the same letters, that row keeps the index entry, as
    // rows_moved would decide for a row at the end.
    if (!index_.contains(reference.toCaseFolded()))
        index_.insert(reference.toCaseFolded(), added->first());
    current_id_ = added->first();
    // Only this row's completeness is added; the other rows are untouched.
    complete_count_ += table_.complete(table_.row_of(current_id_));
    return {};
}

Result<int> Correction::add_candidates(const QStringList& references)
{
    // References present here are skipped, and so are repeats within the list whatever their case.
    // With none present, "Ana", "ana", "Bo" sends "Ana" and "Bo".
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
    // The ids come back in the order of `missing`, so id i belongs to missing[i].
    const QVector<float> nulls(table_.number_count(), std::numeric_limits<float>::quiet_NaN());
    int count = 0;
    for (int i = 0; i < missing.size(); ++i) {
        if ((*added)[i] == 0)
            continue; // added meanwhile elsewhere: the feed brings it
        table_.append_row((*added)[i], missing[i], nulls.constData());
        ++count;
    }
    // Many rows may have been added: the index and count are rebuilt once.
    rows_moved();
    count_complete();
    // The count leaves out rows another window added meanwhile.
    return count;
}

Result<bool> Correction::rename_current(const QString& reference)
{
    const int row = current_row();
    if (row < 0)
        return error_number::fixed_error(error_number::kNoCurrentRecord);
    // The same reference is taken; the same letters in another case are the candidate itself.
    const auto holder = index_.constFind(reference.toCaseFolded());
    // False, with nothing written, for the same reference or for one another candidate holds. A
    // change of case only goes through, since the holder is the current candidate.
    if (reference == table_.reference(row) || (holder != index_.constEnd() && *holder != current_id_))
        return false;
    // The table keeps the old reference until the store has renamed it.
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
    rows_moved();
    return true;
}

Status Correction::delete_current()
{
    const int row = current_row();
    if (row < 0)
        return error_number::fixed_error(error_number::kNoCurrentRecord);
    const Status erased = store_->delete_candidate(current_id_, table_.reference(row));
    // A candidate already deleted elsewhere still leaves this table; that status is returned so
    // the caller can tell.
    if (!erased && erased.error().number != store_error::kCandidateGone)
        return erased;
    complete_count_ -= table_.complete(row);
    table_.remove_row(row);
    rows_moved();
    // The last row becomes current after a deletion.
    select_row(table_.row_count() - 1);
    return erased;
}

std::optional<float> Correction::mark(int question) const
{
    const int row = current_row();
    // Field 0 is the reference, so question 0 is field 1.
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
    // The mark opens a new undo step, and the refitted penalty joins that step, so one undo takes
    // both back.
    if (Status written = write(current_row(), question + 1, mark, change_source::kKeyboard, UndoAs::kStep); !written)
        return written;
    return fit_penalty(UndoAs::kSameStep);
}

// Only a mark of this correction refits the penalty: showing a copy keeps whatever it holds
// (given in the grid, or under another largest penalty).
Status Correction::fit_penalty(UndoAs undo_as)
{
    const std::optional<float> stored = penalty();
    // Nothing is done without a largest penalty set or without a stored penalty.
    if (!penalty_limit_ || !stored)
        return {};
    const QVector<int> choices = penalty_choices(sum().sum, *penalty_limit_);
    // QVector::value returns 0 for a position outside the choices.
    const float offered = float(choices.value(penalty_position(choices, stored)));
    // An unchanged penalty is not written, so it adds no history row.
    if (offered == *stored)
        return {};
    return write(current_row(), table_.penalty_field(), offered, change_source::kKeyboard, undo_as);
}

Status Correction::write_penalty(float penalty, bool undoable)
{
    // Writing the same penalty again does nothing and adds no undo entry; with `undoable` false it
    // leaves no undo entry either.
    if (this->penalty() == penalty)
        return {};
    return write(current_row(), table_.penalty_field(), penalty, change_source::kKeyboard,
                 undoable ? UndoAs::kStep : UndoAs::kNone);
}

Status Correction::write_first_penalty(float penalty)
{
    const int row = current_row();
    // Only a current candidate whose penalty is still empty gets the first penalty shown.
    if (row < 0 || this->penalty())
        return {};
    const Status status = write(row, table_.penalty_field(), penalty, change_source::kFirstDisplay, UndoAs::kNone);
    // A penalty given elsewhere first wins; this is not an error for the caller.
    if (!status && status.error().number == store_error::kConflict)
        return {}; // a penalty given elsewhere meanwhile stays, and is now shown
    return status;
}

Status Correction::write_cell(int row, int field, std::optional<float> value, const QString& source)
{
    return write(row, field, value, source, UndoAs::kNone);
}

// One cell, one transaction with its history row, committed before it returns. The table
// changes only once the store has it.
Status Correction::write(int row, int field, std::optional<float> value, const QString& source, UndoAs undo_as)
{
    // Row numbers come from the window and may be out of date; a row out of range is refused as
    // having no current record.
    if (row < 0 || row >= table_.row_count())
        return error_number::fixed_error(error_number::kNoCurrentRecord);
    // A key (a mark, a chosen penalty) on a value a colleague gave a moment ago: typed before it showed.
    if (auto since = since_changed_elsewhere(row, field); undo_as == UndoAs::kStep && since && colleague_change::unseen(*since))
        return refused(row, field, value, {true, table_.number(row, field), false});
    Change change;
    change.candidate = table_.id(row);
    change.reference = table_.reference(row);
    change.field = field;
    // The old value is what this table shows, which may lag behind the file.
    change.old_value = table_.number(row, field);
    change.new_value = value;
    change.source = source;
    auto result = store_->write_mark(change);
    if (!result) {
        // The screen shows what the file holds, whatever the failure left there.
        if (store_->left_unchanged(result.error()))
            return result.status();
        // Other failures may have changed the file: the cell is read again and the table shows it.
        // If that read fails too, the table stays as it was.
        if (auto now = store_->read_mark(change.candidate, field)) {
            complete_count_ -= table_.complete(row);
            table_.set_number(row, field, *now);
            complete_count_ += table_.complete(row);
        }
        return result.status();
    }
    // The store found another value, or no candidate, and wrote nothing.
    if (result->refused)
        return refused(row, field, value, *result);
    // The cell may make the row complete or incomplete: its count is taken out, then put back
    // after the change.
    complete_count_ -= table_.complete(row);
    table_.set_number(row, field, value);
    complete_count_ += table_.complete(row);
    note_marker(change.candidate, field, store_->author(), value);
    // A value this window wrote is no longer one a colleague just gave, so the next key on this
    // cell is not refused.
    reached_.remove({change.candidate, field});
    // A kSameStep entry is flagged to go back with the entry before it.
    if (undo_as != UndoAs::kNone)
        undo_.append({change.candidate, field, change.old_value, value, undo_as == UndoAs::kSameStep});
    return {};
}

// The table takes what the store holds, and the error names what was found and what was not written.
Status Correction::refused(int row, int field, std::optional<float> value, const Refusal& refusal)
{
    const QString reference = table_.reference(row);
    // A candidate deleted elsewhere leaves the table. If it was the current one, deleted_ lets the
    // window say so.
    if (refusal.candidate_gone) {
        if (table_.id(row) == current_id_)
            deleted_ = Deletion{current_id_, reference, {}}; // who did it comes with the feed
        complete_count_ -= table_.complete(row);
        table_.remove_row(row);
        rows_moved();
        return Status::failure(store_error::kCandidateGone, reference + QStringLiteral(" : ce candidat a été supprimé ailleurs ; ")
                                                                + value_text(value) + QStringLiteral(" n'a pas été écrit."));
    }
    complete_count_ -= table_.complete(row);
    // Otherwise the cell shows the value found in the file, and the message gives both values.
    table_.set_number(row, field, refusal.found);
    complete_count_ += table_.complete(row);
    return Status::failure(store_error::kConflict, reference + QStringLiteral(", ") + field_label(table_, field)
                                                       + QStringLiteral(" : la valeur a été changée ailleurs (trouvée : ")
                                                       + value_text(refusal.found) + QStringLiteral(" ; non écrite : ")
                                                       + value_text(value) + QStringLiteral(")."));
}

QVector<Correction::Written> Correction::take_last_step()
{
    qsizetype first = undo_.size() - 1;
    // Walks back over entries flagged with_previous. With [mark A, mark B, penalty flagged], it
    // stops at 1 and returns mark B and the penalty. Index 0 always ends the walk, and undo_ must
    // not be empty.
    while (first > 0 && undo_[first].with_previous)
        --first;
    const QVector<Written> step = undo_.mid(first);
    undo_.resize(first);
    return step;
}

Result<std::optional<Correction::Undone>> Correction::undo()
{
    while (!undo_.isEmpty()) {
        const QVector<Written> step = take_last_step();
        const int row = table_.row_of(step.front().candidate);
        // The step is dropped, and the loop tries the one before it.
        if (row < 0)
            continue; // the candidate was deleted since
        current_id_ = step.front().candidate;
        // Conditional on what this sitting wrote: a value given since elsewhere is not undone,
        // nor is the rest of its step.
        for (const Written& written : step)
            if (table_.number(row, written.field) != written.written)
                return refused(row, written.field, written.before, {true, table_.number(row, written.field), false});
        // Written back in reverse order, so a refitted penalty is undone before its mark.
        for (qsizetype i = step.size() - 1; i >= 0; --i) {
            // An undo leaves no undo entry of its own.
            if (Status status = write(row, step[i].field, step[i].before, change_source::kUndo, UndoAs::kNone); !status) {
                if (status.error().number != store_error::kConflict && status.error().number != store_error::kCandidateGone)
                    undo_ += step.mid(0, i + 1); // the file could not be written: what is left can be tried again
                return status;
            }
        }
        const int field = step.front().field;
        // Undoing a mark refits the penalty to the restored sum, without an undo entry.
        if (!is_penalty_field(field))
            if (Status fitted = fit_penalty(UndoAs::kNone); !fitted)
                return fitted;
        // The row and the step's first field tell the window what to show; an empty value means
        // nothing was left to undo.
        return std::optional<Undone>(Undone{row, field});
    }
    return std::optional<Undone>();
}

Result<Correction::Update> Correction::refresh()
{
    // A cheap check first: with nothing committed elsewhere, the feed is not read.
    auto changed = store_->changed_elsewhere();
    if (!changed)
        return changed.status();
    if (!*changed)
        return Update{};
    auto changes = store_->changes_since(revision_);
    if (!changes)
        return changes.status();
    Update update;
    // Takers, scale and pictures are read before the feed, so an empty feed can still report them.
    if (Status read = read_takers(&update); !read)
        return read;
    auto scale = store_->mark_scale_changed();
    if (!scale)
        return scale.status();
    // A scale is compared only when the store looked at it.
    if (scale->looked && scale->scale != mark_scale_) {
        mark_scale_ = scale->scale;
        update.scale_changed = true;
    }
    auto pictures = store_->pictures_changed();
    if (!pictures)
        return pictures.status();
    update.pictures_changed = *pictures;
    // Something was committed without a history row (another tool): everything is read again.
    // Where every change has its row, an empty feed was a notification with nothing behind it
    // (anyone may send one): nothing more is read.
    if (changes->isEmpty())
        return update.takers_changed || update.scale_changed || update.pictures_changed || store_->every_change_in_feed()
                   ? update
                   : reload();
    // A row that does not say which candidate (the first version of the history) cannot be
    // applied in place.
    if (std::any_of(changes->cbegin(), changes->cend(), [](const Change& c) { return c.candidate == 0; }))
        return reload();
    // Changes come in feed order; each one moves revision_ forward.
    for (const Change& change : *changes)
        apply(change, &update);
    // The index, the count and the copies are rebuilt once, after all changes.
    if (update.rows_changed) {
        rows_moved();
        count_complete();
        read_copies();
    }
    return update;
}

// Changes this correction made itself come back too: applying them again changes nothing.
void Correction::apply(const Change& change, Update* update)
{
    // The largest revision seen becomes the start of the next read of the feed.
    revision_ = std::max(revision_, change.revision);
    const int row = table_.row_of(change.candidate);
    switch (change.kind) {
    case Change::Kind::Mark:
        // A mark for a candidate not in the table is passed over.
        if (row < 0)
            return;
        if (table_.number(row, change.field) == change.new_value) {
            // The same value written again by someone else: only who wrote it changes.
            if (note_marker(change.candidate, change.field, change.author, change.new_value))
                update->cells << std::pair{row, change.field};
            return;
        }
        note_marker(change.candidate, change.field, change.author, change.new_value);
        // The time it arrived lets write() refuse a key typed on this cell before the value
        // showed.
        reached_.insert({change.candidate, change.field}, clock_());
        complete_count_ -= table_.complete(row);
        table_.set_number(row, change.field, change.new_value);
        complete_count_ += table_.complete(row);
        update->cells << std::pair{row, change.field};
        return;
    case Change::Kind::Added:
        // A row already here, such as one this correction added, is not added twice.
        if (row >= 0)
            return;
        {
            const QVector<float> nulls(table_.number_count(), std::numeric_limits<float>::quiet_NaN());
            table_.append_row(change.candidate, change.reference, nulls.constData());
        }
        break;
    case Change::Kind::Renamed:
        // A rename to the reference the row already has changes nothing.
        if (row < 0 || table_.reference(row) == change.reference)
            return;
        table_.set_reference(row, change.reference);
        break;
    case Change::Kind::Deleted:
        // The deletion of the current candidate is recorded even when the row is already gone; the
        // reference then comes from the change.
        if (change.candidate == current_id_)
            deleted_ = Deletion{current_id_, row >= 0 ? table_.reference(row) : change.old_reference, change.author};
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
    // Whether the table was sorted is read before it is replaced.
    const bool sorted = table_.sorted(); // the order the window shows stays
    const int current = current_row();
    const QString reference = current >= 0 ? table_.reference(current) : QString();
    table_ = exam->marks;
    // The current id has no row in the new table: the window learns it was deleted.
    if (current >= 0 && current_row() < 0)
        deleted_ = Deletion{current_id_, reference, {}};
    if (sorted)
        table_.sort_by_reference();
    revision_ = exam->revision;
    takers_ = exam->takers;
    rows_moved();
    count_complete();
    read_copies();
    if (following_markers_)
        (void)follow_markers(); // the feed was passed over
    Update update;
    // Compared before mark_scale_ takes the new scale.
    update.scale_changed = exam->mark_scale != mark_scale_;
    mark_scale_ = exam->mark_scale;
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
    // An empty value means the takers did not change. The update may be null, as it is for
    // take_questions.
    if (*takers) {
        takers_ = **takers;
        if (update)
            update->takers_changed = true;
    }
    return {};
}

Status Correction::follow_markers()
{
    // Off while the history is read, so a failed read leaves it off with markers_ empty.
    following_markers_ = false;
    markers_.clear();
    auto history = store_->changes_since(0);
    if (!history)
        return history.status();
    following_markers_ = true;
    // The whole history is replayed; for each cell the last mark's author stays.
    for (const Change& change : std::as_const(*history))
        if (change.kind == Change::Kind::Mark)
            note_marker(change.candidate, change.field, change.author, change.new_value);
    return {};
}

bool Correction::note_marker(qint64 candidate, int field, const QString& author, std::optional<float> value)
{
    // Nothing is kept unless the authors are followed. The result says whether the cell's author
    // changed.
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
    // Also empty when nobody is recorded for the cell.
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
        // Only question cells count, only while the value recorded for the author is still the
        // cell's, and only with a non-empty author; the set drops duplicate logins.
        if (row >= 0 && field < table_.penalty_field() && it->value && it->value == table_.number(row, field)
            && !it->author.isEmpty())
            logins.insert(it->author);
    }
    QStringList sorted(logins.cbegin(), logins.cend());
    sorted.sort();
    return sorted;
}

std::optional<qint64> Correction::since_changed_elsewhere(int row, int field) const
{
    // Milliseconds since a colleague's value reached this cell. It is none for a row out of range,
    // and none when this window wrote the cell last.
    if (row < 0 || row >= table_.row_count())
        return std::nullopt;
    const auto found = reached_.constFind({table_.id(row), field});
    if (found == reached_.constEnd())
        return std::nullopt;
    return clock_() - *found;
}

std::optional<Correction::Deletion> Correction::current_deleted() const
{
    // Only while the deleted candidate is still the current id and no row holds it.
    if (!deleted_ || deleted_->candidate != current_id_ || has_current())
        return std::nullopt;
    return deleted_;
}

bool Correction::taken_by_other(int question) const
{
    // An empty taker, or this window's own author, leaves the question free.
    const QString taker = takers_.value(question);
    return !taker.isEmpty() && taker != store_->author();
}

Result<QVector<ExamMember>> Correction::members() const { return store_->members(); }

Status Correction::set_member(const QString& login, bool owner) { return store_->set_member(login, owner); }

Status Correction::remove_member(const QString& login) { return store_->remove_member(login); }

Status Correction::take_questions(int first, int last)
{
    // The store's result names who already holds some of the questions; an empty text means all
    // were taken.
    auto taken = store_->take_questions(first, last);
    if (!taken)
        return taken.status();
    // Takers are read again before any conflict is reported, so the window shows who holds what.
    if (Status read = read_takers(nullptr); !read)
        return read;
    if (!taken->isEmpty())
        return Status::failure(store_error::kConflict, QStringLiteral("Ces questions sont déjà prises par ") + *taken + u'.');
    return {};
}

Status Correction::set_mark_scale(const MarkScale& scale)
{
    if (!scale.valid())
        return Status::failure(db_error::kInvalidArgument,
                               QStringLiteral("Échelle impossible : une note sur 1 à 1000, et pour une copie incomplète un mot "
                                              "de 1 à 12 caractères qui ne soit pas un nombre."));
    MarkScale kept = scale;
    const float total = own_total();
    // The stored maximum is this correction's own total. A total above kLargestMaximum stores 0,
    // and exam_maximum then falls back to own_total.
    kept.maximum = total <= MarkScale::kLargestMaximum ? total : 0; // beyond any mark a cell holds: none kept
    if (Status written = store_->write_mark_scale(kept); !written)
        return written;
    mark_scale_ = kept;
    return {};
}

float Correction::exam_maximum() const
{
    // No scale, or a maximum of 0, gives the total of the barême's largest marks.
    return mark_scale_ && mark_scale_->maximum > 0 ? mark_scale_->maximum : own_total();
}

float Correction::own_total() const
{
    float sum = 0; // a Single sum, as the barême's total
    for (int q = 0; q < bareme_.count(); ++q)
        sum += own_largest_mark(bareme_.get(q).Valeur);
    return sum;
}

int Correction::marked_count() const
{
    const int row = current_row();
    if (row < 0)
        return 0;
    int count = 0;
    // Fields 1 up to the penalty field are the question marks.
    for (int field = 1; field < table_.penalty_field(); ++field)
        count += table_.number(row, field).has_value();
    return count;
}

std::optional<std::pair<int, int>> Correction::next_incomplete(bool backwards) const
{
    const int n = table_.row_count();
    const int current = current_row();
    for (int step = 1; step <= n; ++step) {
        // The double modulo keeps negative rows in range. With 5 rows and current row 0 going
        // back, step 1 gives (-1 % 5 + 5) % 5 = 4. Step n comes back to the current row last. With
        // no rows the loop never runs.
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
            // An empty cell goes as a null QVariant, which export_line writes as it chooses.
            fields[field] = value ? QVariant(*value) : QVariant();
        }
        text += export_line(fields);
    }
    const QByteArray bytes = export_bytes(text);
    // A short write counts as a failure.
    if (device.write(bytes) != bytes.size())
        return Status::failure(error_number::kPathAccess, device.errorString());
    return {};
}

Status Correction::export_file(const QString& path) const
{
    // QSaveFile writes beside the target and replaces it only on commit.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Status::failure(error_number::kPathAccess, file.errorString(), path);
    if (Status written = export_to(file); !written)
        return written; // the QSaveFile is dropped: the previous file stays
    if (!file.commit())
        return Status::failure(error_number::kPathAccess, file.errorString(), path);
    return {};
}

// Copy 3 gives "Copie 3"; copy_to_identify recognises the name again.
QString Correction::provisional_reference(int copy) { return QStringLiteral("Copie %1").arg(copy); }

void Correction::read_copies()
{
    // copy_of_ maps a candidate id to its printed copy. When the copies cannot be read it stays
    // empty, and no error is reported.
    copy_of_.clear();
    auto copies = store_->printed_copies();
    if (!copies)
        return;
    for (const PrintedCopy& copy : *copies)
        if (copy.candidate != 0)
            copy_of_.insert(copy.candidate, copy.copy);
}

Result<int> Correction::name_blank_copies()
{
    auto copies = store_->printed_copies();
    if (!copies)
        return copies.status();
    auto pages = store_->scanned_pages();
    if (!pages)
        return pages.status();
    QSet<int> filed;
    for (const ScannedPage& page : *pages)
        if (page.state == PageState::kFiled)
            filed.insert(page.copy);
    const QVector<float> nulls(table_.number_count(), std::numeric_limits<float>::quiet_NaN());
    int given = 0;
    for (const PrintedCopy& copy : *copies) {
        // Only copies without a candidate and with at least one filed scanned page get a
        // provisional candidate.
        if (copy.candidate != 0 || !filed.contains(copy.copy))
            continue;
        const QString reference = provisional_reference(copy.copy);
        auto id = store_->give_copy_candidate(copy.copy, reference);
        if (!id)
            return id.status();
        // 0: another window gave the copy a candidate meanwhile; the feed brings that row.
        if (*id == 0)
            continue;
        table_.append_row(*id, reference, nulls.constData());
        copy_of_.insert(*id, copy.copy);
        ++given;
    }
    if (given > 0) {
        rows_moved();
        count_complete();
    }
    return given;
}

int Correction::copy_to_identify(int row) const
{
    if (row < 0 || row >= table_.row_count())
        return 0;
    const int copy = copy_of_.value(table_.id(row));
    // Non-zero only while the row keeps its provisional name; renaming the candidate takes the
    // copy off the list.
    return copy != 0 && table_.reference(row) == provisional_reference(copy) ? copy : 0;
}

int Correction::to_identify_count() const
{
    int count = 0;
    for (int row = 0; row < table_.row_count(); ++row)
        count += copy_to_identify(row) != 0;
    return count;
}

std::optional<int> Correction::next_to_identify() const
{
    const int n = table_.row_count();
    for (int step = 1; step <= n; ++step) {
        // Starts after the current row and wraps around. With no current row, row_count is added
        // to -1 + step, so the search starts at row 0.
        const int row = (current_row() + step + n) % n;
        if (copy_to_identify(row) != 0)
            return row;
    }
    return std::nullopt;
}
