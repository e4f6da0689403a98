/*
 * Wraps one libpq connection: connect opens it and records the session's pid and start time, and
 * each exec sends one parameterised statement without blocking, waits for the reply within
 * reply_timeout_ms_, and turns the results into PgRows or an Error. A reply that is late shuts the
 * socket, so libpq declares the connection lost. Paths that may see a loss end in note_socket, so
 * the socket-change callback fires before the call returns. exec, alive, reconnect, run_script and
 * take_notifications enter in_use_ for their whole call, and send_and_read relies on its caller
 * for that. reconnect replaces conn_ only after a fresh connection succeeds.
 */
#include "pg_connection.h"

#include "connection_failure.h"

#include <QElapsedTimer>
#include <cerrno>
#include <libpq-fe.h>
#include <poll.h>
#include <sys/socket.h>

namespace {

// Each value points into a QByteArray built here or into the Secret, so they must outlive
// PQconnectdbParams. libpq reads the pairs up to the nullptr key. An empty password passes
// nullptr, meaning none given. The final 0 stops libpq from reading dbname as a connection string.
pg_conn* open_conn(const ServerAddress& address, const Secret& password)
{
    const QByteArray host = address.host.toUtf8(), port = QByteArray::number(address.port),
                     db = address.database.toUtf8(), user = address.user.toUtf8(),
                     ssl = address.effective_sslmode().toUtf8();
    // verify-full checks the server's certificate against ~/.postgresql/root.crt (the school's root).
    const char* keys[] = {"host", "port", "dbname", "user", "password", "application_name", "connect_timeout",
                          "client_encoding", "sslmode", nullptr};
    const char* values[] = {host.constData(), port.constData(), db.constData(), user.constData(),
                            password.isEmpty() ? nullptr : password.utf8(), "VOXA", "5", "UTF8", ssl.constData(), nullptr};
    // libpq hands back a connection object even when connecting failed; callers check PQstatus and
    // must PQfinish it either way.
    return PQconnectdbParams(keys, values, 0);
}

// Trimming drops the trailing newline that libpq leaves on its messages.
QString text_of(const char* text) { return QString::fromUtf8(text).trimmed(); }

// The server's error as a teacher can read it; the SQLSTATE picks the number.
Error server_error_of(pg_result* result)
{
    const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
    // With no SQLSTATE the code is empty, which matches no case and falls to the generic message
    // at the end.
    const QByteArray code = state ? QByteArray(state) : QByteArray();
    if (code == "42501")
        return {server_error::kNotAllowed,
                QStringLiteral("Votre compte sur le serveur n'a pas le droit de faire cette modification "
                               "(seuls les propriétaires de l'examen peuvent changer les candidats et les membres)."),
                {}};
    if (code == "VX001")
        return {server_error::kNotAllowed,
                QStringLiteral("Votre compte n'est pas membre de cet examen, ou l'examen a été retiré du serveur : "
                               "demandez à son propriétaire de vous y ajouter."),
                {}};
    // A lock the function waited for longer than its lock_timeout: a colleague's write, or a
    // transaction left open, holds the exam. The connection itself is fine.
    if (code == "55P03")
        return error_number::fixed_error(server_error::kExamBusy);
    // VX004 must be tested before the VX prefix below, or it would be numbered kServer instead of
    // kNotAllowed.
    if (code == "VX004") // a right the login lacks, said by the schema in French
        return {server_error::kNotAllowed,
                QStringLiteral("Le serveur a refusé l'opération : ")
                    + text_of(PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY)) + u'.',
                {}};
    // These take only the primary message, which the schema writes for the teacher, without
    // libpq's severity prefix or detail lines.
    if (code.startsWith("VX")) // the schema's own refusals, written in French
        return {server_error::kServer,
                QStringLiteral("Le serveur a refusé l'opération : ")
                    + text_of(PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY)) + u'.',
                {}};
    // Any 23505 becomes the exam-name message, whichever statement raised it.
    if (code == "23505")
        return {server_error::kExamExists, QStringLiteral("Un examen de ce nom existe déjà sur le serveur."), {}};
    // Fallback: libpq's full error text, after the fixed French prefix.
    return {server_error::kServer,
            QStringLiteral("Le serveur a refusé l'opération : ") + text_of(PQresultErrorMessage(result)), {}};
}

} // namespace

// Example: lost_connection("(timeout)") gives "La connexion au serveur est perdue ou impossible.
// (timeout)"; an empty detail adds nothing.
Status lost_connection(const QString& detail)
{
    QString text = QStringLiteral("La connexion au serveur est perdue ou impossible.");
    if (!detail.isEmpty())
        text += u' ' + detail;
    return Status::failure(server_error::kUnreachable, text);
}

