// A writer killed with SIGKILL at random moments loses no acknowledged write: after each kill
// every mark and penalty it reported is in the file, and the file passes integrity_check; the same
// for a client writing to an exam on a server.
// VOXA_KILLS sets the number of kills (50 here; scripts/kill_test runs 1000), VOXA_KILL_SEED
// replays a run.
#include "kill_child_process.h"
#include "safety_support.h"

#include "correction/correction.h"
#include "store/sqlite/correction_database.h"
#include "fixtures.h"
#include "scripted_dialogs.h"
#include "service_fixture.h"

#include <QHash>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <random>
#include <sys/wait.h>

namespace {

struct Acknowledged {
    QVector<std::optional<float>> marks;
    std::optional<float> penalty;
};

// Kills the writer `kills` times while it writes to `target`; after each kill, `open` reads the
// exam again and every acknowledged mark and penalty must be there.
void kill_writer_repeatedly(const QString& target, int kills, const std::function<Result<std::unique_ptr<Correction>>()>& open,
                            const std::function<void()>& check_file)
{
    const unsigned seed = unsigned(env_number("VOXA_KILL_SEED", int(std::random_device{}() & 0x7fffffff)));
    std::mt19937 random(seed);
    std::cout << "seed " << seed << " (VOXA_KILL_SEED replays it)\n";

    QHash<QString, Acknowledged> acknowledged;
    long next = 0;
    int marks = 0;
    int lost = 0;
    for (int kill = 0; kill < kills && lost == 0; ++kill) {
        SCOPED_TRACE(testing::Message() << "kill " << kill << ", seed " << seed);
        Child child(VOXA_KILL_CHILD, {target.toLocal8Bit(), QByteArray::number(qlonglong(next))});
        ASSERT_TRUE(child.started());
        // Mostly while writing marks; one in ten while the correction is being opened.
        if (random() % 10 == 0) {
            child.read_until(Clock::now() + std::chrono::microseconds(random() % 20000));
        } else {
            ASSERT_TRUE(child.wait_ready(std::chrono::seconds(20))) << "the writer did not open the correction";
            child.read_until(Clock::now() + std::chrono::microseconds(random() % 80000));
        }
        const int status = child.kill_and_drain();
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself: " << status;

        QString current;
        for (const QByteArray& line : child.lines()) {
            const QList<QByteArray> words = line.split(' ');
            if (words[0] == "A") {
                current = QString::fromUtf8(words[1]);
                acknowledged[current] = {QVector<std::optional<float>>(3), std::nullopt};
                ++next;
            } else if (words[0] == "M") {
                acknowledged[current].marks[words[1].toInt()] = words[2].toFloat();
                ++marks;
            } else if (words[0] == "P") {
                acknowledged[current].penalty = words[1].toFloat();
            }
        }
        ++next; // the candidate being added when the kill came may be stored, unreported

        check_file();
        auto opened = open();
        ASSERT_TRUE(opened.ok()) << opened.message().toStdString();
        Correction& correction = **opened;
        for (auto it = acknowledged.constBegin(); it != acknowledged.constEnd(); ++it) {
            if (!correction.select(it.key())) {
                ADD_FAILURE() << "candidate " << it.key().toStdString() << " lost";
                ++lost;
                continue;
            }
            for (int q = 0; q < 3; ++q)
                if (it->marks[q] && correction.mark(q) != it->marks[q]) {
                    ADD_FAILURE() << "mark " << q << " of " << it.key().toStdString() << " lost";
                    ++lost;
                }
            if (it->penalty && correction.penalty() != it->penalty) {
                ADD_FAILURE() << "penalty of " << it.key().toStdString() << " lost";
                ++lost;
            }
        }
    }
    std::cout << kills << " kills, " << acknowledged.size() << " candidates and " << marks
              << " marks acknowledged, " << lost << " lost\n";
}

TEST(Kill, EveryAcknowledgedMarkSurvivesSigkill)
{
    QTemporaryDir tmp;
    ScriptedDialogs dialogs;
    const QString path = tmp.filePath("devoir.mdb");
    Bareme bareme;
    bareme.load({make_question("1", "1;2;3;4"), make_question("2", "1;2;3;4", true), make_question("3", "1;2;3;4")});
    ASSERT_TRUE(create_correction_db(bareme, path).ok());
    kill_writer_repeatedly(path, env_number("VOXA_KILLS", 50), [&] { return Correction::open(path); },
                           [&] { ASSERT_EQ(integrity(path), "ok"); });
}

// The same with the exam on a server: a client killed while it writes loses nothing it reported.
TEST(Kill, EveryAcknowledgedMarkOnAServerSurvivesAKilledClient)
{
    ServiceFixture exam(StoreKind::Server);
    ASSERT_TRUE(exam.ready()) << exam.why().toStdString();
    kill_writer_repeatedly(exam.address("prof_a").url(), env_number("VOXA_KILLS", 50) / 2,
                           [&]() -> Result<std::unique_ptr<Correction>> { return exam.open("prof_a"); }, [] {});
}

} // namespace
