#pragma once
// Where an exam's barême and marks are kept: a correction file today, a server next. The
// correction service is its only caller. Every write is conditional on what the caller last saw
// and is committed with its history row before it returns; the history is also the change feed.
#include "bareme/bareme_question.h"
#include "exam/change.h"
#include "exam/exam_pages.h"
#include "exam/mark_scale.h"
#include "exam/marks_table.h"
#include "util/error_numbers.h"

#include <QVector>
#include <functional>

// A refused write is an error of this number: the cell or candidate changed since it was read.
namespace store_error {
using error_number::kConflict;
constexpr int kCandidateGone = error_number::kRowDeleted;
constexpr int kTooLarge = error_number::kOutOfMemory; // a stored picture beyond its bound: not read
} // namespace store_error

// The whole exam in one read.
struct StoredExam {
    QVector<BaremeQuestion> questions;
    MarksTable marks;       // the store's order
    qint64 revision = 0;    // the last change the read includes
    // Cells that hold no mark a teacher could have typed (text, a blob, an infinite or huge
    // number): read as Null, listed so the window can say so.
    struct Odd {
        qint64 candidate;
        int field;
        QString stored;
    };
    QVector<Odd> odd_values;
    // Per question, the login of the teacher who took it, empty when nobody did.
    QStringList takers;
    // How the marks are reported to the school; none until a teacher chose it.
    std::optional<MarkScale> mark_scale;
};

// A login allowed on an exam kept on a server.
struct ExamMember {
    QString login;
    bool owner = false;     // may change candidates and members too; otherwise marks only
    bool publisher = false; // published the exam: stays an owner
    bool operator==(const ExamMember&) const = default;
};

// What a login may do besides marking; each refusal is the reason, empty when allowed.
struct Rights {
    QString candidates; // add, rename, delete candidates
    QString publish;    // publish an exam on a server
    QString pages;      // import scanned pages, file or discard them
};

// What a conditional write found when it was refused.
struct Refusal {
    bool refused = false;
    std::optional<float> found; // the value the cell holds now
    bool candidate_gone = false;
};

class ExamStore {
public:
    virtual ~ExamStore() = default;

    // The file or address, as the windows name it.
    virtual QString location() const = 0;
    virtual bool read_only() const = 0;
    // Who the history names as author of this store's writes.
    virtual QString author() const = 0;

    virtual Result<StoredExam> read_all() = 0;
    // Called by read_all() as soon as the questions are read, before the marks: the window
    // starts decoding the first page meanwhile. A store may call it only at the end.
    void when_questions_read(std::function<void(const QVector<BaremeQuestion>&)> call) { questions_read_ = std::move(call); }
    // Replaces the barême kept with the marks (same questions, updated mark lists, comments…).
    virtual Status write_questions(const QVector<BaremeQuestion>& questions) = 0;
    // Keeps how the marks are reported (scale, rounding, the word for an incomplete copy).
    virtual Status write_mark_scale(const MarkScale& scale) = 0;
    // The mark scale as the store holds it now, when it may have changed since the last look at
    // changed_elsewhere() (it has no history row); `looked` false when it cannot have.
    struct ScaleLook {
        bool looked = false;
        std::optional<MarkScale> scale;
    };
    virtual Result<ScaleLook> mark_scale_changed() = 0;

    // Writes change.new_value into the cell when it still holds change.old_value (an unreadable
    // value counts as Null), with its history row, in one transaction. Refused: nothing written.
    virtual Result<Refusal> write_mark(const Change& change) = 0;
    // Whether a failed write certainly left the store as it was (another writer held it): the
    // cell need not be read back, which would wait for the same lock again.
    virtual bool left_unchanged(const Error& failure) const = 0;
    // One cell as the store holds it now (after a failed write); Null for an unreadable value.
    virtual Result<std::optional<float>> read_mark(qint64 candidate, int field) = 0;
    // Adds each reference not yet in the exam (case ignored, checked inside the write
    // transaction), with its history row; all or nothing. The ids of those added, in order;
    // 0 for a reference that was taken.
    virtual Result<QVector<qint64>> add_candidates(const QStringList& references, const QString& source) = 0;
    // Renames when the candidate still holds `old_reference` and the new one is free; false,
    // nothing written, when it is taken.
    virtual Result<bool> rename_candidate(qint64 candidate, const QString& old_reference, const QString& reference) = 0;
    virtual Status delete_candidate(qint64 candidate, const QString& reference) = 0;

    // Takes questions first … last (0-based) for this store's login and gives back those it held;
    // first > last only gives back. Refused when one is held by someone else: returns that login.
    virtual Result<QString> take_questions(int first, int last)
    {
        (void)first, (void)last;
        return Error{store_error::kConflict, QStringLiteral("Les questions ne se partagent que sur un examen publié sur un serveur."), {}};
    }

    // Whether this store's login may change the candidates and the members (a file's user does).
    virtual bool is_owner() const { return true; }
    // The exam's members, by login (an exam on a server); an owner adds one, changes its role
    // or removes it.
    virtual Result<QVector<ExamMember>> members() { return not_shared(); }
    virtual Status set_member(const QString& login, bool owner)
    {
        (void)login, (void)owner;
        return not_shared();
    }
    virtual Status remove_member(const QString& login)
    {
        (void)login;
        return not_shared();
    }

