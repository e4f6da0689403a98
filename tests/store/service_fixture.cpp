/*
 * Builds one small exam for store tests: a three-question correction file in a temporary folder
 * holding the candidates A1 and B2, and, for the server kind, the same exam published on the
 * shared test cluster. Any failing step stores its message in why_ and returns early, so ready_
 * stays false. For the server kind, three logins are added, prof_a publishes the file's content
 * and full history, and prof_b and prof_c are made members. Afterwards store() and open() give
 * each caller a connection of its own, as the chosen login.
 */
#include "service_fixture.h"

#include "store/sqlite/correction_database.h"
#include "fixtures.h"
#include "pg_cluster.h"
#include "store/server/server_store.h"
#include "store/sqlite/sqlite_store.h"
#include "util/paths.h"

#include <QElapsedTimer>
#include <QThread>

// file_ is built from tmp_'s path, which works because tmp_ is declared before file_ in the class
// and so is constructed first.
ServiceFixture::ServiceFixture(StoreKind kind) : kind_(kind), file_(tmp_.path() + QStringLiteral("/devoir.mdb"))
{
    Bareme bareme;
    bareme.load({make_question("1", "2"), make_question("2", "3", true), make_question("3", "1;5")});
    if (Status created = create_correction_db(bareme, file_); !created) {
        why_ = created.message();
        return;
    }
    {
        // The inner block ends this Correction's lifetime before the same file is opened again
        // below.
        auto correction = Correction::open(file_);
        if (!correction || !(*correction)->add_candidates({"A1", "B2"})) {
            why_ = QStringLiteral("the correction file could not be made");
            return;
        }
    }
    if (kind_ == StoreKind::Server) {
        TestCluster* cluster = TestCluster::shared(&why_);
        if (!cluster)
            return;
        // prof_a gets the owner role and the two others the marker role; a failing login stops the
        // whole setup.
        for (const auto& [user, role] : {std::pair{"prof_a", "voxa_owner"}, {"prof_b", "voxa_marker"}, {"prof_c", "voxa_marker"}})
            if (Status added = cluster->add_login(user, role); !added) {
                why_ = added.message();
                return;
            }
        // exam_ must be set before the first call to address(), which passes it to the cluster.
        exam_ = unique_exam_name(QStringLiteral("Devoir"));
        auto file = SqliteStore::open(file_);
        auto exam = (*file)->read_all();
        // Both the exam's content and its changes since 0 are sent, so the server copy starts with
        // the history the file already holds.
        auto history = (*file)->changes_since(0);
        if (!exam || !history) {
            why_ = QStringLiteral("the correction file could not be read");
            return;
        }
        if (Status published = ServerStore::publish(address("prof_a"), {}, *exam, *history, false); !published) {
            why_ = published.message();
            return;
        }
        auto owner = ServerStore::open(address("prof_a"), {});
        for (const char* marker : {"prof_b", "prof_c"})
            if (Status added = owner ? (*owner)->set_member(marker, false) : owner.status(); !added) {
                why_ = added.message();
                return;
            }
    }
    // Reached only when every step passed; for the file kind these are just the creation of the
    // file and its two candidates.
    ready_ = true;
}

// exam_ stays empty for the file kind.
ServerAddress ServiceFixture::address(const QString& user) const { return TestCluster::shared()->address(user, exam_); }

// Each call opens a new store, so two calls give two separate connections; a failed open is
// recorded as a test failure and yields nullptr.
std::unique_ptr<ExamStore> ServiceFixture::store(const QString& user)
{
    if (kind_ == StoreKind::File) {
        auto opened = SqliteStore::open(file_);
        EXPECT_TRUE(opened.ok()) << opened.message().toStdString();
        return opened ? std::move(opened).value() : nullptr;
    }
    auto opened = ServerStore::open(address(user), {});
    EXPECT_TRUE(opened.ok()) << opened.message().toStdString();
    return opened ? std::move(opened).value() : nullptr;
}

std::unique_ptr<Correction> ServiceFixture::open(const QString& user)
{
    auto store = this->store(user);
    if (!store)
        return nullptr;
    auto opened = Correction::open(std::move(store), QString());
    EXPECT_TRUE(opened.ok()) << opened.message().toStdString();
    return opened ? std::move(opened).value() : nullptr;
}

QString ServiceFixture::author(const QString& user) const
{
    // With the file store every window writes under the same local login, so the user argument
    // only matters on the server.
    return kind_ == StoreKind::Server ? user : login_name();
}

// Refreshes first and checks after, so at least one try happens; with 5 ms pauses the two-second
// limit allows roughly 400 tries. A failing refresh is recorded but the polling goes on.
bool refresh_until(Correction& correction, const std::function<bool()>& seen)
{
    QElapsedTimer clock;
    clock.start();
    do {
        auto update = correction.refresh();
        EXPECT_TRUE(update.ok()) << update.message().toStdString();
        if (seen())
            return true;
        QThread::msleep(5);
    } while (clock.elapsed() < 2000);
    return false;
}
