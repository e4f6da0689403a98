/*
 * Runs a throw-away PostgreSQL server for the test programs. start clears clusters left by crashed
 * programs, makes a folder under /tmp, runs initdb, puts a password line at the head of
 * pg_hba.conf, starts the server and installs the database and schema; shared does this once per
 * process and keeps the cluster or the reason it failed. Every external command goes through run,
 * which forks, execs and appends its output to commands.log in the cluster's folder; SQL goes
 * through admin as voxa_admin on a new connection. Logins created are remembered in a process-wide
 * set that each start empties.
 */
#include "pg_cluster.h"

#include "store/server/pg_connection.h"
#include "store/server/server_store.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <atomic>
#include <sys/stat.h>
#include <fcntl.h>
#include <cerrno>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Returns the bin folder, with a trailing slash so callers append a program name, of the
// highest-numbered version under /usr/lib/postgresql that holds pg_ctl, or empty if none does.
// Sorting by toInt rather than as text makes 16 beat 9; names that are not numbers count as 0.
QString postgres_bin()
{
    const QDir root(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(versions.begin(), versions.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    for (auto it = versions.crbegin(); it != versions.crend(); ++it)
        if (QFile::exists(root.filePath(*it + QStringLiteral("/bin/pg_ctl"))))
            return root.filePath(*it + QStringLiteral("/bin/"));
    return {};
}

const QString kAdmin = QStringLiteral("voxa_admin");
const QString kPasswordRequired = QStringLiteral("voxa_password_required");

QSet<QString>& logins()
{
    // Logins created in the current cluster, so add_login runs CREATE ROLE only once for each.
    static QSet<QString> made;
    return made;
}

} // namespace

// fork and exec rather than QProcess: the cluster is also stopped after the application object is gone.
Status TestCluster::run(const QStringList& command) const
{
    QStringList args = command;
    // runuser makes the postgres account run the command, so the folder must belong to it, as
    // start arranges.
    if (::geteuid() == 0) // the server refuses to run as root
        args = QStringList{QStringLiteral("runuser"), QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--")} + args;
    std::vector<QByteArray> bytes;
    for (const QString& arg : args)
        bytes.push_back(arg.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& arg : bytes)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    // argv and the log path are all built before fork, so the child only opens, redirects and
    // execs; if exec fails the child ends with code 127.
    const QByteArray output = (dir_ + QStringLiteral("/commands.log")).toLocal8Bit();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The command's stdout and stderr are appended to commands.log; if the file cannot be
        // opened the child keeps the parent's streams.
        const int fd = ::open(output.constData(), O_WRONLY | O_CREAT | O_APPEND, 0666);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
        }
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    // Failure when fork or waitpid fails, the child did not exit normally, or its code is not 0;
    // the message then carries all of commands.log, earlier commands' output included, since the
    // file is only appended to.
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        QFile log(QString::fromLocal8Bit(output));
        (void)log.open(QIODevice::ReadOnly);
        return Status::failure(1, args.join(u' ') + QStringLiteral(" failed: ") + QString::fromLocal8Bit(log.readAll()));
    }
    return {};
}

// A test program that crashed left its cluster running: stopped and removed by the next one.
void TestCluster::stop_orphans()
{
    const QDir tmp(QStringLiteral("/tmp"));
    // A folder counts as orphaned only when owner.pid reads as a positive pid and kill(pid, 0)
    // fails with ESRCH. A living owner, or one kill cannot signal for another reason, keeps its
    // folder, as does one with no readable owner.pid.
    for (const QString& name : tmp.entryList({QStringLiteral("voxa-pg-*")}, QDir::Dirs)) {
        QFile owner(tmp.filePath(name + QStringLiteral("/owner.pid")));
        if (!owner.open(QIODevice::ReadOnly))
            continue;
        const pid_t pid = pid_t(owner.readAll().trimmed().toLong());
        if (pid <= 0 || ::kill(pid, 0) == 0 || errno != ESRCH)
            continue;
        // A TestCluster marked started and left to go out of scope at once: its destructor stops
        // the server with pg_ctl and removes the folder.
        TestCluster orphan(tmp.filePath(name));
        orphan.started_ = true; // its destructor stops and removes it
    }
}

