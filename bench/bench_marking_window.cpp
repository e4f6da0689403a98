// Keys of the marking window on a correction of 1,000 candidates x 40 questions over two
// 2480x3508 JPEG pages, offscreen: the time from a key event to the mark committed, the labels
// updated and the picture repainted. Prints median and 99th percentile.
//   bench_marking_window [folder]
#include "bareme/bareme_file.h"
#include "correction/db/correction_database.h"
#include "correction/forms/form_correction.h"
#include "db_fixtures.h"
#include "correction/forms/question_picture.h"
#include "util/app_settings.h"
#include "silent_dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void report(const char* what, std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    const double p99 = times[std::min(times.size() - 1, size_t(double(times.size()) * 0.99))];
    std::printf("%-46s n=%4zu  median %7.3f ms  p99 %7.3f ms  max %7.3f ms\n", what, times.size(), times[times.size() / 2],
                p99, times.back());
}

void save_page(const QString& path, int page)
{
    QImage image(2480, 3508, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(QFont("Sans", 40));
    for (int line = 0; line < 60; ++line)
        painter.drawText(100, 100 + line * 56, QString("Page %1, ligne %2 : réponse de l'élève, calculs et justifications").arg(page).arg(line));
    painter.end();
    image.save(path, "JPEG", 80);
}

QString make_correction(const QString& dir)
{
    save_page(dir + "/page1.jpg", 1);
    save_page(dir + "/page2.jpg", 2);
    QVector<BaremeQuestion> questions;
    for (int i = 0; i < 40; ++i) {
        BaremeQuestion q;
        q.Etiquette = QString("Q%1").arg(i, 2, 10, QChar('0'));
        q.Valeur = "0.5;1;2";
        q.FinSection = i % 5 == 4;
        q.FichierGraphique = dir + (i < 20 ? "/page1.jpg" : "/page2.jpg");
        const int top = 100 + (i % 20) * 165;
        q.xgq = 80, q.yhq = top, q.xdq = 2400, q.ybq = top + 160;
        q.xgsq = 100 + (i % 3) * 500, q.yhsq = top + 10, q.xdsq = q.xgsq + 400, q.ybsq = top + 150;
        questions << q;
    }
    Bareme bareme;
    bareme.load(questions);
    const QString path = dir + "/bench.mdb";
    (void)write_bareme_file(bareme, dir + "/bench.brm");
    (void)create_correction_db(bareme, path);
    auto db = std::move(open_correction_db(path)).value();
    (void)fill_candidates(*db, 1000);
    return path;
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
    window.open_correction(path);
    window.Combo_candidat->setCurrentIndex(500);
    QComboBox* questions = window.Combo_question;
    QWidget* picture = window.Picture_question;

    std::vector<double> keys, same_page, other_page, decode;
    for (int i = 0; i < 600; ++i) {
        questions->setCurrentIndex(i % 19); // the next question is on the same page
        const auto start = Clock::now();
        QTest::keyClick(questions, Qt::Key_Down);
        picture->repaint();
        keys.push_back(ms_since(start));
    }
    for (int i = 0; i < 300; ++i) {
        const auto start = Clock::now();
        questions->setCurrentIndex((i * 7) % 20);
        picture->repaint();
        same_page.push_back(ms_since(start));
    }
    for (int i = 0; i < 40; ++i) {
        auto start = Clock::now();
        questions->setCurrentIndex(i % 2 ? 5 : 25);
        picture->repaint();
        other_page.push_back(ms_since(start));
        start = Clock::now();
        const Result<QImage> page = load_page_image(tmp.path() + (i % 2 ? "/page1.jpg" : "/page2.jpg"));
        decode.push_back(ms_since(start));
    }
    report("Down key: zero mark committed, labels, repaint", keys);
    report("question on the same page", same_page);
    report("question on the other page", other_page);
    report("decoding one 2480x3508 JPEG alone", decode);
    std::printf("other page / decoding alone (medians): %.2f\n", median(other_page) / median(decode));

    // The keys really wrote: questions 1 to 19 of the candidate hold a zero in the file.
    auto db = std::move(open_correction_db(path)).value();
    Recordset rows = std::move(Recordset::open(*db, kCandidatsTable)).value();
    (void)rows.FindFirst(kNumeroField, window.Combo_candidat->currentText());
    int zeros = 0;
    for (int q = 1; q <= 40; ++q)
        zeros += rows.field(q).isNull() ? 0 : rows.field(q).toFloat() == 0;
    std::printf("zero marks stored for %s: %d\n", qPrintable(window.Combo_candidat->currentText()), zeros);
    return 0;
}
