// The change feed of a correction opened twice: what a look costs when nothing changed (beside
// the bare PRAGMA it rests on), and how long a mark committed by one side takes to show in the
// marking window of the other, offscreen.
//   bench_change_feed [folder]   (default: the system's temporary folder)
#include "bench_report.h"
#include "correction/correction.h"
#include "store/sqlite/correction_database.h"
#include "windows/marking/form_correction.h"
#include "store/server/server_passwords.h"
#include "db_fixtures.h"
#include "silent_dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

namespace {

Bareme forty_questions()
{
    QVector<BaremeQuestion> list;
    for (int i = 0; i < 40; ++i) {
        BaremeQuestion q;
        q.Etiquette = QString("Q%1").arg(i, 3, 10, QChar('0'));
        q.Valeur = "0.5;1;1.5;2";
        list << q;
    }
    Bareme bareme;
    bareme.load(list);
    return bareme;
}

void bench_quiet_feed(const QString& path)
{
    auto correction = std::move(Correction::open(path)).value();
    sqlite3* raw = nullptr;
    sqlite3_open_v2(path.toUtf8(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* version = nullptr;
    sqlite3_prepare_v2(raw, "PRAGMA data_version", -1, &version, nullptr);
    std::vector<double> ours, bare;
    for (int i = 0; i < 2000; ++i) {
        auto start = Clock::now();
        if (!correction->refresh().ok())
            std::printf("refresh failed\n");
        ours.push_back(ms_since(start));
        start = Clock::now();
        sqlite3_step(version);
        sqlite3_reset(version);
        bare.push_back(ms_since(start));
    }
    report("look at the feed, nothing changed", ours);
    report("bare PRAGMA data_version", bare);
    sqlite3_finalize(version);
    sqlite3_close(raw);
}

// A colleague's mark: committed by a second correction on the file, shown by the window's watch.
void bench_mark_shown(const QString& path)
{
    Settings settings;
    ServerPasswords passwords;
    Form_correction window(settings, passwords);
    window.resize(1024, 700);
    window.show();
    window.open_correction(path);
    auto writer = std::move(Correction::open(path)).value();
    (void)writer->select(window.Combo_candidat->currentText());
    std::vector<double> delays;
    for (int i = 0; i < 50; ++i) {
        const float mark = float(i % 4 + 1) / 2;
        if (!writer->write_mark(0, mark).ok() && !writer->refresh().ok())
            std::printf("write failed\n");
        const auto committed = Clock::now();
        const QString expected = QLocale().toString(mark);
        while (window.Label_note_question->text() != expected && ms_since(committed) < 3000)
            QTest::qWait(1);
        delays.push_back(ms_since(committed));
        QTest::qWait(int(37 * (i % 13))); // commits fall anywhere in the watch's period
    }
    report("mark committed elsewhere -> shown", delays);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SilentDialogs silent;
    QTemporaryDir tmp(argc > 1 ? QString::fromLocal8Bit(argv[1]) + "/feed-XXXXXX" : QString());
    const QString path = tmp.path() + "/feed.mdb";
    (void)create_correction_db(forty_questions(), path);
    {
        auto db = std::move(open_correction_db(path)).value();
        (void)fill_candidates(*db, 1000);
    }
    bench_quiet_feed(path);
    bench_mark_shown(path);
    return 0;
}