// The shared_ptr frees the result with PQclear once the last PgRows copy goes, so copies are cheap
// and share one result.
PgRows::PgRows(pg_result* result) : result_(result, PQclear) {}

// A PgRows made without a result has 0 rows; the other accessors do not check for it.
int PgRows::rows() const { return result_ ? PQntuples(result_.get()) : 0; }

bool PgRows::null(int row, int column) const { return PQgetisnull(result_.get(), row, column); }

QByteArray PgRows::bytes(int row, int column) const
{
    return QByteArray(PQgetvalue(result_.get(), row, column), PQgetlength(result_.get(), row, column));
}

QString PgRows::text(int row, int column) const { return QString::fromUtf8(PQgetvalue(result_.get(), row, column)); }

// socket_ starts as socket(), -1 when the connection is not OK; in_use_ is named by the address's
// url.
PgConnection::PgConnection(pg_conn* conn, const ServerAddress& address, const Secret& password)
    : conn_(conn), address_(address), password_(password), user_(address.user), socket_(socket()),
      in_use_(address.url())
{
}

// libpq closes the socket as soon as it sees the connection lost.
void PgConnection::note_socket()
{
    // The callback fires only when the number differs from the last one told, for example 7 to -1
    // after a loss.
    const int now = socket();
    if (now == socket_)
        return;
    socket_ = now;
    if (on_socket_change_)
        on_socket_change_();
}

// PQfinish frees conn_ whether it is connected, failed or lost.
PgConnection::~PgConnection() { PQfinish(conn_); }

Result<std::unique_ptr<PgConnection>> PgConnection::connect(const ServerAddress& address, const Secret& password)
{
    pg_conn* conn = open_conn(address, password);
    if (!conn)
        return lost_connection();
    // The object is built before the status check so that its destructor finishes conn on the
    // failure return below.
    std::unique_ptr<PgConnection> connection(new PgConnection(conn, address, password));
    if (PQstatus(conn) != CONNECTION_OK)
        // libpq's reason (server down, login refused) names no password.
        return connection_failure(QString::fromUtf8(PQerrorMessage(conn)), address);
    // One round trip to learn the session's start time; its failure fails the whole connect.
    if (Status noted = connection->note_session(); !noted)
        return noted;
    return connection;
}

bool PgConnection::connected() const { return PQstatus(conn_) == CONNECTION_OK; }

bool PgConnection::alive()
{
    // Each read has a zero poll timeout, so this never waits. It stops when nothing is waiting, a
    // read fails, or the connection is no longer OK.
    const ThreadUse::Scope in_use = in_use_.enter();
    // The session's last message, then its end: a few reads at most.
    for (int reads = 0; reads < 4 && connected(); ++reads) {
        pollfd waiting{PQsocket(conn_), POLLIN, 0};
        if (::poll(&waiting, 1, 0) <= 0 || !PQconsumeInput(conn_))
            break;
    }
    note_socket();
    return connected();
}

int PgConnection::backend_pid() const { return PQbackendPID(conn_); }

int PgConnection::socket() const { return connected() ? PQsocket(conn_) : -1; }

Status PgConnection::reconnect()
{
    const ThreadUse::Scope in_use = in_use_.enter();
    // conn_ stays untouched until fresh is OK, so a failed attempt leaves the old state as it was.
    pg_conn* fresh = open_conn(address_, password_);
    if (!fresh || PQstatus(fresh) != CONNECTION_OK) {
        const QString reason = fresh ? text_of(PQerrorMessage(fresh)) : QString();
        PQfinish(fresh);
        // The reason is wrapped in parentheses, giving "()" when libpq returned no object at all.
        return lost_connection(QStringLiteral("(") + reason + u')');
    }
    PQfinish(conn_);
    conn_ = fresh;
    socket_ = socket();
    // Told even when the new socket has the old number, since it is a different connection.
    if (on_socket_change_)
        on_socket_change_();
    if (Status noted = note_session(); !noted)
        return noted;
    // on_connect_ runs after note_session, and its status is the result of reconnect.
    return on_connect_ ? on_connect_() : Status();
}

// A lost reply's session is looked up by id and start: the id alone may name a later session.
Status PgConnection::note_session()
{
    // Goes through send_and_read, so it needs a live connection and costs one round trip.
    auto started = send_and_read("SELECT backend_start::text FROM pg_stat_activity WHERE pid = pg_backend_pid()", {}, nullptr);
    if (!started)
        return started.status();
    // The row may be missing, in which case started stays empty.
    session_ = PgSession{PQbackendPID(conn_), started->rows() > 0 ? started->text(0, 0) : QString()};
    return {};
}

