#pragma once
// An open correction: the one door to an exam's marks. It holds the exam as the store gave it
// (the barême, every candidate's marks) with one current candidate, writes every change through
// the store, conditionally on the value it last saw, and reads the changes others made from the
// store's change feed. The windows call it and show what it returns; it shows nothing itself.
#include "bareme/bareme.h"
#include "marking/marking_rules.h"
#include "correction/reconcile.h"
#include "store/exam_store.h"

#include <QHash>
#include <functional>
#include <memory>
#include <optional>

class QIODevice;

class Correction {
public:
    // Opens the correction file and loads its barême, reconciled with the barême file of the same
    // base name beside it when there is one; the last question ends a subtotal. An error names
    // the file it comes from in Error::source.
    // `questions_read`, when given, is called with the questions before the marks are read.
    static Result<std::unique_ptr<Correction>> open(const QString& path,
                                                    std::function<void(const QVector<BaremeQuestion>&)> questions_read = {});
    // The same over any store; `bareme_path` empty when there is no barême file to compare with.
    static Result<std::unique_ptr<Correction>> open(std::unique_ptr<ExamStore> store, const QString& bareme_path);
    // Creates the correction file of a barême (the caller read it); a barême without questions
    // makes none.
    static Status create(const Bareme& bareme, const QString& correction_path);
    // Makes a new correction in place of an existing one: the new file is made beside it first, so
    // a barême refused leaves the old correction as it was.
    static Status replace(const Bareme& bareme, const QString& correction_path);
    // Deletes a correction, and first the journal left beside it (it would be played back
    // into a new file of the same name).
    static Status remove_file(const QString& path);
    // The correction made from a barême file: same folder, same base name, ".mdb".
    static QString path_for_bareme(const QString& bareme_path);
    // The barême file of a correction: the .brm of the same base name beside it, or "" when none.
    static QString bareme_beside(const QString& correction_path);

    ~Correction();

    QString path() const { return store_->location(); }
    // What the opening found and the window should tell (the barême file's differences, cells
    // that hold no mark), in order.
    const QVector<Notice>& notices() const { return notices_; }
    const Bareme& bareme() const { return bareme_; }
    int question_count() const { return bareme_.count(); }
    BaremeQuestion question(int index) const { return bareme_.get(index); }
    const QVector<bool>& section_ends() const { return section_ends_; }
    // How the marks are reported to the school: the exam's choice, or 20 to the hundredth.
    MarkScale mark_scale() const { return mark_scale_.value_or(MarkScale{}); }
    // Whether a teacher chose it (the marking window shows the scaled total only then).
    bool mark_scale_chosen() const { return mark_scale_.has_value(); }
    // Kept with the exam; refused, nothing changed, when a field is out of bounds. The scale is
    // kept with the barême's own total (own_largest_mark) as its maximum: the exam's points from
    // then on, whatever bounds each teacher's settings set.
    Status set_mark_scale(const MarkScale& scale);
    // The points a total is brought to the scale from: the maximum kept with the scale, else the
    // barême's own total.
    float exam_maximum() const;
    // The file could be opened for reading only: every write will fail.
    bool read_only() const { return store_->read_only(); }
    // Every candidate's marks, as last read or written.
    const MarksTable& table() const { return table_; }
    // Shows the rows in the order of their references (the analysis grid).
    void sort_by_reference() { table_.sort_by_reference(); }
    // Moves on whenever a row is added, renamed or removed, whatever did it (a write refused for
    // a candidate deleted elsewhere, the feed, a reading again): what lays the rows out compares it.
    quint64 rows_version() const { return rows_version_; }

