// The marking window offscreen on a class of 35 whose copies were printed by the program, scanned
// by a copier at 200 dpi (rasterised and degraded) and imported, 4 pages each; beside it the same
// exam before the import, which shows the subject. Each figure beside its baseline, same run:
//  - Enter question by question, the next copy's own answer made ready while the teacher read,
//    against the same key on the exam without scans (the same picture size);
//  - the same key on a copy whose page is not decoded yet, against a bare QImage decode of that
//    page's stored bytes;
//  - a marking key (the mark changed and committed, the next question shown) with scans present,
//    against a bare UPDATE changing the value, committed with the same journal and sync settings.
// Prints median and 99th percentile.
//   bench_scanned_marking [folder]            prints, scans and imports the class into the folder
//   bench_scanned_marking folder --again      times the class the folder holds from a run before
#include "bench_report.h"
#include "fixtures.h"
#include "scan_fixture.h"
#include "sheets/answer_sheets.h"
#include "silent_dialogs.h"
#include "store/server/server_passwords.h"
#include "windows/marking/form_correction.h"
#include "windows/marking/question_picture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <sqlite3.h>

namespace {

constexpr int kCandidates = 35;
constexpr int kPages = 4;
constexpr int kDpi = 200;
constexpr int kWalkQuestion = 2; // Q3, alone on page 2

// Questions Q1 and Q2 on page 1, then one a page; one mark each, so Up writes it without a popup.
Bareme class_bareme(const QString& dir)
{
    QVector<BaremeQuestion> questions;
    for (int page = 1; page <= kPages; ++page) {
        const QString image = QDir(dir).filePath(QStringLiteral("p%1.jpg").arg(page));
        (void)scan_test::subject_page(page).save(image, "JPEG", 95);
        for (int q = 0; q < (page == 1 ? 2 : 1); ++q)
            questions << make_question(QStringLiteral("Q%1").arg(questions.size() + 1), QStringLiteral("2"), false, image,
                                       {120, 300 + q * 330, 1120, 580 + q * 330});
    }
    Bareme bareme;
    bareme.load(questions);
    return bareme;
}

// classe.mdb with its scans filed, and sujet.mdb: the same exam printed, never scanned.
bool prepare(const QString& dir, QString* scanned, QString* subject)
{
    *scanned = QDir(dir).filePath(QStringLiteral("classe.mdb"));
    *subject = QDir(dir).filePath(QStringLiteral("sujet.mdb"));
    if (!Correction::create(class_bareme(dir), *scanned))
        return false;
    auto correction = std::move(Correction::open(*scanned)).value();
    QStringList references;
    for (int i = 1; i <= kCandidates; ++i)
        references << QStringLiteral("Élève %1").arg(i, 2, 10, QLatin1Char('0'));
    sheets::PrintOptions options;
    options.file = QDir(dir).filePath(QStringLiteral("copies.pdf"));
    if (!correction->add_candidates(references) || !sheets::print_copies(*correction, options))
        return false;
    correction.reset();
    if (!QFile::copy(*scanned, *subject))
        return false;
    correction = std::move(Correction::open(*scanned)).value();
    const QString scans = QDir(dir).filePath(QStringLiteral("scans.pdf"));
    scan_test::write_copier_pdf(options.file, scans, kDpi, kCandidates * kPages, 2026u);
    const auto imported = sheets::import_scans(*correction, scans);
    if (!imported || imported->filed != kCandidates * kPages) {
        std::fprintf(stderr, "import: %s, %d filed\n", qPrintable(imported.message()), imported ? imported->filed : 0);
        return false;
    }
    return true;
}

// What the key changed, painted: the window's pending paints done now rather than by the loop.
void on_screen(QWidget& window) { QCoreApplication::sendPostedEvents(&window, QEvent::UpdateRequest); }

// The teacher reads the copy: the event loop runs and what is made ready ahead gets done.
void read_a_while() { QTest::qWait(60); }

void open(Form_correction& window, const QString& path, bool question_mode)
{
    window.open_correction(path);
    window.Combo_candidat->setCurrentIndex(0);
    window.Combo_question->setCurrentIndex(question_mode ? kWalkQuestion : 0);
    window.menu_candidat.value(5)->setChecked(question_mode); // the walk takes the question shown
    read_a_while();
}

// A window walking an exam question by question, and the times of its keys.
struct Walk {
    Form_correction& window;
    QString path;
    std::vector<double> times;
};

// Enter on every copy in question mode, in each window in turn (so that both meet the machine
// alike), the teacher reading each copy before the next when `read`. The picture is painted in
// every window: the subject's area would otherwise be left as it was.
void next_copies(const std::vector<Walk*>& walks, int rounds, bool read)
{
    for (int round = 0; round < rounds; ++round) {
        for (Walk* walk : walks)
            open(walk->window, walk->path, true);
        for (int i = 1; i < kCandidates; ++i) {
            for (Walk* walk : walks) {
                if (read)
                    read_a_while();
                const auto start = Clock::now();
                QTest::keyClick(walk->window.Combo_question, Qt::Key_Return);
                walk->window.Picture_question->update();
                on_screen(walk->window);
                walk->times.push_back(ms_since(start));
            }
        }
    }
    for (Walk* walk : walks)
        walk->window.menu_candidat.value(5)->setChecked(false);
}

// The bare decode of the page each copy shows at kWalkQuestion (page 2), from its stored bytes.
std::vector<double> bare_decodes(const QString& path)
{
    auto correction = std::move(Correction::open(path)).value();
    const QVector<ScannedPage> pages = correction->scanned_pages().value();
    std::vector<double> times;
    for (const ScannedPage& page : pages) {
        if (page.page != 2)
            continue;
        const QByteArray bytes = correction->scanned_page_bytes(page.id).value();
        const auto start = Clock::now();
        const QImage image = QImage::fromData(bytes);
        times.push_back(ms_since(start));
        if (image.isNull())
            std::printf("page %lld not decoded\n", page.id);
    }
    return times;
}

// One UPDATE that changes the stored value, committed with the window's journal and sync
// settings, on a connection of its own.
class BareWriter {
public:
    explicit BareWriter(const QString& path)
    {
        sqlite3_open_v2(path.toUtf8(), &db_, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(db_, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(db_, "UPDATE Candidats SET \"Q5\" = ?1 WHERE rowid = ?2", -1, &update_, nullptr);
    }
    ~BareWriter()
    {
        sqlite3_finalize(update_);
        sqlite3_close(db_);
    }
    double write()
    {
        const auto start = Clock::now();
        sqlite3_bind_double(update_, 1, (value_ = 2 - value_));
        sqlite3_bind_int64(update_, 2, 7);
        sqlite3_step(update_);
        sqlite3_reset(update_);
        return ms_since(start);
    }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* update_ = nullptr;
    double value_ = 0;
};

// Every question but the last of one copy marked, round after round: even rounds give 2 (Up),
// odd ones 0 (Down), so every key changes what the file holds. As many bare updates follow each
// round, so both meet the disk alike; in a row, as the keys are, since the first write after
// another connection's rereads what that one changed.
void time_keys(Form_correction& window, const QString& path, int rounds, std::vector<double>* keys, std::vector<double>* bare)
{
    open(window, path, false);
    window.Combo_candidat->setCurrentIndex(20);
    BareWriter writer(path);
    const int questions = window.Combo_question->count();
    for (int round = 0; round < rounds; ++round) {
        for (int q = 0; q < questions - 1; ++q) {
            window.Combo_question->setCurrentIndex(q);
            read_a_while(); // the teacher reads the question
            const auto start = Clock::now();
            QTest::keyClick(window.Combo_question, round % 2 ? Qt::Key_Down : Qt::Key_Up);
            on_screen(window);
            keys->push_back(ms_since(start));
        }
        for (int q = 0; q < questions - 1; ++q)
            bare->push_back(writer.write());
    }
}

// The work's figures, its baseline's, and their ratios.
void compare(const char* what, const std::vector<double>& work, const char* baseline, const std::vector<double>& bare)
{
    const Figures w = report(what, work);
    const Figures b = report(baseline, bare);
    std::printf("  ratio: medians %.2f, p99 %.2f (goal <= 1.2)\n", w.median / b.median, w.p99 / b.p99);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SilentDialogs dialogs;
    install_dialogs(&dialogs);
    QTemporaryDir temporary;
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path();
    QDir().mkpath(dir);
    const bool again = argc > 2 && QByteArray(argv[2]) == "--again";
    QString scanned = QDir(dir).filePath(QStringLiteral("classe.mdb")), subject = QDir(dir).filePath(QStringLiteral("sujet.mdb"));
    if (!again && !prepare(dir, &scanned, &subject))
        return 1;

    Settings settings;
    ServerPasswords passwords;
    Form_correction window(settings, passwords);
    window.resize(1280, 800);
    window.show();

    // The first pass writes each copy's first penalty; the rounds timed after it write nothing.
    std::vector<double> subject_moves, scanned_moves;
    Walk scanned_walk{window, scanned, {}};
    {
        Form_correction subject_window(settings, passwords);
        subject_window.resize(1280, 800);
        subject_window.show();
        Walk subject_walk{subject_window, subject, {}};
        next_copies({&subject_walk, &scanned_walk}, 1, false);
        subject_walk.times.clear();
        scanned_walk.times.clear();
        next_copies({&subject_walk, &scanned_walk}, 3, true);
        subject_moves = subject_walk.times;
        scanned_moves = std::exchange(scanned_walk.times, {});
    }
    // Opened again, nothing kept: each Enter meets a page not yet decoded.
    next_copies({&scanned_walk}, 1, false);
    const std::vector<double> first_pictures = scanned_walk.times;
    const std::vector<double> decodes = bare_decodes(scanned);

    std::vector<double> subject_keys, subject_bare, keys, bare;
    time_keys(window, subject, 40, &subject_keys, &subject_bare);
    time_keys(window, scanned, 40, &keys, &bare);

    compare("Enter, next copy's scanned answer made ready", scanned_moves, "  the same key on the exam without scans", subject_moves);
    compare("Enter, next copy's page not yet decoded", first_pictures, "  bare QImage decode of that page's stored bytes", decodes);
    compare("key with scans: mark committed, next question shown", keys, "  bare UPDATE changing the value (same settings)", bare);
    compare("key without scans", subject_keys, "  bare UPDATE, same run", subject_bare);
    return 0;
}
