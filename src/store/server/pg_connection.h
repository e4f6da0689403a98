#pragma once
// One connection to a PostgreSQL server over libpq's C API: parameters bound apart from the SQL
// text, results as text, errors as French messages. It reconnects when asked after a loss, and
// notifications are gathered without a round trip. The password stays in memory only, wiped
// when the connection is closed.
#include "secret.h"
#include "server_address.h"
#include "util/error_numbers.h"
#include "util/thread_use.h"

#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>

struct pg_conn;
struct pg_result;

namespace server_error {
using error_number::kExamBusy;
using error_number::kExamExists;
using error_number::kExamMissing;
using error_number::kNotAllowed;
using error_number::kServer;
using error_number::kUnreachable;
// The server's tables are of a later version of the program.
constexpr int kNewerSchema = error_number::kUnrecognizedFormat;
using error_number::kLoginRefused;
using error_number::kPasswordRefused;
constexpr int kDatabaseMissing = error_number::kDatabaseNotFound;
} // namespace server_error

using PgParam = std::optional<QString>; // empty: SQL NULL

// One server session: its process id and when it started (a later session may get the same id).
struct PgSession {
    int pid = 0;
    QString started; // pg_stat_activity.backend_start, as the server writes it
};

// The rows of one result, as text; a NULL cell is an empty optional.
class PgRows {
public:
    explicit PgRows(pg_result* result = nullptr);
    int rows() const;
    bool null(int row, int column) const;
    QString text(int row, int column) const;
    qint64 integer(int row, int column) const { return text(row, column).toLongLong(); }
    // The cell as the server sent it, without a text conversion (hex digits of an image).
    QByteArray bytes(int row, int column) const;

private:
    std::shared_ptr<pg_result> result_;
};

class PgConnection {
public:
    static Result<std::unique_ptr<PgConnection>> connect(const ServerAddress& address, const Secret& password);
    ~PgConnection();

    // One statement, one round trip. A lost connection is an error of kUnreachable; `sent` then
    // tells whether the statement may have reached the server (its fate is unknown).
    Result<PgRows> exec(const char* sql, const QVector<PgParam>& params = {}, bool* sent = nullptr);
    // Several statements without parameters (the schema), in one transaction.
    Status run_script(const QByteArray& sql);
    bool connected() const;
    // Reads what the socket holds, without a round trip: a session the server ended meanwhile (a
    // restart, an administrator) is seen before a statement is sent on it. Whether it is connected.
    bool alive();
    // Connects again after a loss; `on_connect` runs first on the new connection.
    Status reconnect();
    void set_on_connect(std::function<Status()> on_connect) { on_connect_ = std::move(on_connect); }
    // Reads what the socket holds without a round trip: the payloads of notifications sent by
    // other connections. An error when the connection is lost.
    Result<QStringList> take_notifications();
    int backend_pid() const;
    // The server session the last statement was sent on, kept after a loss.
    PgSession sent_on() const { return sent_on_; }
    // The connection's socket, -1 when it is lost.
    int socket() const;
    // Called as soon as the socket is closed (the loss seen) or replaced (connected again, even
    // under the same number), before the call that saw it returns.
    void set_on_socket_change(std::function<void()> on_change) { on_socket_change_ = std::move(on_change); }
    QString user() const { return user_; }

    // For the fault tests: the socket is shut after `round_trips` more statements are sent,
    // before their reply is read.
    void drop_after(int round_trips) { drop_after_ = round_trips; }
    // A reply not come within this time counts as a lost connection (a server that hangs, or a
    // network that drops packets silently, would hold the window for minutes).
    static constexpr int kReplyTimeoutMs = 10000;
    void set_reply_timeout(int ms) { reply_timeout_ms_ = ms; }

private:
    PgConnection(pg_conn* conn, const ServerAddress& address, const Secret& password);
    Result<PgRows> send_and_read(const char* sql, const QVector<PgParam>& params, bool* sent);
    void note_socket();
    Status note_session();

    pg_conn* conn_;
    ServerAddress address_;
    Secret password_;
    QString user_;
    std::function<Status()> on_connect_;
    std::function<void()> on_socket_change_;
    int socket_ = -1; // as last told
    PgSession session_; // the one connected now
    PgSession sent_on_;
    int drop_after_ = 0;
    int reply_timeout_ms_ = kReplyTimeoutMs;
    ThreadUse in_use_; // one thread at a time: one socket, one reply awaited
    bool reply_in_time();
};

// A lost or impossible connection, as the windows show it.
Status lost_connection(const QString& detail = {});
