#pragma once
// A throw-away PostgreSQL cluster for the tests: initdb in a temporary folder, unix socket only
// (no TCP port), fsync off, started with pg_ctl and stopped with its owner. As root the server
// runs as the postgres account. One database "voxa" with the program's schema, a superuser
// voxa_admin and trust authentication (the roles' grants still hold).
#include "store/server/server_address.h"
#include "util/result.h"

#include <QString>
#include <memory>

class TestCluster {
public:
    // The cluster of this test program, started at the first call; null, with the reason in
    // `why`, when it cannot start (the test then fails).
    static TestCluster* shared(QString* why = nullptr);
    static Result<std::unique_ptr<TestCluster>> start();
    ~TestCluster();

    // The address of the test database for a login, on the socket.
    ServerAddress address(const QString& user, const QString& exam = {}) const;
    // A login member of voxa_owner or voxa_marker (made once).
    Status add_login(const QString& user, const QString& role);
    // A statement as voxa_admin.
    Status admin(const QString& sql);
    // The login connects with this password only (scram), until password_not_required.
    Status require_password(const QString& user, const QString& password);
    Status password_not_required(const QString& user);
    // The server stopped (its sessions ended as by an administrator) and started again on the
    // same data and socket, as a school's server restarted during a sitting.
    Status stop_server();
    Status start_server();
    QString socket_dir() const { return dir_; }

private:
    explicit TestCluster(QString dir) : dir_(std::move(dir)) {}
    Status run(const QStringList& command) const;
    Status pg_ctl(const QStringList& arguments) const;
    static void stop_orphans();

    QString dir_;
    bool started_ = false;
};

// A fresh exam name for one test.
QString unique_exam_name(const QString& prefix);
