// The marking window offscreen, on a correction of 10,000 candidates x 40 questions, every mark
// filled, over four 2480x3508 pages (two JPEG, one GIF, one BMP). What the teacher waits for,
// each beside the bare operation in the same run: a key (every timed key changes the value the
// file holds, so each one is a real commit, journal and syncs) against a bare C API commit of the
// same rows for the next candidate, taken in turn with the keys on a connection opened as the
// window's; a
// page change against a bare QImage decode of the same file; the opening against a bare
// quick_check, read of every row and decode of the first page. Between two keys the event loop
// runs, as it does while the teacher reads the next question. Prints median and 99th percentile.
//   bench_marking_window [folder]
//   bench_marking_window --keys [folder]   only the keys (for strace -c: 4 fdatasync per key)
#include "bench_report.h"
#include "bareme/bareme_file.h"
#include "store/sqlite/correction_database.h"
#include "windows/marking/form_correction.h"
#include "store/server/server_passwords.h"
#include "windows/marking/question_picture.h"
#include "db_fixtures.h"
#include "silent_dialogs.h"
#include "windows/page/page_image.h"

#include <QApplication>
#include <QDateTime>
#include <QComboBox>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <optional>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

namespace {

constexpr int kCandidates = 10000;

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
    return dir + (question < 15 ? "/page1.jpg" : question < 25 ? "/page2.jpg" : question < 33 ? "/page3.gif" : "/page4.bmp");
}