    int candidate_count() const { return table_.row_count(); }
    // Every reference, in row order.
    QStringList references() const;
    bool has_current() const { return current_row() >= 0; }
    // Makes the candidate current (case ignored); false when there is none of that reference,
    // and the current candidate is then unchanged.
    bool select(const QString& reference);
    bool contains(const QString& reference) const { return index_.contains(reference.toCaseFolded()); }
    // Appends a candidate with no mark and makes it current. A reference another window added
    // meanwhile is refused with a message; that candidate is then current.
    Status add_candidate(const QString& reference);
    // Appends, in one transaction, every reference not yet in the correction (case ignored);
    // the number added. The current candidate is unchanged.
    Result<int> add_candidates(const QStringList& references);
    // Renames the current candidate; false, and nothing written, when another candidate holds the
    // reference (case ignored) or it is the one the candidate has. A change of case alone is written.
    Result<bool> rename_current(const QString& reference);
    // Deletes the current candidate; the last one becomes current.
    Status delete_current();

    // The current candidate's mark of a question, empty when never given.
    std::optional<float> mark(int question) const;
    std::optional<float> penalty() const;
    QVector<std::optional<float>> marks() const;
    MarkSum sum() const { return sum_marks(marks(), section_ends_); }
    // The sum less the penalty (none counts as 0).
    float net_total() const { return sum().sum - penalty().value_or(0); }

    // Each write is refused, nothing written, when the cell no longer holds what this
    // correction last saw: the table then holds the value found, and the error says both.
    // A mark and a chosen penalty can be taken back with undo().
    // Once a penalty limit is set, a mark that leaves the copy's penalty no longer offered by its
    // sum brings the penalty back to 0 in the same undo step: undo() takes back both.
    Status write_mark(int question, std::optional<float> mark);
    // The largest penalty in percent of the sum (the settings' "Minoration maximale").
    void set_penalty_limit(int mino_max) { penalty_limit_ = mino_max; }
    // Written only when it differs from the stored penalty.
    Status write_penalty(float penalty, bool undoable = false);
    // The penalty a first display gives: written only while the current candidate has none;
    // a penalty set elsewhere meanwhile is kept without a word.
    Status write_first_penalty(float penalty);
    // Any mark or the penalty (field 1 … question count + 1) of any row: the analysis grid.
    Status write_cell(int row, int field, std::optional<float> value, const QString& source);

    // What undo() changed: the candidate's row, made current, and the field (question + 1, or
    // the penalty's ordinal).
    struct Undone {
        int row;
        int field;
    };
    // Writes back the values before the last step of this sitting not yet taken back (a write,
    // or a mark with the penalty it brought back), when every cell still holds what this sitting
    // wrote. Empty when there is none left.
    Result<std::optional<Undone>> undo();
    bool is_penalty_field(int field) const { return field == table_.penalty_field(); }

    // What refresh() brought: cells changed elsewhere, or rows added, renamed or removed.
    struct Update {
        bool rows_changed = false;
        QVector<std::pair<int, int>> cells; // (row, field)
        bool takers_changed = false;        // who holds which question: see takers()
        bool scale_changed = false;         // see mark_scale()
        bool pictures_changed = false;      // pages scanned, filed or set aside, copies printed elsewhere
        bool any() const { return rows_changed || !cells.isEmpty() || takers_changed || scale_changed || pictures_changed; }
    };
    // Reads the changes committed elsewhere since the last look (another window, another copy
    // of the program) into the table. Cheap when there is none.
    Result<Update> refresh();
    // While the store's connection is lost: how long before a look tries it again.
    std::optional<qint64> reconnect_in_ms() const { return store_->reconnect_in_ms(); }
    // What this login may do besides marking.
    Rights rights() const { return store_->rights(); }
    // Readable when a change may wait in the feed; -1 when the store has no such socket.
    int wake_socket() const { return store_->wake_socket(); }
    void when_wake_socket_changes(std::function<void()> call) { store_->when_wake_socket_changes(std::move(call)); }

    // How long ago a colleague's change of the cell reached this correction through the feed; empty
    // when its value was last set here. A mark or a chosen penalty written within
    // colleague_change::kUnseenMs of it is refused as a conflict: the teacher could not have seen
    // the new value.
    std::optional<qint64> since_changed_elsewhere(int row, int field) const;
    // The clock of that rule, in milliseconds (a monotonic one unless a test sets its own).
    void set_clock(std::function<qint64()> clock) { clock_ = std::move(clock); }