Result<std::unique_ptr<TestCluster>> TestCluster::start()
{
    stop_orphans();
    const QString bin = postgres_bin();
    if (bin.isEmpty())
        return Error{1, QStringLiteral("PostgreSQL is not installed (/usr/lib/postgresql/*/bin)"), {}};
    // /tmp rather than TMPDIR: the postgres account must reach it and a socket path is short.
    QByteArray pattern = "/tmp/voxa-pg-XXXXXX";
    // mkdtemp replaces XXXXXX in place, so pattern then holds the new folder's path.
    if (!::mkdtemp(pattern.data()))
        return Error{1, QStringLiteral("no temporary folder"), {}};
    std::unique_ptr<TestCluster> cluster(new TestCluster(QString::fromLocal8Bit(pattern)));
    if (::geteuid() == 0) {
        const passwd* postgres = ::getpwnam("postgres");
        if (!postgres || ::chown(pattern.constData(), postgres->pw_uid, postgres->pw_gid) != 0
            || ::chmod(pattern.constData(), 0700) != 0)
            return Error{1, QStringLiteral("no postgres account to run the server"), {}};
    }
    // This process's pid, which stop_orphans in a later program checks to tell a crashed owner
    // from a running one.
    QFile owner(cluster->dir_ + QStringLiteral("/owner.pid"));
    if (!owner.open(QIODevice::WriteOnly) || owner.write(QByteArray::number(qint64(::getpid()))) <= 0)
        return Error{1, QStringLiteral("the cluster's folder cannot be written"), {}};
    owner.close();
    const QString data = cluster->dir_ + QStringLiteral("/data");
    // Any return before started_ is set lets the unique_ptr's destructor remove the folder without
    // trying to stop a server.
    if (Status made = cluster->run({bin + QStringLiteral("initdb"), QStringLiteral("-D"), data, QStringLiteral("-U"), kAdmin,
                                    QStringLiteral("--auth=trust"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                                    QStringLiteral("--locale=C.UTF-8"), QStringLiteral("--no-sync")});
        !made)
        return made;
    // Read before the trust lines: the members of this group give a password.
    QFile hba(data + QStringLiteral("/pg_hba.conf"));
    if (!hba.open(QIODevice::ReadOnly))
        return Error{1, QStringLiteral("pg_hba.conf cannot be read"), {}};
    // pg_hba.conf takes the first line that matches, so the scram line for members of the group
    // (the + prefix) goes before the trust lines initdb wrote.
    const QByteArray trust = hba.readAll();
    hba.close();
    if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || hba.write("local all +" + kPasswordRequired.toUtf8() + " scram-sha-256\n" + trust) <= 0)
        return Error{1, QStringLiteral("pg_hba.conf cannot be written"), {}};
    hba.close();
    if (Status started = cluster->start_server(); !started)
        return started;
    cluster->started_ = true;
    // The database voxa does not exist yet, so it is created from a connection to the postgres
    // database; the schema then goes into voxa.
    ServerAddress postgres = cluster->address(kAdmin);
    postgres.database = QStringLiteral("postgres");
    auto pg = PgConnection::connect(postgres, {});
    if (!pg)
        return pg.status();
    if (auto created = (*pg)->exec("CREATE DATABASE voxa"); !created)
        return created.status();
    if (Status schema = ServerStore::install_schema(cluster->address(kAdmin), {}); !schema)
        return schema;
    if (Status group = cluster->admin(QStringLiteral("CREATE ROLE ") + kPasswordRequired + QStringLiteral(" NOLOGIN")); !group)
        return group;
    // The new cluster holds none of the logins an earlier one made.
    logins().clear();
    return cluster;
}

