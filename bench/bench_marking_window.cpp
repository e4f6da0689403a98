// The marking window offscreen, on a correction of 10,000 candidates x 40 questions over three
// 2480x3508 pages (two JPEG, one GIF). Every timed key changes the value the file holds, so each
// one is a real commit (journal and syncs); a bare C API UPDATE with the same settings runs
// beside it in the same run. Prints median and 99th percentile, and their ratios.
//   bench_marking_window [folder]
#include "bareme/bareme_file.h"
#include "correction/db/correction_database.h"
#include "correction/forms/form_correction.h"
#include "correction/forms/question_picture.h"
#include "db_fixtures.h"
#include "silent_dialogs.h"
#include "ui/page/page_image.h"

#include <QApplication>
#include <QComboBox>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kCandidates = 10000;

double ms_since(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

struct Figures {
    double median, p99;
};

Figures report(const char* what, std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    const Figures f{times[times.size() / 2], times[std::min(times.size() - 1, size_t(double(times.size()) * 0.99))]};
    std::printf("%-52s n=%4zu  median %8.3f ms  p99 %8.3f ms\n", what, times.size(), f.median, f.p99);
    return f;
}

void save_page(const QString& path, int page, const char* format)
{
    QImage image(2480, 3508, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(QFont("Sans", 40));
    for (int line = 0; line < 60; ++line)
        painter.drawText(100, 100 + line * 56, QString("Page %1, ligne %2 : réponse de l'élève, calculs et justifications").arg(page).arg(line));
    painter.end();
    image.save(path, format, 80);
}

// Qt writes no GIF: ImageMagick's convert makes it from a PNG when it is installed.
void save_gif(const QString& path, int page)
{
    const QString png = path + ".png";
    save_page(png, page, "PNG");
    if (QProcess::execute(QStringLiteral("convert"), {png, path}) != 0)
        std::printf("no GIF page: ImageMagick's convert is missing\n");
}

QString page_of(const QString& dir, int question)
{
    return dir + (question < 15 ? "/page1.jpg" : question < 30 ? "/page2.jpg" : "/page3.gif");
}

QString make_correction(const QString& dir)
{
    save_page(dir + "/page1.jpg", 1, "JPEG");
    save_page(dir + "/page2.jpg", 2, "JPEG");
    save_gif(dir + "/page3.gif", 3);
    QVector<BaremeQuestion> questions;
    for (int i = 0; i < 40; ++i) {
        BaremeQuestion q;
        q.Etiquette = QString("Q%1").arg(i, 2, 10, QChar('0'));
        q.Valeur = "2"; // one mark: Up writes it without a popup
        q.FinSection = i % 5 == 4;
        q.FichierGraphique = page_of(dir, i);
        const int top = 100 + (i % 15) * 200;
        q.xgq = 80, q.yhq = top, q.xdq = 2400, q.ybq = top + 190;
        q.xgsq = 100 + (i % 3) * 500, q.yhsq = top + 10, q.xdsq = q.xgsq + 400, q.ybsq = top + 180;
        questions << q;
    }
    Bareme bareme;
    bareme.load(questions);
    const QString path = dir + "/bench.mdb";
    (void)write_bareme_file(bareme, dir + "/bench.brm");
    (void)create_correction_db(bareme, path);
    auto db = std::move(open_correction_db(path)).value();
    (void)fill_candidates(*db, kCandidates);
    return path;
}

// The bare work of a key: one UPDATE that changes the stored value, committed with the same
// journal and sync settings, on a connection of its own.
std::vector<double> bare_updates(const QString& path, int count)
{
    sqlite3* raw = nullptr;
    sqlite3_open_v2(path.toUtf8(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(raw, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    sqlite3_stmt* update = nullptr;
    sqlite3_prepare_v2(raw, "UPDATE Candidats SET \"Q39\" = ?1 WHERE rowid = ?2", -1, &update, nullptr);
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        const auto start = Clock::now();
        sqlite3_bind_double(update, 1, i % 2 ? 2.0 : 0.0);
        sqlite3_bind_int64(update, 2, 7);
        sqlite3_step(update);
        sqlite3_reset(update);
        times.push_back(ms_since(start));
    }
    sqlite3_finalize(update);
    sqlite3_close(raw);
    return times;
}

std::vector<double> reference_reads(const QString& path, int count)
{
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        const auto start = Clock::now();
        sqlite3* raw = nullptr;
        sqlite3_open_v2(path.toUtf8(), &raw, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_exec(raw, "PRAGMA quick_check", nullptr, nullptr, nullptr);
        sqlite3_exec(raw, "SELECT \"Numéro\" FROM Candidats", nullptr, nullptr, nullptr);
        sqlite3_close(raw);
        times.push_back(ms_since(start));
    }
    return times;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SilentDialogs dialogs;
    install_dialogs(&dialogs);
    QTemporaryDir tmp(argc > 1 ? QString(argv[1]) + "/voxa-bench-XXXXXX" : QString());
    const QString path = make_correction(tmp.path());

    Form_correction window;
    window.resize(1280, 800);
    window.show();
    std::vector<double> opening;
    for (int i = 0; i < 5; ++i) {
        const auto start = Clock::now();
        window.open_correction(path);
        window.Picture_question->repaint();
        opening.push_back(ms_since(start));
    }
    QComboBox* questions = window.Combo_question;
    QWidget* picture = window.Picture_question;

    // Keys and bare updates interleaved in blocks, so both meet the same disk.
    std::vector<double> keys, bare;
    window.Combo_candidat->setCurrentIndex(5000);
    for (int block = 0; block < 20; ++block) {
        // Even blocks give every mark of questions 0-13, odd blocks set them to 0.
        const Qt::Key key = block % 2 ? Qt::Key_Down : Qt::Key_Up;
        for (int q = 0; q < 14; ++q) {
            questions->setCurrentIndex(q); // the next question is on the same page
            const auto start = Clock::now();
            QTest::keyClick(questions, key);
            picture->repaint();
            keys.push_back(ms_since(start));
        }
        const std::vector<double> some = bare_updates(path, 14);
        bare.insert(bare.end(), some.begin(), some.end());
    }
    std::vector<double> moves, same_page, jpeg_page, gif_page, jpeg_decode, gif_decode;
    // A candidate shown for the first time gets its penalty 0 written (a commit): visit first.
    for (int i = 0; i < 300; ++i)
        window.Combo_candidat->setCurrentIndex((i * 37) % kCandidates);
    for (int i = 0; i < 300; ++i) {
        auto start = Clock::now();
        window.Combo_candidat->setCurrentIndex((i * 37) % kCandidates);
        moves.push_back(ms_since(start));
        start = Clock::now();
        questions->setCurrentIndex((i * 7) % 15);
        picture->repaint();
        same_page.push_back(ms_since(start));
    }
    // A page change with the page not yet kept: the cache is dropped before each one.
    for (int i = 0; i < 20; ++i) {
        questions->setCurrentIndex(0);
        window.Picture_question->forget_page();
        auto start = Clock::now();
        questions->setCurrentIndex(i % 2 ? 20 : 35);
        picture->repaint();
        (i % 2 ? jpeg_page : gif_page).push_back(ms_since(start));
        start = Clock::now();
        const Result<QImage> page = load_page_image(page_of(tmp.path(), i % 2 ? 20 : 35));
        (i % 2 ? jpeg_decode : gif_decode).push_back(ms_since(start));
    }
    const Figures key = report("key: mark changed and committed, labels, repaint", keys);
    const Figures raw = report("bare C API UPDATE changing the value (same settings)", bare);
    std::printf("  ratio of medians %.2f (goal <= 1.2); p99 - bare p99 = %.2f ms (goal <= 2)\n", key.median / raw.median,
                key.p99 - raw.p99);
    report("move to another candidate already shown (10,000 in the list)", moves);
    report("question on the same page", same_page);
    const Figures jpeg = report("question on a JPEG page not yet decoded", jpeg_page);
    const Figures jpeg_alone = report("decoding that JPEG alone", jpeg_decode);
    const Figures gif = report("question on a GIF page not yet decoded", gif_page);
    const Figures gif_alone = report("decoding that GIF alone", gif_decode);
    std::printf("  page change / decoding alone (medians): JPEG %.2f, GIF %.2f (goal <= 1.2)\n", jpeg.median / jpeg_alone.median,
                gif.median / gif_alone.median);
    const Figures open = report("opening the correction, first picture painted", opening);
    const Figures base = report("bare quick_check + read of every reference", reference_reads(path, 5));
    std::printf("  opening / (bare + one JPEG decode) (medians): %.2f (goal <= 1.2)\n",
                open.median / (base.median + jpeg_alone.median));

    // The keys really wrote: the last block set questions 0-13 of the candidate to 0.
    auto db = std::move(open_correction_db(path)).value();
    Recordset rows = std::move(Recordset::open(*db, kCandidatsTable)).value();
    (void)rows.FindFirst(kNumeroField, "C5000");
    int zeros = 0;
    for (int q = 1; q <= 14; ++q)
        zeros += rows.field(q).isNull() ? 0 : rows.field(q).toFloat() == 0;
    std::printf("zero marks stored for C5000 after the last block: %d of 14\n", zeros);
    return 0;
}