    // Who holds each question now, when a colleague took or gave back questions since the last
    // look at changed_elsewhere(); none when nothing changed (always, on a file).
    virtual Result<std::optional<QStringList>> takers_changed() { return std::optional<QStringList>{}; }

    // What this store's login may do; everything, unless the store says otherwise.
    virtual Rights rights() const { return {}; }
    // While the connection is lost: how long before changed_elsewhere() tries it again; empty
    // while connected, and always for a file.
    virtual std::optional<qint64> reconnect_in_ms() const { return std::nullopt; }

    // The exam's pictures (exam_pages.h). A store made before they were kept reads as having
    // none; the first write that needs their tables makes them. Reading a page's bytes reads
    // that page only: opening an exam never reads every picture.
    virtual Result<SheetSetup> sheet_setup() = 0;
    // The exam id is drawn once: a setup with another id than the one kept is refused.
    virtual Status write_sheet_setup(const SheetSetup& setup) = 0;
    // Every copy printed, by copy number.
    virtual Result<QVector<PrintedCopy>> printed_copies() = 0;
    // Records copies printed, all or nothing; a copy number kept already is refused.
    virtual Status add_printed_copies(const QVector<PrintedCopy>& copies) = 0;
    // Gives a blank copy (printed for candidate 0) a new candidate of this reference, with its
    // history row, and links it to the copy, in one transaction: the copy's marks need a row.
    // The candidate's id; 0, nothing written, when the reference is taken. Refused when the copy
    // was not printed or has its candidate already.
    virtual Result<qint64> give_copy_candidate(int copy, const QString& reference) = 0;
    // The subject pages' names, in the order they were written.
    virtual Result<QStringList> subject_page_names() = 0;
    // A subject page's image file; empty when the exam keeps none of that name.
    virtual Result<QByteArray> subject_page(const QString& name) = 0;
    // Keeps these subject pages in place of those kept before, all or nothing.
    virtual Status write_subject_pages(const QVector<SubjectPage>& pages) = 0;
    // The subject page each page of the printed sheets carries (by subject_page_name), page 1
    // first: kept at the first printing, so a barême changed later does not move what was
    // printed. Empty for an exam never printed, or printed before the list was kept.
    virtual Result<QStringList> sheet_pages() = 0;
    // Keeps the sheet's pages. The pages kept stay where they are: a list may only add pages after
    // them, else it is refused (store_error::kConflict), nothing written.
    virtual Status write_sheet_pages(const QStringList& names) = 0;
    // Whether the pictures (scanned pages, copies printed, the sheet's pages) may have changed
    // elsewhere since the last look; asked after changed_elsewhere() said something did.
    virtual Result<bool> pictures_changed() = 0;
    // Every scanned page, without its bytes, in the order they were stored.
    virtual Result<QVector<ScannedPage>> scanned_pages() = 0;
    virtual Result<QByteArray> scanned_page_bytes(qint64 id) = 0;
    // Stores one page in a transaction of its own: a kill loses at most the page being stored.
    // A page whose hash is kept already is not written again; a filed page whose copy and page
    // are filed already is kept as a double.
    virtual Result<PageStored> store_scanned_page(const ScannedPage& page) = 0;
    // The teacher's word on a page the codes did not file (unrecognised, a double, or discarded
    // before), in one transaction: filed as this copy and page with this transform (scan pixels →
    // sheet points); a page filed there before becomes a double, still listed. A filed page is
    // refused (scanned_page_filed_already). Owners only on a server.
    virtual Status file_scanned_page(qint64 id, int copy, int page, const std::array<double, 6>& transform) = 0;
    // Sets a page the codes did not file aside: it stays kept, listed as discarded.
    virtual Status discard_scanned_page(qint64 id) = 0;
    // Moves a filed page to another copy and page, its transform kept (a page filed under a
    // mistyped copy); a page filed there before becomes a double, still listed. Only a filed page
    // moves (scanned_page_not_filed). Owners only on a server.
    virtual Status move_scanned_page(qint64 id, int copy, int page) = 0;

    // Cheap: whether anything may have been committed by someone else since the last call.
    virtual Result<bool> changed_elsewhere() = 0;
    // A socket that turns readable when someone else may have committed, so a window learns of it
    // at once; -1 when there is none (the window looks on its timer only).
    virtual int wake_socket() const { return -1; }
    // Called as soon as that socket is closed or replaced (a connection lost, or made again, perhaps
    // under the same number): a watch on the old one would be dead or watch another file, and
    // after a reconnection the feed may hold changes whose notification was missed.
    void when_wake_socket_changes(std::function<void()> call) { wake_socket_changed_ = std::move(call); }
    // The changes after a revision, oldest first.
    virtual Result<QVector<Change>> changes_since(qint64 revision) = 0;
    // Whether every change has its row in the feed: then an empty feed means nothing changed
    // (a notification anyone may send), not a change made past the history.
    virtual bool every_change_in_feed() const { return false; }

protected:
    static Error not_shared()
    {
        return {store_error::kConflict, QStringLiteral("Les membres ne se gèrent que sur un examen publié sur un serveur."), {}};
    }
    void questions_read(const QVector<BaremeQuestion>& questions) const
    {
        if (questions_read_)
            questions_read_(questions);
    }
    void wake_socket_changed() const
    {
        if (wake_socket_changed_)
            wake_socket_changed_();
    }

private:
    std::function<void(const QVector<BaremeQuestion>&)> questions_read_;
    std::function<void()> wake_socket_changed_;
};