TestCluster::~TestCluster()
{
    // Immediate mode, with -w waiting until the server is down, before its folder is removed.
    if (started_)
        (void)pg_ctl({QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")});
    QDir(dir_).removeRecursively();
}

Status TestCluster::pg_ctl(const QStringList& arguments) const
{
    return run(QStringList{postgres_bin() + QStringLiteral("pg_ctl"), QStringLiteral("-D"), dir_ + QStringLiteral("/data")}
               + arguments);
}

Status TestCluster::start_server()
{
    // listen_addresses empty leaves no TCP port; the socket sits in the cluster's folder; fsync
    // and full page writes are off; at most 60 connections.
    const QString options = QStringLiteral("-c listen_addresses='' -c unix_socket_directories='%1' -c fsync=off "
                                           "-c full_page_writes=off -c max_connections=60")
                                .arg(dir_);
    // -w waits until the server accepts connections; its log goes to the file log in the folder.
    return pg_ctl({QStringLiteral("-l"), dir_ + QStringLiteral("/log"), QStringLiteral("-o"), options, QStringLiteral("-w"),
                   QStringLiteral("start")});
}

// Fast: every session is ended at once, its client reading the server's last message.
Status TestCluster::stop_server()
{
    return pg_ctl({QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("stop")});
}

// Only the first call tries to start; later calls give the same pointer, or null with the same
// reason, without trying again.
TestCluster* TestCluster::shared(QString* why)
{
    static std::unique_ptr<TestCluster> cluster;
    static QString reason;
    static bool tried = false;
    if (!tried) {
        tried = true;
        auto started = start();
        if (started)
            cluster = std::move(started).value();
        else
            reason = started.message();
    }
    if (why)
        *why = reason;
    return cluster.get();
}

ServerAddress TestCluster::address(const QString& user, const QString& exam) const
{
    // The socket folder stands where a host would, and the database is voxa unless the caller
    // changes it, as start does.
    return ServerAddress{dir_, 5432, QStringLiteral("voxa"), user, exam};
}

Status TestCluster::admin(const QString& sql)
{
    auto pg = PgConnection::connect(address(kAdmin), {});
    if (!pg)
        return pg.status();
    auto done = (*pg)->exec(sql.toUtf8().constData());
    return done ? Status() : done.status();
}

Status TestCluster::add_login(const QString& user, const QString& role)
{
    // A user seen before returns success without checking `role`, so a second call with another
    // role changes nothing.
    if (logins().contains(user))
        return {};
    if (Status made = admin(QStringLiteral("CREATE ROLE %1 LOGIN IN ROLE %2").arg(user, role)); !made)
        return made;
    logins().insert(user);
    return {};
}

Status TestCluster::require_password(const QString& user, const QString& password)
{
    // Quotes are doubled to stay inside the SQL literal: o'brien becomes 'o''brien'.
    QString quoted = password;
    quoted.replace(u'\'', QStringLiteral("''"));
    if (Status set = admin(QStringLiteral("ALTER ROLE %1 PASSWORD '%2'").arg(user, quoted)); !set)
        return set;
    // Membership in this group is what makes the scram line at the head of pg_hba.conf match the
    // user.
    return admin(QStringLiteral("GRANT %1 TO %2").arg(kPasswordRequired, user));
}

Status TestCluster::password_not_required(const QString& user)
{
    if (Status revoked = admin(QStringLiteral("REVOKE %1 FROM %2").arg(kPasswordRequired, user)); !revoked)
        return revoked;
    return admin(QStringLiteral("ALTER ROLE %1 PASSWORD NULL").arg(user));
}

QString unique_exam_name(const QString& prefix)
{
    static std::atomic<int> counter{0};
    // The pid keeps names apart between test programs run together and the counter within one:
    // with prefix "Maths", pid 4211 and the third call this gives "Maths 4211-3".
    return prefix + QStringLiteral(" %1-%2").arg(::getpid()).arg(++counter);
}
