// A correction's connection is used by one thread at a time: in builds with checks, a second
// thread inside it stops the program and names both threads.
#include "store/sqlite/correction_database.h"
#include "util/side_thread.h"
#include "util/thread_use.h"

#include "fixtures.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <thread>

namespace {

std::unique_ptr<Database> new_correction(const QTemporaryDir& tmp)
{
    Bareme bareme;
    bareme.load({make_question("1", "1")});
    const QString path = tmp.path() + "/maths.mdb";
    if (!create_correction_db(bareme, path).ok())
        return nullptr;
    auto db = open_correction_db(path);
    return db.ok() ? std::move(db).value() : nullptr;
}

// One thread holds a transaction open while this one runs a statement on the same connection.
void meet_inside(Database& db)
{
    std::atomic<bool> inside = false, release = false;
    std::thread holder([&] {
        pthread_setname_np(pthread_self(), "voxa-holder");
        (void)db.transaction([&] {
            inside = true;
            while (!release)
                std::this_thread::yield();
            return Status();
        });
    });
    while (!inside)
        std::this_thread::yield();
    pthread_setname_np(pthread_self(), "voxa-intruder");
    (void)db.exec(QStringLiteral("SELECT 1"));
    release = true;
    holder.join();
}

} // namespace

TEST(ThreadUseDeathTest, TwoThreadsInsideOneConnectionStopTheProgramNamingBoth)
{
    if (!thread_checks_on())
        GTEST_SKIP() << "this build has no thread checks (the sanitizer build has them)";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir tmp;
    auto db = new_correction(tmp);
    ASSERT_TRUE(db);
    EXPECT_DEATH(meet_inside(*db), "maths\\.mdb used by two threads at once: \"voxa-holder\".*inside it, and \"voxa-intruder\"");
}

// What the marking window does: the window's thread and its writer take turns, and a
// statement may run inside the same thread's transaction.
TEST(ThreadUse, ThreadsTakingTurnsAndAThreadEnteringAgainAreFine)
{
    QTemporaryDir tmp;
    auto db = new_correction(tmp);
    ASSERT_TRUE(db);
    SideThread writer;
    for (int turn = 0; turn < 20; ++turn) {
        Status written;
        writer.run_beside([&] { written = db->transaction([&] { return db->exec(QStringLiteral("SELECT 1")); }); },
                          [] {});
        ASSERT_TRUE(written.ok()) << written.message().toStdString();
        ASSERT_TRUE(db->exec(QStringLiteral("SELECT 1")).ok());
    }
}
