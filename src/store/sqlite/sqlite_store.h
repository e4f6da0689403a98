#pragma once
// An exam kept in a correction file (.mdb, SQLite): tables Barême, Candidats and Historique.
// The history's row ids are the change feed's revisions; PRAGMA data_version tells cheaply
// whether another connection committed since the last look.
#include "store/exam_store.h"

#include <memory>

class Database;

class SqliteStore final : public ExamStore {
public:
    // Opens an existing correction (never creates one); a correction made before the history
    // had its source and author gets them when the file can be written.
    static Result<std::unique_ptr<SqliteStore>> open(const QString& path);
    // A new correction file holding an exam as another store gave it (a snapshot of an exam on a
    // server): its barême, candidates (same ids), marks and history with their authors.
    // Its pictures go with it, in the same transaction.
    static Status write_snapshot(const StoredExam& exam, const QVector<Change>& history, const QString& path,
                                 const ExamPictures& pictures = {});
    ~SqliteStore() override;

    QString location() const override;
    bool read_only() const override;
    QString author() const override { return author_; }

    Result<StoredExam> read_all() override;
    Status write_questions(const QVector<BaremeQuestion>& questions) override;
    Status write_mark_scale(const MarkScale& scale) override;
    // Read again whenever another connection committed: one small table.
    Result<ScaleLook> mark_scale_changed() override;
    Result<Refusal> write_mark(const Change& change) override;
    bool left_unchanged(const Error& failure) const override;
    Result<std::optional<float>> read_mark(qint64 candidate, int field) override;
    Result<QVector<qint64>> add_candidates(const QStringList& references, const QString& source) override;
    Result<bool> rename_candidate(qint64 candidate, const QString& old_reference, const QString& reference) override;
    Status delete_candidate(qint64 candidate, const QString& reference) override;
    Result<bool> changed_elsewhere() override;
    Result<QVector<Change>> changes_since(qint64 revision) override;

    // The pictures' tables are made by the first of these writes (correction_database.h).
    Result<SheetSetup> sheet_setup() override;
    Status write_sheet_setup(const SheetSetup& setup) override;
    Result<QVector<PrintedCopy>> printed_copies() override;
    Status add_printed_copies(const QVector<PrintedCopy>& copies) override;
    Result<qint64> give_copy_candidate(int copy, const QString& reference) override;
    Result<QStringList> subject_page_names() override;
    Result<QByteArray> subject_page(const QString& name) override;
    Status write_subject_pages(const QVector<SubjectPage>& pages) override;
    Result<QVector<ScannedPage>> scanned_pages() override;
    Result<QByteArray> scanned_page_bytes(qint64 id) override;
    Result<PageStored> store_scanned_page(const ScannedPage& page) override;
    Status file_scanned_page(qint64 id, int copy, int page, const std::array<double, 6>& transform) override;
    Status discard_scanned_page(qint64 id) override;
    Status move_scanned_page(qint64 id, int copy, int page) override;
    Result<QStringList> sheet_pages() override;
    Status write_sheet_pages(const QStringList& names) override;
    Result<bool> pictures_changed() override;

private:
    SqliteStore(std::unique_ptr<Database> db, QStringList fields);
    Status append_history(const Change& change);
    // Whether a candidate other than `except` (0: none) holds the reference, case ignored.
    Result<bool> reference_taken(const QString& reference, qint64 except = 0);
    // Inside the caller's transaction: the new candidate's id with its history row, 0 when taken.
    Result<qint64> insert_candidate(const QString& reference, const QString& source);
    Result<qint64> data_version();
    Status read_marks(StoredExam* exam);
    Status read_mark_scale(StoredExam* exam);
    Status put_mark_scale(const MarkScale& scale); // inside the caller's transaction
    Status make_reglages_table();
    // Inside a picture write's transaction: counted in Réglages, so other connections see the
    // pictures changed (pictures_changed()).
    Status count_pictures_write();
    Result<qint64> pictures_revision();
    Status insert_rows(const MarksTable& marks);
    // The pictures' writes inside the caller's transaction, their tables made (sqlite_pages.cpp).
    Status put_sheet_setup(const SheetSetup& setup);
    Status put_printed_copies(const QVector<PrintedCopy>& copies);
    Status put_subject_pages(const QVector<SubjectPage>& pages);
    Status put_sheet_pages(const QStringList& names);
    Result<PageStored> put_scanned_page(const ScannedPage& page);
    Result<PageState> unfiled_page_state(qint64 id);
    // Every picture of another store's exam, checked; makes the tables when there is one.
    Status put_pictures(const ExamPictures& pictures);

    std::unique_ptr<Database> db_;
    QStringList fields_; // Numéro, the questions, Minoration
    QString rowid_;
    QString author_;
    qint64 data_version_ = 0;
    qint64 pictures_seen_ = 0; // the pictures' count of writes at the opening or the last look
};
