/*
 * Tests the printing of answer sheets into PDF files. The output of print_exam is read back with
 * QPdfDocument to check its page count, paper size and page texts, and code_modules is checked for
 * the QR structure of a sheet code. print_answer_sheets is checked for the French message and
 * error number of each refused request, for a path it cannot write, and for a stop asked by its
 * progress callback. Each test writes into its own QTemporaryDir, which is removed along with it.
 */
#include "scan/sheet_printer.h"

#include "scan/scan_errors.h"
#include "scan_fixture.h"

#include <QFile>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QTemporaryDir>
#include "test_env.h"

#include <gtest/gtest.h>

using namespace scan;
using namespace scan_test;

namespace {

// getAllText selects every character of one zero-based page, and text() returns them as one string
// for the contains() checks.
QString page_text(QPdfDocument& document, int page)
{
    return document.getAllText(page).text();
}

} // namespace

TEST(SheetPrinter, EveryCopyHasEveryPageWithItsFooterAndTheNameBoxOnPage1)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("copies.pdf"));
    print_exam(path, exam_request(42, 3, 2, 5));
    QPdfDocument document;
    ASSERT_EQ(document.load(path), QPdfDocument::Error::None);
    // Six pages: three copies of two pages each, one after the other. Page index 4 is therefore
    // the first page of the third copy, numbered 7 after 5 and 6.
    ASSERT_EQ(document.pageCount(), 6);
    // pagePointSize is in points, rounded here to whole ones: A4 is 595 × 842 when the paper is
    // left as exam_request made it.
    EXPECT_EQ(document.pagePointSize(0).toSize(), QSize(595, 842));

    const QString first = page_text(document, 0);
    EXPECT_TRUE(first.contains(QStringLiteral("VOXA · Bac blanc · copie 5 · page 1/2"))) << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("Nom, prénom :")));
    // Only copy 5 carries a name; the third copy's first page has the name-box caption but no
    // name.
    EXPECT_TRUE(first.contains(QStringLiteral("DUPONT Marie")));
    const QString second = page_text(document, 1);
    EXPECT_TRUE(second.contains(QStringLiteral("VOXA · Bac blanc · copie 5 · page 2/2")));
    EXPECT_FALSE(second.contains(QStringLiteral("Nom, prénom :")));
    const QString blank_copy = page_text(document, 4);
    EXPECT_TRUE(blank_copy.contains(QStringLiteral("VOXA · Bac blanc · copie 7 · page 1/2")));
    EXPECT_TRUE(blank_copy.contains(QStringLiteral("Nom, prénom :")));
    EXPECT_FALSE(blank_copy.contains(QStringLiteral("DUPONT")));
}

TEST(SheetPrinter, LetterPaper)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("letter.pdf"));
    PrintRequest request = exam_request(42, 1, 1);
    request.paper = QPageSize(QPageSize::Letter);
    print_exam(path, request);
    QPdfDocument document;
    ASSERT_EQ(document.load(path), QPdfDocument::Error::None);
    EXPECT_EQ(document.pagePointSize(0).toSize(), QSize(612, 792));
}

TEST(SheetPrinter, CodesAreVersion2WithTheirFinderPatterns)
{
    const QImage modules = code_modules({42, 17, 2, 4, Corner::BottomLeft});
    // A 25 × 25 grid of modules is a version 2 QR code (21 modules, plus 4 for each version above
    // 1). Its three finder patterns start at 0 and at 25 - 7 = 18 on each axis.
    ASSERT_EQ(modules.size(), QSize(25, 25));
    // A finder pattern: a 7-module black ring, a white ring, a 3-module black centre.
    for (const QPoint origin : {QPoint(0, 0), QPoint(18, 0), QPoint(0, 18)}) {
        // Module (6, 6) is the outer ring's far corner, (1, 1) lies in the white ring and (3, 3)
        // in the black centre.
        EXPECT_EQ(qGray(modules.pixel(origin)), 0);
        EXPECT_EQ(qGray(modules.pixel(origin + QPoint(6, 6))), 0);
        EXPECT_EQ(qGray(modules.pixel(origin + QPoint(1, 1))), 255);
        EXPECT_EQ(qGray(modules.pixel(origin + QPoint(3, 3))), 0);
    }
    EXPECT_TRUE(code_modules({0, 17, 2, 4, Corner::BottomLeft}).isNull()) << "no code without an exam id";
}