// Every cell holds a mark (0.5, 1 or 1.5: neither what Up nor Down writes) and the penalty 0.
void fill_marks(const QString& path)
{
    sqlite3* raw = nullptr;
    sqlite3_open_v2(path.toUtf8(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    QString sql = "UPDATE Candidats SET Minoration = 0";
    for (int q = 0; q < 40; ++q)
        sql += QString(", \"Q%1\" = 0.5 * (1 + (rowid + %2) %% 3)").arg(q, 2, 10, QChar('0')).arg(q).replace("%%", "%");
    sqlite3_exec(raw, sql.toUtf8(), nullptr, nullptr, nullptr);
    sqlite3_close(raw);
}

QString make_correction(const QString& dir)
{
    save_page(dir + "/page1.jpg", 1, "JPEG");
    save_page(dir + "/page2.jpg", 2, "JPEG");
    save_gif(dir + "/page3.gif", 3);
    save_page(dir + "/page4.bmp", 4, "BMP");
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
    db.reset();
    fill_marks(path);
    return path;
}

// The bare work of a key: the rows a key commits (the mark changed, its history row and its
// details), in one transaction, through the C API. Its connection is opened as the window opens its
// own (open_correction_db: the same journal, syncs and flags), kept open all along as the window's
// is, and writes the question's column of the candidate after the window's, a row of the same size,
// with the values the keys write. With its history the window follows it as a colleague's mark;
// without, every look of the window's watch read the whole exam again and moved its question.
class BareCommit {
public:
    BareCommit(const QString& path, const QString& reference)
        : db_(std::move(open_correction_db(path)).value()), reference_(reference.toUtf8())
    {
        sqlite3* raw = db_->handle();
        sqlite3_stmt* find = nullptr;
        sqlite3_prepare_v2(raw, "SELECT rowid FROM Candidats WHERE \"Numéro\" = ?1", -1, &find, nullptr);
        sqlite3_bind_text(find, 1, reference_.constData(), int(reference_.size()), SQLITE_STATIC);
        if (sqlite3_step(find) == SQLITE_ROW)
            row_ = sqlite3_column_int64(find, 0);
        sqlite3_finalize(find);
        for (int q = 0; q < int(std::size(updates_)); ++q)
            sqlite3_prepare_v2(raw, QString("UPDATE Candidats SET \"Q%1\" = ?1 WHERE rowid = ?2").arg(q, 2, 10, QChar('0')).toUtf8(),
                               -1, &updates_[q], nullptr);
        sqlite3_prepare_v2(raw, "INSERT INTO \"Historique\" (\"Horodatage\", \"Numéro\", \"Champ\", \"Ancienne\", \"Nouvelle\") "
                                "VALUES (?1, ?2, ?3, ?4, ?5)", -1, &history_, nullptr);
        sqlite3_prepare_v2(raw, "INSERT INTO \"HistoriqueDétail\" (\"Ligne\", \"Source\", \"Auteur\", \"Candidat\") "
                                "VALUES (?1, 'clavier', 'bench', ?2)", -1, &details_, nullptr);
    }
    ~BareCommit()
    {
        for (sqlite3_stmt* statement : updates_)
            sqlite3_finalize(statement);
        sqlite3_finalize(history_);
        sqlite3_finalize(details_);
    }

    double write(int question, double value)
    {
        sqlite3* raw = db_->handle();
        const QByteArray field = QString("Q%1").arg(question, 2, 10, QChar('0')).toUtf8();
        const QByteArray time = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toUtf8();
        const auto start = Clock::now();
        bool done = sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_bind_double(updates_[question], 1, value);
        sqlite3_bind_int64(updates_[question], 2, row_);
        done = done && sqlite3_step(updates_[question]) == SQLITE_DONE && sqlite3_changes(raw) == 1;
        sqlite3_bind_text(history_, 1, time.constData(), int(time.size()), SQLITE_STATIC);
        sqlite3_bind_text(history_, 2, reference_.constData(), int(reference_.size()), SQLITE_STATIC);
        sqlite3_bind_text(history_, 3, field.constData(), int(field.size()), SQLITE_STATIC);
        sqlite3_bind_double(history_, 4, last_);
        sqlite3_bind_double(history_, 5, value);
        done = done && sqlite3_step(history_) == SQLITE_DONE;
        sqlite3_bind_int64(details_, 1, sqlite3_last_insert_rowid(raw));
        sqlite3_bind_int64(details_, 2, row_);
        done = done && sqlite3_step(details_) == SQLITE_DONE;
        done = sqlite3_exec(raw, done ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK && done;
        for (sqlite3_stmt* statement : {updates_[question], history_, details_})
            sqlite3_reset(statement);
        const double ms = ms_since(start);
        if (!done)
            std::printf("bare commit failed: %s\n", sqlite3_errmsg(raw));
        last_ = value;
        return ms;
    }

private:
    std::unique_ptr<Database> db_;
    QByteArray reference_;
    qint64 row_ = 0;
    double last_ = 0;
    sqlite3_stmt* updates_[14] = {};
    sqlite3_stmt* history_ = nullptr;
    sqlite3_stmt* details_ = nullptr;
};

// The bare work of an opening: quick_check, every value of every row, the first page decoded.
std::vector<double> bare_openings(const QString& path, const QString& first_page, int count)
{
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        const auto start = Clock::now();
        sqlite3* raw = nullptr;
        sqlite3_open_v2(path.toUtf8(), &raw, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_exec(raw, "PRAGMA quick_check", nullptr, nullptr, nullptr);
        sqlite3_stmt* select = nullptr;
        sqlite3_prepare_v2(raw, "SELECT rowid, * FROM Candidats ORDER BY rowid", -1, &select, nullptr);
        double sum = 0;
        while (sqlite3_step(select) == SQLITE_ROW) {
            sum += sqlite3_column_int64(select, 0) + sqlite3_column_bytes16(select, 1);
            for (int c = 2; c < sqlite3_column_count(select); ++c)
                sum += sqlite3_column_double(select, c);
        }
        sqlite3_finalize(select);
        sqlite3_close(raw);
        const QImage page(first_page);
        times.push_back(ms_since(start));
        if (sum < 0 || page.isNull())
            std::printf("impossible\n");
    }
    return times;
}

// What a bare QImage decode of a file costs.
double bare_decode(const QString& path)
{
    const auto start = Clock::now();
    const QImage image(path);
    const double ms = ms_since(start);
    if (image.isNull())
        std::printf("%s not decoded\n", qPrintable(path));
    return ms;
}

// Keys and bare commits taken in turn, each after the event loop ran, so both meet the disk, the
// other connection's last commit and the machine alike. Even blocks give every mark of questions
// 0-13 (Up writes 2), odd blocks set them to 0 (Down): each key and each bare UPDATE changes the file.
void time_keys(Form_correction& window, const QString& path, int blocks, std::vector<double>* keys, std::vector<double>* bare)
{
    QComboBox* questions = window.Combo_question;
    QWidget* picture = window.Picture_question;
    window.Combo_candidat->setCurrentIndex(5000);
    std::optional<BareCommit> commit;
    if (bare) {
        commit.emplace(path, window.Combo_candidat->itemText(5001));
        (void)commit->write(0, 1); // warmed once, as the window's connection was by the opening
    }
    for (int block = 0; block < blocks; ++block) {
        const Qt::Key key = block % 2 ? Qt::Key_Down : Qt::Key_Up;
        for (int q = 0; q < 14; ++q) {
            questions->setCurrentIndex(q); // the next question is on the same page
            QApplication::processEvents(); // the teacher reads the question
            const auto start = Clock::now();
            QTest::keyClick(questions, key);
            picture->repaint();
            keys->push_back(ms_since(start));
            if (commit) {
                QApplication::processEvents();
                bare->push_back(commit->write(q, block % 2 ? 0 : 2));
            }
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SilentDialogs dialogs;
    install_dialogs(&dialogs);
    QStringList args = app.arguments().mid(1);
    // --keys N: only N blocks of 14 keys, for strace -c (run with two N, take the difference).
    int key_blocks = -1;
    if (const qsizetype at = args.indexOf("--keys"); at >= 0 && at + 1 < args.size()) {
        key_blocks = args[at + 1].toInt();
        args.remove(at, 2);
    }
    QTemporaryDir tmp(!args.isEmpty() ? args[0] + "/voxa-bench-XXXXXX" : QString());
    const QString path = make_correction(tmp.path());

    Settings settings;

    ServerPasswords passwords;

    Form_correction window(settings, passwords);
    window.resize(1280, 800);
    window.show();
    if (key_blocks >= 0) {
        window.open_correction(path);
        std::vector<double> keys;
        time_keys(window, path, key_blocks, &keys, nullptr);
        std::printf("%zu keys\n", keys.size());
        return 0;
    }
    std::vector<double> opening, bare_open;
    for (int i = 0; i < 7; ++i) {
        auto start = Clock::now();
        window.open_correction(path);
        window.Picture_question->repaint();
        opening.push_back(ms_since(start));
        const std::vector<double> bare = bare_openings(path, page_of(tmp.path(), 0), 1);
        bare_open.insert(bare_open.end(), bare.begin(), bare.end());
    }
    QComboBox* questions = window.Combo_question;
    QuestionPicture* picture = window.Picture_question;

    std::vector<double> keys, bare;
    time_keys(window, path, 20, &keys, &bare);

    // Candidates from C6000 on have no penalty yet: a first visit writes its 0 (a commit).
    {
        sqlite3* raw = nullptr;
        sqlite3_open_v2(path.toUtf8(), &raw, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(raw, "UPDATE Candidats SET Minoration = NULL WHERE rowid > 6000", nullptr, nullptr, nullptr);
        sqlite3_close(raw);
        QApplication::processEvents(); // the window's watch reads the change
    }
    window.open_correction(path);
    std::vector<double> first_visits, moves, same_page;
    for (int i = 0; i < 300; ++i) {
        QApplication::processEvents();
        const auto start = Clock::now();
        window.Combo_candidat->setCurrentIndex(6001 + i * 13);
        picture->repaint();
        first_visits.push_back(ms_since(start));
    }
    for (int i = 0; i < 300; ++i) {
        QApplication::processEvents();
        auto start = Clock::now();
        window.Combo_candidat->setCurrentIndex((i * 37) % kCandidates);
        picture->repaint();
        moves.push_back(ms_since(start));
        QApplication::processEvents();
        start = Clock::now();
        questions->setCurrentIndex((i * 7) % 15);
        picture->repaint();
        same_page.push_back(ms_since(start));
    }
    // A page change with the page not yet kept: the pages kept are dropped before each one.
    const char* kinds[] = {"JPEG", "GIF", "BMP"};
    const int targets[] = {20, 28, 36};
    std::vector<double> page_change[3], decode[3];
    for (int i = 0; i < 30; ++i) {
        const int kind = i % 3;
        questions->setCurrentIndex(0);
        QApplication::processEvents();
        picture->forget_page();
        const auto start = Clock::now();
        questions->setCurrentIndex(targets[kind]);
        picture->repaint();
        page_change[kind].push_back(ms_since(start));
        decode[kind].push_back(bare_decode(page_of(tmp.path(), targets[kind])));
    }
    // Every page is kept once decoded: going back to one decodes nothing.
    for (int target : {0, 20, 28, 36})
        questions->setCurrentIndex(target);
    const int loads = picture->page_loads();
    std::vector<double> revisits;
    for (int i = 0; i < 40; ++i) {
        QApplication::processEvents();
        const auto start = Clock::now();
        questions->setCurrentIndex(targets[i % 3] - (i / 3) % 5);
        picture->repaint();
        revisits.push_back(ms_since(start));
    }
    const int decoded_again = picture->page_loads() - loads;
    // Question by question: Enter goes to the same question of the next candidate.
    std::vector<double> question_mode;
    window.menu_candidat.value(5)->setChecked(true);
    window.Combo_candidat->setCurrentIndex(100);
    questions->setCurrentIndex(3);
    for (int i = 0; i < 200; ++i) {
        QApplication::processEvents();
        const auto start = Clock::now();
        QTest::keyClick(questions, Qt::Key_Return);
        picture->repaint();
        question_mode.push_back(ms_since(start));
    }
    window.menu_candidat.value(5)->setChecked(false);

    const Figures key = report("key: mark changed and committed, labels, repaint", keys);
    const Figures raw = report("bare C API commit of a key's rows, next row", bare);
    std::printf("  key / bare (medians) %.2f (goal <= 1.2); p99 - bare p99 = %.2f ms (goal <= 2)\n", key.median / raw.median,
                key.p99 - raw.p99);
    report("move to a candidate shown before, repaint", moves);
    report("  apart: first visit (its penalty 0 committed)", first_visits);
    report("Enter, question by question, repaint", question_mode);
    report("question on the same page, repaint", same_page);
    for (int kind = 0; kind < 3; ++kind) {
        const Figures page = report(qPrintable(QString("question on a %1 page not yet decoded").arg(kinds[kind])), page_change[kind]);
        const Figures alone = report(qPrintable(QString("  bare QImage decode of that %1").arg(kinds[kind])), decode[kind]);
        std::printf("  %s page change / bare decode (medians) %.2f, p99 %.2f (goal <= 1.2)\n", kinds[kind],
                    page.median / alone.median, page.p99 / alone.p99);
    }
    report("question on a page decoded before, repaint", revisits);
    std::printf("  pages decoded again on revisits: %d (goal 0)\n", decoded_again);
    const Figures open = report("opening, marks filled, first picture painted", opening);
    const Figures base = report("  bare quick_check + every row read + first page decode", bare_open);
    std::printf("  opening / bare (medians) %.2f (goal <= 1.2)\n", open.median / base.median);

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
