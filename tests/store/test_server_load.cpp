// Twenty teachers mark one exam of 150 copies × 20 questions on the server at once, 200 marks
// each, half of them on cells the others write too. Nothing acknowledged is lost, no write
// replaces a value its writer had not seen, the history holds one row per acknowledged write,
// and every window ends showing the server's table.
#include "service_fixture.h"

#include "store/sqlite/correction_database.h"
#include "fixtures.h"
#include "pg_cluster.h"
#include "store/server/server_store.h"
#include "store/sqlite/sqlite_store.h"

#include <QHash>
#include <QRandomGenerator>
#include <mutex>
#include <thread>

namespace {

constexpr int kMarkers = 20, kMarksEach = 200, kCopies = 150, kQuestions = 20;

struct Outcome {
    int acknowledged = 0;
    int refused = 0;
    int refused_unchanged = 0; // refused although the cell held what the writer saw: must stay 0
    int failed = 0;
    QSet<float> written; // the acknowledged values (each write's value is unique)
};

TEST(ServerLoad, TwentyMarkersOnOneExamLoseNothingAndOverwriteNothingUnseen)
{
    TestCluster* cluster = TestCluster::shared();
    ASSERT_NE(cluster, nullptr);
    QTemporaryDir tmp;
    const QString file = tmp.filePath("bac.mdb");
    ASSERT_TRUE(create_correction_db(numbered_bareme(kQuestions, tmp.path()), file).ok());
    QStringList references;
    for (int i = 0; i < kCopies; ++i)
        references << QStringLiteral("C%1").arg(i, 3, 10, QLatin1Char('0'));
    {
        auto correction = Correction::open(file);
        ASSERT_TRUE(correction.ok() && (*correction)->add_candidates(references).ok());
    }
    ASSERT_TRUE(cluster->add_login("load_owner", "voxa_owner").ok());
    const QString name = unique_exam_name("Bac blanc");
    {
        auto stored = (*SqliteStore::open(file))->read_all();
        ASSERT_TRUE(ServerStore::publish(cluster->address("load_owner", name), {}, *stored, {}, false).ok());
    }
    auto owner = ServerStore::open(cluster->address("load_owner", name), {});
    ASSERT_TRUE(owner.ok()) << owner.message().toStdString();
    std::vector<std::unique_ptr<Correction>> windows(kMarkers);
    for (int m = 0; m < kMarkers; ++m) {
        const QString login = QStringLiteral("load_marker_%1").arg(m);
        ASSERT_TRUE(cluster->add_login(login, "voxa_marker").ok());
        ASSERT_TRUE((*owner)->set_member(login, false).ok());
        auto store = ServerStore::open(cluster->address(login, name), {});
        ASSERT_TRUE(store.ok()) << store.message().toStdString();
        auto opened = Correction::open(std::move(store).value(), QString());
        ASSERT_TRUE(opened.ok());
        windows[m] = std::move(opened).value();
        // Each key comes long after the cell last showed a colleague's value, as a teacher's
        // would: the refusals counted here are the store's conflicts.
        windows[m]->set_clock([now = qint64(0)]() mutable { return now += 2 * colleague_change::kUnseenMs; });
    }

    std::vector<Outcome> outcomes(kMarkers);
    std::vector<std::thread> markers;
    for (int m = 0; m < kMarkers; ++m)
        markers.emplace_back([&, m] {
            Correction& window = *windows[m];
            Outcome& outcome = outcomes[m];
            QRandomGenerator random(quint32(m + 1));
            for (int k = 0; k < kMarksEach; ++k) {
                if (k % 10 == 0)
                    (void)window.refresh(); // as the window's timer does
                // Even writes on the shared corner (copies 0–9, questions 1–5), odd ones on the
                // marker's own copies.
                const bool shared = k % 2 == 0;
                const int copy = shared ? int(random.bounded(10)) : 10 + m * 7 + int(random.bounded(7));
                const int question = shared ? int(random.bounded(5)) : int(random.bounded(kQuestions));
                window.select_row(copy);
                const std::optional<float> seen = window.mark(question);
                const float value = float(m * 1000 + k);
                const Status status = window.write_mark(question, value);
                if (status.ok()) {
                    ++outcome.acknowledged;
                    outcome.written.insert(value);
                } else if (status.error().number == store_error::kConflict) {
                    ++outcome.refused;
                    outcome.refused_unchanged += window.mark(question) == seen;
                } else {
                    ++outcome.failed;
                }
            }
        });
    for (std::thread& marker : markers)
        marker.join();

    auto server = ServerStore::open(cluster->address("load_owner", name), {});
    ASSERT_TRUE(server.ok());
    auto table = (*server)->read_all();
    auto history = (*server)->changes_since(0);
    ASSERT_TRUE(table.ok() && history.ok());

    int acknowledged = 0, refused = 0;
    QSet<float> written;
    for (const Outcome& outcome : outcomes) {
        EXPECT_EQ(outcome.failed, 0);
        EXPECT_EQ(outcome.refused_unchanged, 0);
        acknowledged += outcome.acknowledged;
        refused += outcome.refused;
        written += outcome.written;
    }
    EXPECT_GT(refused, 0); // the shared corner did collide
    // One history row per acknowledged write, each one of them; and each row's old value is the
    // value the cell held before it (no write replaced a value unseen).
    EXPECT_EQ(history->size(), acknowledged);
    QHash<QPair<qint64, int>, std::optional<float>> cells;
    QSet<float> logged;
    int chain_breaks = 0;
    for (const Change& change : *history) {
        logged.insert(*change.new_value);
        const auto cell = qMakePair(change.candidate, change.field);
        chain_breaks += cells.value(cell) != change.old_value;
        cells[cell] = change.new_value;
    }
    EXPECT_EQ(logged, written);
    EXPECT_EQ(chain_breaks, 0);
    // The table holds each cell's last write, and every window ends showing the same table.
    for (auto it = cells.constBegin(); it != cells.constEnd(); ++it)
        EXPECT_EQ(table->marks.number(table->marks.row_of(it.key().first), it.key().second), *it);
    for (int m = 0; m < kMarkers; ++m) {
        Correction& window = *windows[m];
        const bool same = refresh_until(window, [&] {
            for (int row = 0; row < kCopies; ++row)
                for (int field = 1; field <= kQuestions; ++field)
                    if (window.table().number(window.table().row_of(table->marks.id(row)), field)
                        != table->marks.number(row, field))
                        return false;
            return true;
        });
        EXPECT_TRUE(same) << "marker " << m;
    }
    std::cout << acknowledged << " marks acknowledged, " << refused << " refused on a changed cell\n";
}

} // namespace