TEST(SheetPrinter, RequestsOutOfRangeAreRefused)
{
    struct Row {
        const char* what;
        PrintRequest request;
        int number;
        QString message;
    };
    PrintRequest no_id = exam_request(42, 1, 1);
    no_id.exam_id = 0;
    PrintRequest no_pages = exam_request(42, 1, 1);
    no_pages.subject_pages.clear();
    PrintRequest too_many_pages = exam_request(42, 1, 1);
    // Adding 99 more copies of the one page makes 100, one past the limit of 99 that a copy can
    // hold.
    for (int i = 0; i < 99; ++i)
        too_many_pages.subject_pages << too_many_pages.subject_pages.first();
    PrintRequest null_page = exam_request(42, 1, 2);
    // The null picture is at index 1, and the message counts pages from 1, so it names page 2.
    null_page.subject_pages[1] = QImage();
    PrintRequest no_copies = exam_request(42, 1, 1);
    no_copies.copies.clear();
    PrintRequest copy_zero = exam_request(42, 1, 1);
    copy_zero.copies << SheetCopy{0, {}};
    PrintRequest copy_too_large = exam_request(42, 1, 1);
    copy_too_large.copies << SheetCopy{100000, {}};
    // Each row differs from a valid request in one field only, so each message shows which check
    // caught it. A null page gets kInvalidPicture; every other case gets kTypeMismatch.
    const Row rows[] = {
        {"no id", no_id, scan_error::kTypeMismatch, QStringLiteral("L'examen n'a pas d'identifiant de copies.")},
        {"no pages", no_pages, scan_error::kTypeMismatch, QStringLiteral("Le sujet n'a aucune page à imprimer.")},
        {"100 pages", too_many_pages, scan_error::kTypeMismatch, QStringLiteral("Le sujet a 100 pages : une copie en a au plus 99.")},
        {"null page", null_page, scan_error::kInvalidPicture, QStringLiteral("La page 2 du sujet est vide ou illisible.")},
        {"no copies", no_copies, scan_error::kTypeMismatch, QStringLiteral("Aucune copie à imprimer.")},
        {"copy 0", copy_zero, scan_error::kTypeMismatch, QStringLiteral("Le numéro de copie 0 n'est pas entre 1 et 99999.")},
        {"copy 100000", copy_too_large, scan_error::kTypeMismatch, QStringLiteral("Le numéro de copie 100000 n'est pas entre 1 et 99999.")},
    };
    QTemporaryDir dir;
    for (const Row& row : rows) {
        const QString path = dir.filePath(QString::fromLatin1(row.what) + QStringLiteral(".pdf"));
        const Status status = print_answer_sheets(path, row.request);
        ASSERT_FALSE(status.ok()) << row.what;
        EXPECT_EQ(status.error().number, row.number) << row.what;
        EXPECT_EQ(status.error().description, row.message) << row.what;
        // A refused request creates no file at its path.
        EXPECT_FALSE(QFile::exists(path)) << row.what;
    }
}

TEST(SheetPrinter, AFileThatCannotBeWrittenIsSaidInFrench)
{
    QTemporaryDir dir;
    // The folder absent does not exist, so the file cannot be opened. The message names only the
    // file, followed by the system's reason, while source keeps the full path.
    const QString path = dir.filePath(QStringLiteral("absent/copies.pdf"));
    const Status status = print_answer_sheets(path, exam_request(42, 1, 1));
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().number, scan_error::kPathAccess);
    EXPECT_TRUE(status.error().description.startsWith(QStringLiteral("Le fichier « copies.pdf » ne peut pas être écrit : ")))
        << status.error().description.toStdString();
    EXPECT_EQ(status.error().source, path);
}

TEST(SheetPrinter, AStopLeavesThePreviousFileWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("copies.pdf"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("previous");
    }
    QList<std::pair<int, int>> calls;
    // The callback gets the pages done and the total, 3 copies × 2 pages = 6. It is called after
    // each page, never before the first. Returning false once done reaches 3 asks for a stop.
    const Status status = print_answer_sheets(path, exam_request(42, 3, 2), [&](int done, int total) {
        calls.append({done, total});
        return done < 3;
    });
    // A stop is not a failure, and the file already at the path keeps its bytes: the stopped
    // output never takes its place.
    EXPECT_TRUE(status.ok());
    EXPECT_EQ(calls, (QList<std::pair<int, int>>{{1, 6}, {2, 6}, {3, 6}}));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("previous"));
}
