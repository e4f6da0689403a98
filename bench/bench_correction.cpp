// Timing of mark writes and of barême loading on a correction of 1,000 candidates x 40
// questions, and of opening a class's correction with and without its scanned pages. Every write changes the value the file holds (SQLite writes nothing for an
// unchanged one), through the correction service as the windows do, beside a bare C API UPDATE
// that changes its value too. Prints median and 99th percentile; a plain program because
// percentiles matter here.
//   bench_correction [folder]   (default: the system's temporary folder)
#include "bench_report.h"
#include "bareme/bareme_file.h"
#include "correction/correction.h"
#include "store/sqlite/correction_database.h"
#include "store/sqlite/sqlite_store.h"
#include "db_fixtures.h"
#include "bareme/read_bareme.h"
#include "silent_dialogs.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <sqlite3.h>
#include <vector>

namespace {

Bareme make_bareme(int questions, const QString& dir)
{
    QVector<BaremeQuestion> list;
    for (int i = 0; i < questions; ++i) {
        BaremeQuestion q;
        q.Etiquette = QString("Q%1").arg(i, 3, 10, QChar('0'));
        q.Valeur = "0.5;1;1.5;2";
        q.FinSection = i % 5 == 4;
        q.FichierGraphique = dir + (i % 2 ? "/page2.jpg" : "/page1.jpg");
        q.xgq = 10, q.yhq = 20 * i, q.xdq = 2000, q.ybq = 20 * i + 18;
        list << q;
    }
    Bareme bareme;
    bareme.load(list);
    return bareme;
}

void bench_mark_writes(const QString& dir)
{
    const QString path = dir + "/marks.mdb";
    QFile::remove(path);
    (void)create_correction_db(make_bareme(40, dir), path);
    {
        auto db = std::move(open_correction_db(path)).value();
        if (Status filled = fill_candidates(*db, 1000); !filled)
            std::printf("fill failed: %s\n", qPrintable(filled.message()));
    }
    auto correction = std::move(Correction::open(path)).value();
    correction->select("C0500");

    std::mt19937 random(42);
    const float kMarks[] = {0.5f, 1.0f, 1.5f, 2.0f};
    std::vector<double> ours, bare;
    sqlite3* raw = nullptr;
    sqlite3_open_v2(path.toUtf8(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(raw, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    sqlite3_stmt* update = nullptr;
    // Another row than the service's: its conditional writes stay its own.
    sqlite3_prepare_v2(raw, "UPDATE Candidats SET \"Q007\" = ?1 WHERE rowid = 7", -1, &update, nullptr);
    for (int i = 0; i < 600; ++i) {
        const int question = int(random() % 40);
        float mark = kMarks[random() % 4];
        if (correction->mark(question) == mark)
            mark = mark == 2.0f ? 0.5f : mark + 0.5f; // always a change
        auto start = Clock::now();
        if (!correction->write_mark(question, mark))
            std::printf("write failed\n");
        ours.push_back(ms_since(start));

        start = Clock::now();
        sqlite3_bind_double(update, 1, i % 2 ? 2.0 : 0.5);
        if (sqlite3_step(update) != SQLITE_DONE)
            std::printf("bare write failed\n");
        sqlite3_reset(update);
        bare.push_back(ms_since(start));
    }
    sqlite3_finalize(update);
    sqlite3_close(raw);
    report("mark write (conditional, history row, committed)", ours);
    report("bare SQLite UPDATE, same settings", bare);
}

void bench_bareme_loading(const QString& dir)
{
    const QString brm = dir + "/b200.brm";
    Bareme bareme = make_bareme(200, dir);
    (void)write_bareme_file(bareme, brm);
    std::vector<double> reads, creates;
    Bareme read;
    for (int i = 0; i < 30; ++i) {
        auto start = Clock::now();
        if (!read_bareme(read, brm).ok())
            std::printf("read failed\n");
        reads.push_back(ms_since(start));

        const QString mdb = dir + QString("/c200_%1.mdb").arg(i);
        start = Clock::now();
        if (!create_correction_db(bareme, mdb).ok())
            std::printf("create failed\n");
        creates.push_back(ms_since(start));
    }
    report("read_bareme, 200-question .brm", reads);
    report("create_correction_db, 200 questions", creates);
}

// One scanned page of a grey A4 at 200 dpi as stored: about 300 KB that do not compress.
ScannedPage scanned_page(int copy, int page, std::mt19937& random)
{
    ScannedPage scanned;
    scanned.copy = copy;
    scanned.page = page;
    scanned.source = "classe.pdf";
    scanned.source_index = (copy - 1) * 4 + page;
    scanned.format = "JPEG";
    scanned.bytes.resize(300 * 1024);
    for (char& byte : scanned.bytes)
        byte = char(random());
    scanned.hash = QCryptographicHash::hash(scanned.bytes, QCryptographicHash::Sha256);
    return scanned;
}

double ratio(double with, double without) { return without > 0 ? with / without : 0; }

// A class of 35 copies of 4 pages: opening its correction costs what it cost before the pages
// were kept (they are read when shown, never at the opening).
void bench_opening_with_pages(const QString& dir)
{
    const QString bare = dir + "/classe.mdb", with_pages = dir + "/classe_pages.mdb";
    (void)create_correction_db(make_bareme(40, dir), bare);
    {
        auto db = std::move(open_correction_db(bare)).value();
        if (Status filled = fill_candidates(*db, 35); !filled)
            std::printf("fill failed: %s\n", qPrintable(filled.message()));
    }
    QFile::copy(bare, with_pages);
    {
        auto store = std::move(SqliteStore::open(with_pages)).value();
        std::mt19937 random(7);
        (void)store->write_sheet_setup({new_exam_id(), "A4"});
        QVector<SubjectPage> subject;
        for (int page = 1; page <= 4; ++page)
            subject << SubjectPage{QString("page%1.jpg").arg(page), scanned_page(1, page, random).bytes};
        (void)store->write_subject_pages(subject);
        for (int copy = 1; copy <= 35; ++copy)
            for (int page = 1; page <= 4; ++page)
                if (auto stored = store->store_scanned_page(scanned_page(copy, page, random)); !stored)
                    std::printf("store failed: %s\n", qPrintable(stored.message()));
    }
    std::vector<double> without, with;
    for (int i = 0; i < 300; ++i)
        for (const auto& [path, times] : {std::pair{bare, &without}, {with_pages, &with}}) {
            const auto start = Clock::now();
            auto opened = Correction::open(path);
            times->push_back(ms_since(start));
            if (!opened)
                std::printf("open failed: %s\n", qPrintable(opened.message()));
        }
    const Figures a = report("open correction, 35 copies, no pages", without);
    const Figures b = report("open correction, 35 copies, 140 pages of 300 KB", with);
    std::printf("ratio with/without: median %.2f  p99 %.2f\n", ratio(b.median, a.median), ratio(b.p99, a.p99));
    std::printf("file size: %.0f KB without pages, %.1f MB with\n", QFileInfo(bare).size() / 1024.0,
                QFileInfo(with_pages).size() / 1048576.0);

    // What a whole-file check at every opening would cost instead: every page read.
    sqlite3* raw = nullptr;
    sqlite3_open_v2(with_pages.toUtf8(), &raw, SQLITE_OPEN_READONLY, nullptr);
    std::vector<double> checks, page_reads;
    for (int i = 0; i < 10; ++i) {
        const auto start = Clock::now();
        sqlite3_exec(raw, "PRAGMA quick_check", nullptr, nullptr, nullptr);
        checks.push_back(ms_since(start));
    }
    sqlite3_close(raw);
    report("PRAGMA quick_check of the whole file with pages", checks);
    auto correction = std::move(Correction::open(with_pages)).value();
    auto pages = correction->scanned_pages();
    for (const ScannedPage& page : pages ? *pages : QVector<ScannedPage>{}) {
        const auto start = Clock::now();
        if (!correction->scanned_page_bytes(page.id))
            std::printf("page read failed\n");
        page_reads.push_back(ms_since(start));
    }
    report("one scanned page read (300 KB)", page_reads);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    SilentDialogs dialogs;
    install_dialogs(&dialogs);
    QTemporaryDir tmp(argc > 1 ? QString(argv[1]) + "/voxa-bench-XXXXXX" : QString());
    std::printf("folder: %s\n", qPrintable(tmp.path()));
    bench_mark_writes(tmp.path());
    bench_bareme_loading(tmp.path());
    bench_opening_with_pages(tmp.path());
    return 0;
}
