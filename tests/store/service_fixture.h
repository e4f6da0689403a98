#pragma once
// One exam of three questions (a subtotal after the second) with the candidates A1 and B2, kept
// in a correction file or on the test server, and opened as several teachers would: each
// Correction is a window of its own, with its own connection.
#include "correction/correction.h"
#include "pg_cluster.h"
#include "store/server/server_address.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

enum class StoreKind { File, Server };

class ServiceFixture {
public:
    // The exam is created at once; a test with a server fails when the cluster cannot start.
    explicit ServiceFixture(StoreKind kind);

    bool ready() const { return ready_; }
    QString why() const { return why_; }
    StoreKind kind() const { return kind_; }
    // A window of a teacher: prof_a published the exam (owner), prof_b and prof_c mark it (its
    // members as markers).
    std::unique_ptr<Correction> open(const QString& user = QStringLiteral("prof_a"));
    // The store alone, as the same login.
    std::unique_ptr<ExamStore> store(const QString& user = QStringLiteral("prof_a"));
    // Who the history names for a login's writes.
    QString author(const QString& user) const;
    ServerAddress address(const QString& user) const;

private:
    StoreKind kind_;
    QTemporaryDir tmp_;
    QString file_;
    QString exam_;
    bool ready_ = false;
    QString why_;
};

// A Status or Result that must hold, or the test stops with its message.
#define ASSERT_OK(status) do { const auto& s_ = (status); ASSERT_TRUE(s_.ok()) << s_.message().toStdString(); } while (0)

// A test of the exam on the test server, with the cluster at hand for its logins.
class ServerExamTest : public testing::Test {
protected:
    ServiceFixture exam{StoreKind::Server};
    TestCluster* cluster = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(exam.ready()) << exam.why().toStdString();
        cluster = TestCluster::shared();
    }
};

// Reads the feed until `seen` holds (a notification may take a moment), at most two seconds.
bool refresh_until(Correction& correction, const std::function<bool()>& seen);
