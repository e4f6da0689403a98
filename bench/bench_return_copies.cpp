// The marked copies given back for a class of 35 candidates × 4 pages: the program's own sheets
// printed, scanned by a copier (rasterised at 200 dpi and degraded), imported, every mark given;
// then return_copies, one PDF per candidate and one PDF for the class, each timed three times.
// Prints wall and process CPU seconds, pages per second and the files' sizes. Budget: 20 s.
//   bench_return_copies [folder]
#include "scan_fixture.h"
#include "sheets/answer_sheets.h"
#include "sheets/return_copies.h"
#include "sheets_exam.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr int kCandidates = 35;
constexpr int kPages = 4;
constexpr int kDpi = 200;
// The budget is checked against each return_copies run's wall time; a single run over it makes
// main return 2.
constexpr double kBudgetSeconds = 20;

using Clock = std::chrono::steady_clock;

// Gives the size of a single file when the target is one PDF. For a folder, it sums only the files
// directly inside it, since the iterator is not told to enter subfolders.
qint64 folder_bytes(const QString& path)
{
    if (QFileInfo(path).isFile())
        return QFileInfo(path).size();
    qint64 bytes = 0;
    for (QDirIterator it(path, QDir::Files); it.hasNext();)
        bytes += QFileInfo(it.next()).size();
    return bytes;
}

// Builds the marked class in dir. It returns false on the first failing step, so the later steps
// never run on a half-built correction.
bool prepare(const QString& dir, QString* exam)
{
    *exam = sheets_test::make_exam(dir, QStringLiteral("classe"), 0, kPages);
    auto correction = sheets_test::open_exam(*exam);
    QStringList references;
    // The references are padded to two digits: "Élève 01" up to "Élève 35".
    for (int i = 1; i <= kCandidates; ++i)
        references << QStringLiteral("Élève %1").arg(i, 2, 10, QLatin1Char('0'));
    if (!correction || !correction->add_candidates(references))
        return false;
    sheets::PrintOptions options;
    options.file = QDir(dir).filePath("copies.pdf");
    if (!sheets::print_copies(*correction, options))
        return false;
    const QString scans = QDir(dir).filePath("scans.pdf");
    scan_test::write_copier_pdf(options.file, scans, kDpi, kCandidates * kPages, 2026u);
    const auto imported = sheets::import_scans(*correction, scans);
    // Every one of the 35 × 4 = 140 scanned pages must be filed, or the timings would cover fewer
    // copies than announced.
    if (!imported || imported->filed != kCandidates * kPages) {
        std::fprintf(stderr, "import: %s, %d filed\n", qPrintable(imported.message()), imported ? imported->filed : 0);
        return false;
    }
    // write_mark takes no row, so each row is selected before its questions are marked. The marks
    // run from 0 to 2 in halves: row 3, question 4 gives 7 % 5 = 2, hence 1.0.
    for (int row = 0; row < kCandidates; ++row) {
        correction->select_row(row);
        for (int q = 0; q < correction->question_count(); ++q)
            if (!correction->write_mark(q, float((row + q) % 5) / 2))
                return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QTemporaryDir temporary;
    // A folder given as argument keeps its files after the run. Otherwise the temporary directory
    // is removed when main returns.
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path();
    QDir().mkpath(dir);
    QString exam;
    const auto start = Clock::now();
    if (!prepare(dir, &exam))
        return 1;
    std::printf("prepared %d copies × %d pages (printed, scanned at %d dpi, imported) in %.1f s\n", kCandidates, kPages, kDpi,
                std::chrono::duration<double>(Clock::now() - start).count());
    // prepare's correction was destroyed on its return, so the file is opened anew here.
    auto correction = sheets_test::open_exam(exam);
    bool within = true;
    for (const bool one_file : {false, true}) {
        for (int run = 1; run <= 3; ++run) {
            sheets::ReturnOptions options;
            // Each run writes to a target numbered by run, so the three runs never overwrite one
            // another.
            options.target = QDir(dir).filePath(one_file ? QStringLiteral("classe-%1.pdf").arg(run) : QStringLiteral("rendues-%1").arg(run));
            options.one_file = one_file;
            options.comments = true;
            // std::clock counts the CPU of the whole process, every thread included, so CPU
            // seconds above wall seconds mean work ran in parallel.
            const std::clock_t cpu = std::clock();
            const auto began = Clock::now();
            const auto summary = sheets::return_copies(*correction, options);
            const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
            const double cpu_seconds = double(std::clock() - cpu) / CLOCKS_PER_SEC;
            if (!summary) {
                std::fprintf(stderr, "%s\n", qPrintable(summary.message()));
                return 1;
            }
            within = within && seconds <= kBudgetSeconds;
            // Pages per second is the pages divided by wall seconds, e.g. 140 pages in 7 s gives
            // 20. Sizes are in decimal megabytes.
            std::printf("%-22s run %d: %3d copies, %3d pages  %6.2f s wall  %6.2f s CPU  %5.1f pages/s  %6.1f MB\n",
                        one_file ? "one PDF for the class" : "one PDF per candidate", run, summary->copies, summary->pages,
                        seconds, cpu_seconds, summary->pages / seconds, folder_bytes(options.target) / 1e6);
        }
    }
    std::printf("%s the %.0f s budget\n", within ? "within" : "OVER", kBudgetSeconds);
    // Exit codes: 1 means a step failed, 2 means every run succeeded but one exceeded the budget.
    return within ? 0 : 2;
}
