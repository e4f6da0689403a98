// A writer killed with SIGKILL at random moments loses no acknowledged write: after each kill
// every mark and penalty it reported is in the file, and the file passes integrity_check; the same
// for a client writing to an exam on a server.
// VOXA_KILLS sets the number of kills (50 here; scripts/kill_test runs 1000), VOXA_KILL_SEED
// replays a run.
#include "safety_support.h"

#include "correction/correction.h"
#include "store/sqlite/correction_database.h"
#include "fixtures.h"
#include "scripted_dialogs.h"
#include "service_fixture.h"

#include <QHash>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <poll.h>
#include <random>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

struct Acknowledged {
    QVector<std::optional<float>> marks;
    std::optional<float> penalty;
};

// A running child and the lines it reported.
class Child {
public:
    Child(const QString& correction, long first)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            const QByteArray path = correction.toLocal8Bit();
            const QByteArray start = QByteArray::number(qlonglong(first));
            const QByteArray fd = QByteArray::number(fds[1]);
            ::execl(VOXA_KILL_CHILD, VOXA_KILL_CHILD, path.constData(), start.constData(), fd.constData(), nullptr);
            ::_exit(127);
        }
        ::close(fds[1]);
        fd_ = fds[0];
    }
    ~Child()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool started() const { return pid_ > 0 && fd_ >= 0; }

    // Reads what arrives until the deadline, or until the pipe closes.
    void read_until(Clock::time_point deadline)
    {
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, int(left)) <= 0)
                return;
            if (!read_some())
                return;
        }
    }
    bool ready() const { return text_.startsWith("R\n"); }
    // Kills the child, then reads the rest of its lines: each was written before the kill.
    int kill_and_drain()
    {
        ::kill(pid_, SIGKILL);
        while (read_some()) {
        }
        int status = 0;
        ::waitpid(pid_, &status, 0);
        return status;
    }
    QList<QByteArray> lines() const
    {
        QList<QByteArray> lines = text_.split('\n');
        lines.removeLast(); // a line cut short was never complete
        return lines;
    }

private:
    bool read_some()
    {
        char buffer[4096];
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        text_.append(buffer, n);
        return true;
    }

    pid_t pid_ = -1;
    int fd_ = -1;
    QByteArray text_;
};

int env_number(const char* name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : fallback;
}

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
        Child child(target, next);
        ASSERT_TRUE(child.started());
        // Mostly while writing marks; one in ten while the correction is being opened.
        if (random() % 10 == 0) {
            child.read_until(Clock::now() + std::chrono::microseconds(random() % 20000));
        } else {
            for (const auto limit = Clock::now() + std::chrono::seconds(20); !child.ready() && Clock::now() < limit;)
                child.read_until(Clock::now() + std::chrono::milliseconds(5));
            ASSERT_TRUE(child.ready()) << "the writer did not open the correction";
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