    // The current candidate when someone else deleted it: it stays current, with no row, until
    // another is chosen. `author` is empty when the feed does not say who.
    struct Deletion {
        qint64 candidate = 0;
        QString reference;
        QString author;
    };
    std::optional<Deletion> current_deleted() const;

    // Who wrote each mark: the whole history is read at the first call; this correction's writes
    // and the feed keep it up to date afterwards. Failing, every marker stays unknown.
    Status follow_markers();
    // The login whose history row wrote the value the cell holds now; empty when unknown (no such
    // row: a file from before authors, a value written without history) or not followed.
    QString marker(int row, int field) const;
    // Every login that marker() gives for some question's mark, sorted.
    QStringList markers() const;

    // Questions taken by teachers (an exam on a server): per question the login, empty when free.
    const QStringList& takers() const { return takers_; }
    // Taken by a teacher other than this correction's login: F3 and the walks pass it by.
    bool taken_by_other(int question) const;
    // Takes questions first … last (0-based) and gives back those taken before; first > last
    // only gives back. Refused with a message naming the colleague who holds one of them.
    Status take_questions(int first, int last);

    // The exam's members (on a server): who may open it, as marker or owner. Only an owner
    // (is_owner()) adds one, changes its role or removes it; the server checks it.
    bool is_owner() const { return store_->is_owner(); }
    Result<QVector<ExamMember>> members() const;
    Status set_member(const QString& login, bool owner);
    Status remove_member(const QString& login);

    // Progress: marks given to the current copy, and copies with every mark given.
    int marked_count() const;
    int complete_count() const { return complete_count_; }
    int current_row() const { return table_.row_of(current_id_); }
    // The current candidate's id; 0 when there is none.
    qint64 current_id() const { return has_current() ? current_id_ : 0; }
    void select_row(int row) { current_id_ = row >= 0 && row < table_.row_count() ? table_.id(row) : 0; }
    // The next (or previous) copy in row order after the current one that lacks a mark,
    // coming round to the current one last, with its first question without a mark.
    std::optional<std::pair<int, int>> next_incomplete(bool backwards) const;

    // The whole exam and its history as the store holds them now: what publishing copies.
    Result<StoredExam> stored() const { return store_->read_all(); }
    Result<QVector<Change>> history() const { return store_->changes_since(0); }

    // The exam's pictures, through the store (exam_pages.h): what the printed sheets carry, the
    // subject pages, the scanned pages of the copies. A new correction draws its exam id and takes
    // in the subject pages its barême's questions name (subject_pages.h); an update of the barême
    // from its file takes in the pages whose path changed.
    Result<SheetSetup> sheet_setup() const { return store_->sheet_setup(); }
    // A setup whose exam id is 0 keeps the exam's id; an exam made before ids were gets one drawn
    // and written here, at its first printing.
    Status write_sheet_setup(const SheetSetup& setup);
    Result<QVector<PrintedCopy>> printed_copies() const { return store_->printed_copies(); }
    Status add_printed_copies(const QVector<PrintedCopy>& copies) { return store_->add_printed_copies(copies); }