Result<PgRows> PgConnection::exec(const char* sql, const QVector<PgParam>& params, bool* sent)
{
    const ThreadUse::Scope in_use = in_use_.enter();
    // Reset first, so any failure before PQsendQueryParams succeeds leaves it false.
    if (sent)
        *sent = false;
    auto result = send_and_read(sql, params, sent);
    note_socket();
    return result;
}

Result<PgRows> PgConnection::send_and_read(const char* sql, const QVector<PgParam>& params, bool* sent)
{
    if (!connected())
        return lost_connection();
    // bytes keeps each parameter's UTF-8 alive while values points into it; an empty optional
    // stays nullptr, which libpq sends as SQL NULL.
    QVector<QByteArray> bytes(params.size());
    QVector<const char*> values(params.size(), nullptr);
    for (int i = 0; i < params.size(); ++i)
        if (params[i]) {
            bytes[i] = params[i]->toUtf8();
            values[i] = bytes[i].constData();
        }
    // Recorded before sending, so after a loss sent_on() still names the session that may have run
    // the statement.
    sent_on_ = session_;
    // The null type, length and format arrays send every parameter as text, and the final 0 asks
    // for text results.
    if (!PQsendQueryParams(conn_, sql, int(params.size()), nullptr, values.constData(), nullptr, nullptr, 0))
        return lost_connection();
    if (sent)
        *sent = true;
    // Counts down from drop_after(n); 0 means off. Example: drop_after(2) shuts the socket right
    // after the second statement is sent.
    if (drop_after_ > 0 && --drop_after_ == 0)
        ::shutdown(PQsocket(conn_), SHUT_RDWR);
    if (!reply_in_time())
        ::shutdown(PQsocket(conn_), SHUT_RDWR); // libpq then sees the connection lost
    PgRows last;
    pg_result* error = nullptr;
    // Results are drained until null, as libpq requires before the next command. The first fatal
    // error is kept; a later OK result replaces last, and the earlier one is freed through its
    // shared_ptr.
    while (pg_result* result = PQgetResult(conn_)) {
        const ExecStatusType status = PQresultStatus(result);
        if (status == PGRES_FATAL_ERROR && !error)
            error = result;
        else if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK)
            last = PgRows(result);
        else
            PQclear(result);
    }
    // A loss wins over a server error that arrived before it.
    if (!connected()) {
        PQclear(error);
        return lost_connection();
    }
    if (error) {
        Error found = server_error_of(error);
        PQclear(error);
        return found;
    }
    // May be an empty PgRows when the statement produced no result.
    return last;
}

bool PgConnection::reply_in_time()
{
    QElapsedTimer clock;
    clock.start();
    // One budget of reply_timeout_ms_ covers all polls. Example: 10000 ms with 4000 already spent
    // leaves 6000 for the next poll.
    while (PQisBusy(conn_)) {
        const qint64 left = reply_timeout_ms_ - clock.elapsed();
        if (left <= 0)
            return false;
        pollfd waiting{PQsocket(conn_), POLLIN, 0};
        const int ready = ::poll(&waiting, 1, int(left));
        // An interrupted poll is retried with the time that is left.
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        if (!PQconsumeInput(conn_))
            return true; // lost: the results say so
    }
    return true;
}

Status PgConnection::run_script(const QByteArray& sql)
{
    const ThreadUse::Scope in_use = in_use_.enter();
    // One PQexec runs the whole text and returns the result of its last command. This path has no
    // reply timeout.
    pg_result* result = PQexec(conn_, ("BEGIN;\n" + sql + "\nCOMMIT;").constData());
    const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK || PQresultStatus(result) == PGRES_TUPLES_OK;
    Status status = ok ? Status() : Status(server_error_of(result));
    PQclear(result);
    // A failed statement leaves the transaction aborted but open, so it is closed here before the
    // connection is used again.
    if (!ok)
        PQclear(PQexec(conn_, "ROLLBACK"));
    return status;
}

Result<QStringList> PgConnection::take_notifications()
{
    const ThreadUse::Scope in_use = in_use_.enter();
    // PQconsumeInput reads what the socket holds without sending anything.
    if (!connected() || !PQconsumeInput(conn_)) {
        note_socket();
        return lost_connection();
    }
    QStringList payloads;
    const int own = PQbackendPID(conn_);
    while (PGnotify* notify = PQnotifies(conn_)) {
        // Notifications raised by this connection's own backend are dropped; each one is freed
        // either way.
        if (notify->be_pid != own)
            payloads << QString::fromUtf8(notify->extra);
        PQfreemem(notify);
    }
    return payloads;
}
