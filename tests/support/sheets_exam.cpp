/*
 * Builds and inspects correction files for the answer-sheet tests. make_exam writes the subject
 * page images, a bareme and the correction file, then reopens it through open_exam to add
 * candidates. run_sql edits that file directly through SQLite. size_full_after measures how a copy
 * grows during an import, and FileSizeLimit caps file sizes through RLIMIT_FSIZE so an over-limit
 * write fails as on a full disk. Most errors become EXPECT failures and the helpers carry on,
 * giving a null correction or 0 when they cannot continue.
 */
#include "sheets_exam.h"

#include "fixtures.h"
#include "scan_fixture.h"
#include "sheets/answer_sheets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <csignal>
#include <sqlite3.h>
#include <sys/resource.h>

namespace sheets_test {

const QStringList& candidates()
{
    static const QStringList names{QStringLiteral("DUPONT Marie"), QStringLiteral("MARTIN Paul"),
                                   QStringLiteral("BERNARD Léa"), QStringLiteral("PETIT Hugo"),
                                   QStringLiteral("ROUX Inès")};
    return names;
}

QString make_exam(const QString& dir, const QString& name, int candidate_count, int pages, const QString& suffix)
{
    QVector<BaremeQuestion> questions;
    for (int page = 1; page <= pages; ++page) {
        const QString image = QDir(dir).filePath(QStringLiteral("p%1.%2").arg(page).arg(suffix));
        // An image already in the folder is reused, so several exams made in one folder share
        // their page files.
        if (!QFile::exists(image)) {
            EXPECT_TRUE(scan_test::subject_page(page).save(image, nullptr, 95)) << image.toStdString();
        }
        // Page 1 holds two questions: a page is printed once, where a question first uses it.
        const int on_page = page == 1 ? 2 : 1;
        // With pages = 2 this makes Q1 and Q2 on p1, the second one's boxes 330 pixels lower, then
        // Q3 on p2. Each name uses questions.size() + 1 before the append, which gives 1, 2, 3.
        for (int q = 0; q < on_page; ++q)
            questions << make_question(QStringLiteral("Q%1").arg(questions.size() + 1), QStringLiteral("1;2"), false, image,
                                       {120, 300 + q * 330, 1120, 580 + q * 330}, {-1, 0, 0, 0},
                                       QStringLiteral("Question Q%1").arg(questions.size() + 1));
    }
    Bareme bareme;
    bareme.load(questions);
    const QString path = QDir(dir).filePath(name + QStringLiteral(".mdb"));
    const Status created = Correction::create(bareme, path);
    EXPECT_TRUE(created.ok()) << created.message().toStdString();
    // A count of 0 leaves the file without candidates and skips the reopen; mid(0, n) never takes
    // more than the five names.
    if (candidate_count > 0) {
        auto correction = open_exam(path);
        if (correction) {
            const Result<int> added = correction->add_candidates(candidates().mid(0, candidate_count));
            EXPECT_TRUE(added.ok()) << added.message().toStdString();
        }
    }
    return path;
}

std::unique_ptr<Correction> open_exam(const QString& path)
{
    auto opened = Correction::open(path);
    EXPECT_TRUE(opened.ok()) << opened.message().toStdString();
    // Null after a failed open, so callers must check before dereferencing.
    return opened ? std::move(opened).value() : nullptr;
}

void run_sql(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    // ASSERT_EQ leaves this void function at once on failure. Without SQLITE_OPEN_CREATE, a
    // missing file is not created.
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

qint64 size_full_after(const QString& exam, const QString& scans, int pages)
{
    // The import is measured on a copy, so `exam` itself is left as it was.
    const QString copy = exam + QStringLiteral(".mesure");
    QFile::remove(copy);
    EXPECT_TRUE(QFile::copy(exam, copy));
    QList<qint64> sizes{QFileInfo(copy).size()}; // after 0, 1, 2… pages
    {
        auto correction = open_exam(copy);
        if (!correction)
            return 0;
        // `done` counts the pages stored. A size is appended only the first time a count is
        // reached, so sizes[k] is the file size after k pages. Returning true lets the import go
        // on.
        const auto imported = sheets::import_scans(*correction, scans, [&](int done, int) {
            if (done >= sizes.size())
                sizes << QFileInfo(copy).size();
            return true;
        });
        EXPECT_TRUE(imported.ok()) << imported.message().toStdString();
    }
    QFile::remove(copy);
    // Halving the growth of page pages+1 needs sizes up to index pages+1, so at least pages+2
    // entries.
    EXPECT_GT(sizes.size(), pages + 1) << "the file grows with each page stored";
    // Example: sizes {1000, 1500, 2100} and pages 1 give 1500 + (2100 - 1500) / 2 = 1800, so the
    // first page fits and the second cannot.
    if (sizes.size() <= pages + 1)
        return 0;
    // Halfway into the next page's growth.
    return sizes[pages] + (sizes[pages + 1] - sizes[pages]) / 2;
}

// Keeps the current soft limit in before_ so the destructor can put it back, then applies `bytes`
// the same way in_child does.
FileSizeLimit::FileSizeLimit(qint64 bytes)
{
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    before_ = qint64(limit.rlim_cur);
    in_child(bytes);
}

FileSizeLimit::~FileSizeLimit()
{
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = rlim_t(before_);
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, SIG_DFL);
}

void FileSizeLimit::in_child(qint64 bytes)
{
    // With SIGXFSZ ignored, a write past the limit returns an error instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = rlim_t(bytes);
    // Only the soft limit changes; the hard limit read by getrlimit is written back unchanged.
    setrlimit(RLIMIT_FSIZE, &limit);
}

} // namespace sheets_test