    // Blank copies (printed without a candidate) are named in two steps: once a page of one is
    // filed, it gets a candidate of a provisional reference to hold its marks; the teacher then
    // reads the name box and renames it (rename_current()).
    static QString provisional_reference(int copy);
    // The store's link of a blank copy to a new candidate (ExamStore::give_copy_candidate); the
    // row comes with the feed.
    Result<qint64> give_copy_candidate(int copy, const QString& reference) { return store_->give_copy_candidate(copy, reference); }
    // Gives each blank copy with a page filed its candidate, in row order after the others; the
    // number given. A provisional reference taken already is passed by (the copy waits for the
    // teacher to free it).
    Result<int> name_blank_copies();
    // The copy printed for the candidate of this row when it still holds its provisional
    // reference (a copy to identify); 0 otherwise.
    int copy_to_identify(int row) const;
    int to_identify_count() const;
    // The next row after the current one whose copy is to identify, coming round to the current
    // one last.
    std::optional<int> next_to_identify() const;
    // The subject page of that name, or of a question's image path (its file name); empty when
    // the exam keeps none (a correction made before it kept them: the file at the path is used).
    Result<QByteArray> subject_page(const QString& name) const { return store_->subject_page(subject_page_name(name)); }
    Result<QVector<ScannedPage>> scanned_pages() const { return store_->scanned_pages(); }
    // The subject page each page of the printed sheets carries, as kept at the first printing
    // (ExamStore::sheet_pages); empty before.
    Result<QStringList> sheet_pages() const { return store_->sheet_pages(); }
    Status write_sheet_pages(const QStringList& names) { return store_->write_sheet_pages(names); }
    Result<QByteArray> scanned_page_bytes(qint64 id) const { return store_->scanned_page_bytes(id); }
    Result<PageStored> store_scanned_page(const ScannedPage& page) { return store_->store_scanned_page(page); }
    // The teacher's word on a page the codes did not file (ExamStore::file_scanned_page).
    Status file_scanned_page(qint64 id, int copy, int page, const std::array<double, 6>& transform)
    {
        return store_->file_scanned_page(id, copy, page, transform);
    }
    Status discard_scanned_page(qint64 id) { return store_->discard_scanned_page(id); }
    Status move_scanned_page(qint64 id, int copy, int page) { return store_->move_scanned_page(id, copy, page); }
    // Every picture, for a copy of the exam elsewhere; its scanned pages are read from this
    // correction, which must stay open while they are.
    Result<ExamPictures> pictures() const;

    // Field names, then one line per candidate, as the file holds them now (the text export).
    Status export_to(QIODevice& device) const;
    // The whole file or nothing: a failed export leaves a previous file as it was.
    Status export_file(const QString& path) const;

private:
    Correction(std::unique_ptr<ExamStore> store, StoredExam exam);
    void rows_moved();
    void count_complete();
    float own_total() const;
    // How a write joins the undo list: not at all, as a step of its own, or with the write before it.
    enum class UndoAs { kNone, kStep, kSameStep };
    Status write(int row, int field, std::optional<float> value, const QString& source, UndoAs undo_as);
    // A penalty the current copy's sum no longer offers falls back to 0.
    Status fit_penalty(UndoAs undo_as);
    Status refused(int row, int field, std::optional<float> value, const Refusal& refusal);
    void apply(const Change& change, Update* update);
    // Whether the cell's author changed.
    bool note_marker(qint64 candidate, int field, const QString& author, std::optional<float> value);
    Result<Update> reload();
    Status read_takers(Update* update);

    struct Written {
        qint64 candidate;
        int field;
        std::optional<float> before;
        std::optional<float> written;
        bool with_previous = false; // taken back with the write before it
    };
    // The last undo step, taken off the list.
    QVector<Written> take_last_step();

    // Which copy each candidate's was printed as, as the store held it at the last change of rows;
    // empty when it could not be read (no copy is then to identify).
    void read_copies();

    std::unique_ptr<ExamStore> store_;
    QHash<qint64, int> copy_of_; // candidate id → copy printed for it
    Bareme bareme_;
    QVector<bool> section_ends_;
    MarksTable table_;
    qint64 revision_ = 0;
    QVector<Notice> notices_;
    QHash<QString, qint64> index_; // case-folded reference → candidate id
    qint64 current_id_ = 0;
    quint64 rows_version_ = 0;
    int complete_count_ = 0;
    QVector<Written> undo_;
    std::optional<int> penalty_limit_;
    QStringList takers_;
    std::optional<MarkScale> mark_scale_;
    // (candidate, field) → the author of its last history row and the value that row wrote.
    struct Marking {
        QString author;
        std::optional<float> value;
    };
    bool following_markers_ = false;
    QHash<std::pair<qint64, int>, Marking> markers_;
    std::function<qint64()> clock_;
    QHash<std::pair<qint64, int>, qint64> reached_; // (candidate, field) → when a colleague's change came
    std::optional<Deletion> deleted_;
};
