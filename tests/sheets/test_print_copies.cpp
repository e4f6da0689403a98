// Printing a correction's answer sheets: which copies, numbered how, on which paper, and nothing
// recorded unless the PDF was written.
#include "sheets/answer_sheets.h"

#include "sheets/subject_pages.h"
#include "bareme/bareme_file.h"
#include "fixtures.h"
#include "scan_fixture.h"
#include "sheets_exam.h"

#include <QDir>
#include <QFile>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace sheets_test;

namespace {

// Gives one footer per page: each page's text is split into lines and the first line starting with
// "VOXA" is kept, trimmed. A page without such a line gives an empty string, so the list always
// has one entry per page and a missing footer shows as a mismatch at its own place.
QStringList footers(const QString& pdf)
{
    QPdfDocument document;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions that
    // return void. A failed load is reported and the function still returns.
    EXPECT_EQ(document.load(pdf), QPdfDocument::Error::None) << pdf.toStdString();
    QStringList lines;
    for (int page = 0; page < document.pageCount(); ++page) {
        // Splitting on runs of CR and LF treats "\r\n", "\n" and blank lines alike, so text
        // extraction's line ends cannot add or drop footer candidates.
        const QStringList text = document.getAllText(page).text().split(QRegularExpression(QStringLiteral("[\r\n]+")));
        const auto footer = std::find_if(text.begin(), text.end(), [](const QString& line) { return line.startsWith(u"VOXA"); });
        lines << (footer == text.end() ? QString() : footer->trimmed());
    }
    return lines;
}

// The recorded copies, or an empty vector after reporting the error. A failed read then fails the
// caller's comparison instead of dereferencing a failed Result.
QVector<PrintedCopy> printed(const Correction& correction)
{
    const auto copies = correction.printed_copies();
    EXPECT_TRUE(copies.ok()) << copies.message().toStdString();
    return copies ? *copies : QVector<PrintedCopy>{};
}

// The database id of the candidate in a table row; PrintedCopy stores this id, so expected records
// are built from it.
qint64 id_of(const Correction& correction, int row) { return correction.table().id(row); }

class PrintCopies : public testing::Test {
protected:
    QTemporaryDir dir;
    // dir is declared before correction, so it is built first and its path exists when the exam is
    // made. Members are destroyed in reverse order, so the correction is closed before the folder
    // goes.
    std::unique_ptr<Correction> correction = open_exam(make_exam(dir.path(), QStringLiteral("maths")));
    QString pdf(const char* name) { return dir.filePath(QString::fromLatin1(name)); }
    // blank 0 asks for named copies, one per candidate. A positive count asks for that many blank
    // copies. The Result holds the number of copies written.
    Result<int> print(const QString& file, int blank = 0, const QLocale& locale = QLocale(QLocale::French, QLocale::France))
    {
        sheets::PrintOptions options;
        options.file = file;
        options.blank_copies = blank;
        options.locale = locale;
        return sheets::print_copies(*correction, options);
    }
};

// Three candidates with two subject pages give 3 named copies, numbered 1 to 3 and 6 footers.
// Blank copies printed afterwards continue the numbering at 4 and 5, never restarting at 1.
TEST_F(PrintCopies, OneNamedCopyPerCandidateThenBlankOnesNumberedAfter)
{
    ASSERT_TRUE(correction);
    const auto named = print(pdf("noms.pdf"));
    ASSERT_TRUE(named.ok()) << named.message().toStdString();
    EXPECT_EQ(*named, 3);
    EXPECT_EQ(footers(pdf("noms.pdf")),
              QStringList({"VOXA · maths · copie 1 · page 1/2", "VOXA · maths · copie 1 · page 2/2",
                           "VOXA · maths · copie 2 · page 1/2", "VOXA · maths · copie 2 · page 2/2",
                           "VOXA · maths · copie 3 · page 1/2", "VOXA · maths · copie 3 · page 2/2"}));
    // Copies are recorded in table row order, each pairing its number with its candidate's id.
    EXPECT_EQ(printed(*correction), QVector<PrintedCopy>({{1, id_of(*correction, 0)}, {2, id_of(*correction, 1)},
                                                          {3, id_of(*correction, 2)}}));

    const auto blank = print(pdf("vierges.pdf"), 2);
    ASSERT_TRUE(blank.ok()) << blank.message().toStdString();
    EXPECT_EQ(*blank, 2);
    EXPECT_EQ(footers(pdf("vierges.pdf")),
              QStringList({"VOXA · maths · copie 4 · page 1/2", "VOXA · maths · copie 4 · page 2/2",
                           "VOXA · maths · copie 5 · page 1/2", "VOXA · maths · copie 5 · page 2/2"}));
    EXPECT_EQ(printed(*correction).size(), 5);
    // A candidate id of 0 marks a blank copy.
    EXPECT_EQ(printed(*correction).back(), (PrintedCopy{5, 0}));
    const auto setup = correction->sheet_setup();
    ASSERT_TRUE(setup.ok());
    // Once anything is printed, the sheet setup holds a nonzero exam id.
    EXPECT_NE(setup->exam_id, 0u);
}

// A reprint for a candidate gives the same codes, so either sheet files under the one copy; a
// candidate added since gets the next number.
TEST_F(PrintCopies, ACandidatePrintedBeforeKeepsItsCopyNumber)
{
    ASSERT_TRUE(correction);
    ASSERT_TRUE(print(pdf("a.pdf")).ok());
    ASSERT_TRUE(print(pdf("b.pdf"), 1).ok()); // copy 4, blank
    const auto exam_id = correction->sheet_setup()->exam_id;
    // The fourth candidate is added after copy 4 went to a blank sheet, so it cannot take 4.
    ASSERT_TRUE(correction->add_candidate(candidates()[3]).ok());
    const auto again = print(pdf("c.pdf"));
    ASSERT_TRUE(again.ok()) << again.message().toStdString();
    EXPECT_EQ(*again, 4);
    const QStringList lines = footers(pdf("c.pdf"));
    // The reprint writes 4 copies of 2 pages, giving 8 footers. Index 4 is copy 3's first page
    // because copies 1 and 2 fill indexes 0 to 3. Index 6 is the new candidate's copy, numbered 5.
    ASSERT_EQ(lines.size(), 8);
    EXPECT_EQ(lines[0], "VOXA · maths · copie 1 · page 1/2");
    EXPECT_EQ(lines[4], "VOXA · maths · copie 3 · page 1/2");
    EXPECT_EQ(lines[6], "VOXA · maths · copie 5 · page 1/2");
    // Four records existed before, so only copy 5 is added; the three reprinted candidates are not
    // recorded a second time.
    EXPECT_EQ(printed(*correction).size(), 5);
    EXPECT_EQ(printed(*correction).back(), (PrintedCopy{5, id_of(*correction, 3)}));
    EXPECT_EQ(correction->sheet_setup()->exam_id, exam_id) << "the id is drawn once";
}

// The paper is taken from the locale at the first printing: the US locale gives Letter. A later
// French-locale printing keeps Letter, and its PDF page is 8.5 × 11 inches × 72 = 612 × 792
// points.
TEST_F(PrintCopies, PaperFromThePrintersLocaleThenKeptWithTheExam)
{
    ASSERT_TRUE(correction);
    ASSERT_TRUE(print(pdf("us.pdf"), 1, QLocale(QLocale::English, QLocale::UnitedStates)).ok());
    EXPECT_EQ(correction->sheet_setup()->paper, "Letter");
    ASSERT_TRUE(print(pdf("fr.pdf"), 1, QLocale(QLocale::French, QLocale::France)).ok());
    EXPECT_EQ(correction->sheet_setup()->paper, "Letter");
    QPdfDocument document;
    ASSERT_EQ(document.load(pdf("fr.pdf")), QPdfDocument::Error::None);
    EXPECT_EQ(document.pagePointSize(0).toSize(), QSize(612, 792)); // Letter, in points
}

// Each refusal must leave no PDF and record no copy. -1 and 2001 fall outside 1..2000, and the
// message is checked. The missing folder fails only when the file is opened, so only failure is
// checked.
TEST_F(PrintCopies, RefusedRequestsWriteNoFileAndRecordNoCopy)
{
    ASSERT_TRUE(correction);
    const struct {
        const char* name;
        QString file;
        int blank;
        QString message;
    } cases[] = {
        {"no copies", pdf("a.pdf"), -1, "Le nombre de copies vierges doit être entre 1 et 2000."},
        {"too many", pdf("a.pdf"), 2001, "Le nombre de copies vierges doit être entre 1 et 2000."},
        {"folder missing", dir.filePath("absent/a.pdf"), 2, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = print(c.file, c.blank);
        ASSERT_FALSE(result.ok());
        if (!c.message.isEmpty()) {
            EXPECT_EQ(result.error().description, c.message);
        }
        EXPECT_FALSE(QFile::exists(c.file));
        EXPECT_TRUE(printed(*correction).isEmpty());
    }
}

// An exam made with 0 candidates refuses named copies, since blank_copies is left as constructed.
// The second exam names a page image that never existed. It fails even for one blank copy, names
// the file, and writes and records nothing.
TEST_F(PrintCopies, NamedCopiesNeedCandidatesAndEverySubjectPage)
{
    QTemporaryDir empty_dir;
    auto empty = open_exam(make_exam(empty_dir.path(), QStringLiteral("vide"), 0));
    ASSERT_TRUE(empty);
    sheets::PrintOptions options;
    options.file = empty_dir.filePath("a.pdf");
    const auto none = sheets::print_copies(*empty, options);
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error().description, "La correction n'a aucun candidat : imprimez des copies vierges.");

    // A page whose file could not be read when the correction was made, and cannot be now.
    Bareme bareme;
    // make_exam leaves p1.png in dir. absente.png is never created, so Q2's page was unreadable at
    // creation and still is.
    bareme.load({make_question("Q1", "1", false, dir.filePath("p1.png")), make_question("Q2", "1", false, dir.filePath("absente.png"))});
    const QString path = dir.filePath("trou.mdb");
    ASSERT_TRUE(Correction::create(bareme, path).ok());
    auto holed = open_exam(path);
    ASSERT_TRUE(holed);
    options.file = pdf("a.pdf");
    options.blank_copies = 1;
    const auto missing = sheets::print_copies(*holed, options);
    ASSERT_FALSE(missing.ok());
    EXPECT_TRUE(missing.error().description.contains("absente.png")) << missing.error().description.toStdString();
    EXPECT_FALSE(QFile::exists(pdf("a.pdf")));
    EXPECT_TRUE(printed(*holed).isEmpty());
}

// The exam keeps its subject pages: the correction file alone, copied elsewhere, prints them.
TEST_F(PrintCopies, TheExamsOwnSubjectPagesPrintWithoutTheirFiles)
{
    // Only the .mdb is copied. The original folder, with its page images, is deleted before the
    // copy is opened. A two-page sheet still prints, so the subject pages come from the exam file.
    QTemporaryDir moved;
    ASSERT_TRUE(QFile::copy(dir.filePath("maths.mdb"), moved.filePath("maths.mdb")));
    // The correction is closed before its folder is removed, so its file is no longer held open.
    correction.reset();
    dir.remove();
    auto there = open_exam(moved.filePath("maths.mdb"));
    ASSERT_TRUE(there);
    sheets::PrintOptions options;
    options.file = moved.filePath("a.pdf");
    options.blank_copies = 1;
    const auto result = sheets::print_copies(*there, options);
    ASSERT_TRUE(result.ok()) << result.message().toStdString();
    EXPECT_EQ(footers(moved.filePath("a.pdf")),
              QStringList({"VOXA · maths · copie 1 · page 1/2", "VOXA · maths · copie 1 · page 2/2"}));
}

// 10 blank copies of 2 pages make 20 steps. The callback returns false to stop and returns done <
// 3. With 3 calls counted, done starts at 1: calls at 1 and 2 continue, the call at 3 stops. A
// stop yields 0 copies, no file and no record.
TEST_F(PrintCopies, StoppedWritesNothingAndRecordsNothing)
{
    ASSERT_TRUE(correction);
    sheets::PrintOptions options;
    options.file = pdf("a.pdf");
    options.blank_copies = 10;
    int calls = 0;
    const auto result = sheets::print_copies(*correction, options, [&](int done, int total) {
        EXPECT_EQ(total, 20);
        ++calls;
        return done < 3;
    });
    ASSERT_TRUE(result.ok()) << result.message().toStdString();
    EXPECT_EQ(*result, 0);
    EXPECT_EQ(calls, 3);
    EXPECT_FALSE(QFile::exists(pdf("a.pdf")));
    EXPECT_TRUE(printed(*correction).isEmpty());
}

// The first printing keeps which subject page each page of the sheet carries. A barême changed
// since (Q1 moved to a new page 3, which it now names first) moves nothing printed: a reprint adds
// the new page after them.
TEST_F(PrintCopies, TheSheetsPagesAreKeptAtTheFirstPrintingAndOnlyGrow)
{
    // Before any printing, the sheet's pages are the question pages. The first printing fixes them
    // as p1, p2.
    ASSERT_TRUE(correction);
    // Never printed: the pages the questions name, as before the list was kept.
    EXPECT_EQ(sheets::sheet_pages(*correction).value(), sheets::subject_page_names(*correction));
    ASSERT_TRUE(print(pdf("noms.pdf")).ok());
    EXPECT_EQ(correction->sheet_pages().value(), QStringList({"p1.png", "p2.png"}));

    ASSERT_TRUE(scan_test::subject_page(3).save(dir.filePath("p3.png")));
    QVector<BaremeQuestion> questions;
    for (int q = 0; q < correction->question_count(); ++q)
        questions << correction->question(q);
    questions[0].FichierGraphique = dir.filePath("p3.png");
    Bareme bareme;
    bareme.load(questions);
    ASSERT_TRUE(write_bareme_file(bareme, dir.filePath("maths.brm")).ok());
    correction = open_exam(dir.filePath("maths.mdb"));
    ASSERT_TRUE(correction);
    // sheet_page_of counts from 1 and gives 0 for a page absent from the list. p3 is not on the
    // kept sheet until a reprint, while Q3's page stays second.
    EXPECT_EQ(sheets::sheet_page_of(sheets::sheet_pages(*correction).value(), questions[0].FichierGraphique), 0);
    EXPECT_EQ(sheets::sheet_page_of(sheets::sheet_pages(*correction).value(), questions[2].FichierGraphique), 2);

    ASSERT_TRUE(print(pdf("vierges.pdf"), 1).ok());
    EXPECT_EQ(correction->sheet_pages().value(), QStringList({"p1.png", "p2.png", "p3.png"}));
    // The reprint appends p3, so the blank copy 4 has 3 pages.
    EXPECT_EQ(footers(pdf("vierges.pdf")), QStringList({"VOXA · maths · copie 4 · page 1/3", "VOXA · maths · copie 4 · page 2/3",
                                                        "VOXA · maths · copie 4 · page 3/3"}));
    // After the reprint, Q1's p3 is page 3, appended after the kept pages.
    EXPECT_EQ(sheets::sheet_page_of(sheets::sheet_pages(*correction).value(), questions[0].FichierGraphique), 3);
}

// Where a page may be filed by hand: a copy printed, a page of the sheet.
TEST(FilingTargets, OnlyCopiesPrintedAndPagesOfTheSheet)
{
    // Copies 1, 2 and 4 were printed, on a sheet of 2 pages. Copy 3 was skipped, and 5 and 0 were
    // never printed. Pages 0 and 3 are outside 1..2. The copy message quotes 4, the highest
    // printed copy.
    const sheets::FilingTargets targets{{1, 2, 4}, 2};
    const struct {
        int copy, page;
        QString fault;
    } cases[] = {
        {1, 1, {}},
        {4, 2, {}},
        {3, 1, QStringLiteral("La copie 3 n'a pas été imprimée : choisissez une copie imprimée (de 1 à 4).")},
        {5, 1, QStringLiteral("La copie 5 n'a pas été imprimée : choisissez une copie imprimée (de 1 à 4).")},
        {0, 1, QStringLiteral("La copie 0 n'a pas été imprimée : choisissez une copie imprimée (de 1 à 4).")},
        {2, 3, QStringLiteral("Les copies-réponses ont 2 pages : choisissez une page de 1 à 2.")},
        {2, 0, QStringLiteral("Les copies-réponses ont 2 pages : choisissez une page de 1 à 2.")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(targets.fault(c.copy, c.page), c.fault) << c.copy << "/" << c.page;
    // A one-page sheet uses its own wording. Default-constructed targets, with no copy printed,
    // refuse any filing.
    EXPECT_EQ((sheets::FilingTargets{{1}, 1}.fault(1, 2)), QStringLiteral("Les copies-réponses n'ont qu'une page."));
    EXPECT_EQ(sheets::FilingTargets{}.fault(1, 1),
              QStringLiteral("Aucune copie-réponse de cet examen n'a été imprimée : une page ne peut être classée que sous une "
                             "copie imprimée."));
}

// Pages are listed once each, in order of first use. A names p2 and B names p1. C repeats p2 and
// adds nothing. D adds p3.
TEST(SubjectPages, InTheOrderTheQuestionsFirstUseThem)
{
    QTemporaryDir dir;
    Bareme bareme;
    bareme.load({make_question("A", "1", false, "/sujet/p2.png"), make_question("B", "1", false, "/sujet/p1.png"),
                 make_question("C", "1", false, "/sujet/p2.png"),
                 make_question("D", "1", false, "/sujet/p3.png")});
    const QString path = dir.filePath("ordre.mdb");
    ASSERT_TRUE(Correction::create(bareme, path).ok());
    auto correction = open_exam(path);
    ASSERT_TRUE(correction);
    QStringList names = sheets::subject_page_names(*correction);
    for (QString& name : names)
        name = QDir::cleanPath(name); // the file keeps paths relative to itself
    EXPECT_EQ(names, QStringList({"/sujet/p2.png", "/sujet/p1.png", "/sujet/p3.png"}));
}

} // namespace
