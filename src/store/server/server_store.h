#pragma once
// An exam kept on a PostgreSQL server (schema.sql): several teachers mark it at once, each
// through a program of their own. Writes go through the schema's functions, which keep the
// history (author from the login) and send a notification on commit; the connection listens
// to its exam, so changed_elsewhere() needs no round trip. A lost connection is connected
// again at the next call.
#include "pg_connection.h"
#include "server_pages.h"
#include "store/exam_store.h"

#include <QElapsedTimer>
#include <memory>

// One exam as the list of a server shows it.
struct ServerExam {
    QString name;
    QString owner;
    int copies = 0;
    int complete = 0;
};

class ServerStore final : public ExamStore {
public:
    // 2: exam members, reads for members only, checked fields and values. 3: each exam notifies
    // on a channel named by a token its members only read. A server of an earlier version is
    // brought up to it by running schema.sql again.
    static constexpr int kSchemaVersion = 3;

    // Connects and finds the exam named in the address; nothing is opened when either fails.
    static Result<std::unique_ptr<ServerStore>> open(const ServerAddress& address, const Secret& password);
    static Result<QVector<ServerExam>> list_exams(const ServerAddress& address, const Secret& password);
    // Copies an exam to the server under address.exam: barême, candidates, marks and history.
    // An exam of that name is replaced only when `replace` and the login published it; it keeps
    // its members, scale, printed copies and pages (the file's copies printed there are not added).
    // Its pictures go with it, in the same transaction (on a database that keeps them).
    static Status publish(const ServerAddress& address, const Secret& password, const StoredExam& exam,
                          const QVector<Change>& history, bool replace, const ExamPictures& pictures = {});
    // The tables and functions the program needs, for a new database (run by its administrator).
    static Status install_schema(const ServerAddress& address, const Secret& password);
    ~ServerStore() override;

    QString location() const override { return address_.url(); }
    bool read_only() const override { return false; }
    QString author() const override { return address_.user; }

    Result<StoredExam> read_all() override;
    Status write_questions(const QVector<BaremeQuestion>& questions) override;
    // Refused unless the login published the exam; a database installed before the scales were
    // kept says so.
    Status write_mark_scale(const MarkScale& scale) override;
    // Read when its notification came, or after a reconnection.
    Result<ScaleLook> mark_scale_changed() override;
    Result<Refusal> write_mark(const Change& change) override;
    // A failed write is read back (the connection may have been lost after the commit), but for
    // one the server refused at once because the exam was busy.
    bool left_unchanged(const Error& failure) const override { return failure.number == server_error::kExamBusy; }
    Result<std::optional<float>> read_mark(qint64 candidate, int field) override;
    Result<QVector<qint64>> add_candidates(const QStringList& references, const QString& source) override;
    Result<bool> rename_candidate(qint64 candidate, const QString& old_reference, const QString& reference) override;
    Status delete_candidate(qint64 candidate, const QString& reference) override;
    Result<bool> changed_elsewhere() override;
    Result<QVector<Change>> changes_since(qint64 revision) override;
    Result<QString> take_questions(int first, int last) override;
    Result<std::optional<QStringList>> takers_changed() override;
    int wake_socket() const override { return pg_->socket(); }
    // Only the schema's functions write, each with its history row.
    bool every_change_in_feed() const override { return true; }
    bool is_owner() const override { return owner_; }
    Result<QVector<ExamMember>> members() override;
    Status set_member(const QString& login, bool owner) override;
    Status remove_member(const QString& login) override;

    // Whether that session has ended, once given a moment to end by itself, else ended (same
    // login): a write whose reply was lost may still be committed by it until then. A later
    // session that got the same process id is left alone.
    Result<bool> session_ended(const PgSession& session);
    Rights rights() const override { return rights_; }

    // The pictures (server_pages.cpp): read by the exam's members, written by its owners only.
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
    std::optional<qint64> reconnect_in_ms() const override;

    PgConnection& connection() { return *pg_; }

private:
    ServerStore(std::unique_ptr<PgConnection> pg, const ServerAddress& address, int exam_id, bool owner, QByteArray channel);
    Status listen();
    Status read_rights();
    Result<PgRows> exec(const char* sql, const QVector<PgParam>& params, bool* sent = nullptr);
    Result<bool> request_stored(qint64 request);
    Status read_mark_scale(StoredExam* exam);
    Status pictures_kept() const;
    PgRun runner();
    Status owners_only(Status written) const;
    static inline const QString kPagesOwnersOnly =
        QStringLiteral("Seuls les propriétaires de l'examen peuvent imprimer les copies-réponses, importer les copies "
                       "scannées, classer les pages non reconnues et changer les pages du sujet.");

    std::unique_ptr<PgConnection> pg_;
    ServerAddress address_;
    int exam_id_;
    bool owner_;
    QByteArray channel_; // the exam's notifications' channel, as its row names it
    int field_count_ = 0;
    int question_count_ = 0;
    bool keeps_mark_scales_ = false; // the database has the table (installed after it came)
    bool keeps_pictures_ = false;    // the same for the pictures' tables
    bool keeps_sheet_pages_ = false; // and for the sheet's pages (with the scale's maximum)
    bool takers_changed_ = false; // a colleague took or gave back questions since the last look
    bool scale_changed_ = false;  // the owner chose another mark scale since the last look
    bool pictures_changed_ = false; // an owner wrote a picture since the last look
    bool missed_ = false; // reconnected: notifications may have been lost meanwhile
    // The window's looks connect again less and less often while the server does not answer.
    Status reconnect_spaced();
    QElapsedTimer last_try_;
    int retry_ms_ = 0;
    Rights rights_;
};
