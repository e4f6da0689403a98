// A mark written on a server exam, and a colleague's mark reaching another window, on a
// throw-away PostgreSQL cluster (unix socket, fsync off, synchronous_commit as the server's
// default for both sides). Prints median and 99th percentile, and the ratio to the bare write.
//   bench_server
// Compared:
//   - a key on the server: Correction::write_mark through ServerStore (what the marking window's
//     key handler calls: the conditional write function, its history row, the notification);
//   - the bare write: one libpq statement on its own connection, a conditional UPDATE and the
//     history INSERT in one transaction (a data-modifying CTE), on another exam of the same
//     size, so its history rows and revisions never reach the measured window's feed.
//   - a colleague's mark: committed by one Correction, seen by another that waits on its wake
//     socket (as the window's socket notifier does) and reads the feed.
#include "bench_report.h"
#include "store/sqlite/correction_database.h"
#include "fixtures.h"
#include "pg_cluster.h"
#include "store/server/server_store.h"
#include "store/sqlite/sqlite_store.h"
#include "correction/correction.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <libpq-fe.h>
#include <poll.h>
#include <random>
#include <vector>

namespace {

std::unique_ptr<Correction> open_as(TestCluster& cluster, const QString& user, const QString& exam)
{
    auto store = ServerStore::open(cluster.address(user, exam), {});
    if (!store) {
        std::printf("open failed: %s\n", qPrintable(store.message()));
        std::exit(1);
    }
    return std::move(Correction::open(std::move(store).value(), QString())).value();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    auto cluster = TestCluster::start();
    if (!cluster) {
        std::printf("no cluster: %s\n", qPrintable(cluster.message()));
        return 1;
    }
    TestCluster& server = **cluster;
    (void)server.add_login("bench_a", "voxa_owner");
    (void)server.add_login("bench_b", "voxa_marker");
    QTemporaryDir tmp;
    const QString file = tmp.filePath("bench.mdb");
    (void)create_correction_db(numbered_bareme(20, tmp.path()), file);
    {
        QStringList references;
        for (int i = 0; i < 150; ++i)
            references << QStringLiteral("C%1").arg(i);
        (void)(*Correction::open(file))->add_candidates(references);
    }
    auto stored = (*SqliteStore::open(file))->read_all();
    for (const char* name : {"Bench", "Bench bare"})
        if (Status published = ServerStore::publish(server.address("bench_a", name), {}, *stored, {}, false); !published) {
            std::printf("publish failed: %s\n", qPrintable(published.message()));
            return 1;
        }
    auto a = open_as(server, "bench_a", "Bench");
    if (Status member = a->set_member("bench_b", false); !member) {
        std::printf("member failed: %s\n", qPrintable(member.message()));
        return 1;
    }
    auto b = open_as(server, "bench_b", "Bench");

    // The bare write, on a connection of its own as the same login's rights would not allow it.
    const ServerAddress admin = server.address("voxa_admin", "Bench");
    const QByteArray conninfo = "host=" + admin.host.toUtf8() + " dbname=voxa user=voxa_admin";
    PGconn* bare = PQconnectdb(conninfo.constData());
    PQclear(PQexec(bare, "CREATE SEQUENCE bench_revision START 1000000"));
    const char* bare_sql =
        "WITH u AS (UPDATE voxa.candidates SET marks[$2::int] = $3::real WHERE id = $1::bigint "
        "AND marks[$2::int] IS NOT DISTINCT FROM $4::real RETURNING exam, id, reference) "
        "INSERT INTO voxa.history (exam, revision, candidate, reference, field, old_value, new_value, source) "
        "SELECT exam, nextval('bench_revision'), id, reference, $2::int, $4::real, $3::real, 'bench' FROM u";

    std::mt19937 random(42);
    std::vector<double> ours, baseline;
    std::vector<std::optional<float>> bare_cells(20);
    const qint64 bare_row = open_as(server, "bench_a", "Bench bare")->table().id(149);
    for (int i = 0; i < 1000; ++i) {
        const float mark = float(random() % 40 + 1) / 2;
        const int question = int(random() % 20);
        a->select_row(int(random() % 100));
        auto start = Clock::now();
        if (!a->write_mark(question, mark))
            std::printf("write failed\n");
        ours.push_back(ms_since(start));

        const QByteArray id = QByteArray::number(bare_row), field = QByteArray::number(question + 1),
                         value = QByteArray::number(mark);
        const QByteArray old = bare_cells[question] ? QByteArray::number(*bare_cells[question]) : QByteArray();
        const char* values[] = {id.constData(), field.constData(), value.constData(), bare_cells[question] ? old.constData() : nullptr};
        start = Clock::now();
        PGresult* result = PQexecParams(bare, bare_sql, 4, nullptr, values, nullptr, nullptr, 0);
        baseline.push_back(ms_since(start));
        if (PQresultStatus(result) != PGRES_COMMAND_OK || QByteArray(PQcmdTuples(result)) != "1")
            std::printf("bare write failed: %s\n", PQresultErrorMessage(result));
        PQclear(result);
        bare_cells[question] = mark;
    }
    const Figures key = report("a key on the server (Correction::write_mark)", ours);
    const Figures bare_key = report("bare libpq conditional UPDATE + history INSERT", baseline);
    std::printf("ratio of medians %.2f, of p99 %.2f (goal <= 1.2)\n", key.median / bare_key.median, key.p99 / bare_key.p99);

    // A colleague's mark: from a's commit (write_mark returned) to b showing it.
    (void)b->refresh();
    std::vector<double> seen;
    for (int i = 0; i < 200; ++i) {
        const int row = 100 + i % 40, question = i % 20;
        a->select_row(row);
        const float mark = float(i % 19 + 1);
        if (!a->write_mark(question, mark))
            std::printf("write failed\n");
        const auto committed = Clock::now();
        const int b_row = b->table().row_of(a->table().id(row));
        while (b->table().number(b_row, question + 1) != mark) {
            pollfd p{b->wake_socket(), POLLIN, 0};
            ::poll(&p, 1, 1000);
            (void)b->refresh();
            if (ms_since(committed) > 5000) {
                std::printf("mark never seen\n");
                break;
            }
        }
        seen.push_back(ms_since(committed));
    }
    report("a colleague's mark shown after its commit", seen);
    std::printf("goal: median <= 100 ms, p99 <= 1000 ms\n");
    PQfinish(bare);
    return 0;
}
