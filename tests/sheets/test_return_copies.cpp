// Marked copies given back: the PDFs rendered by another reader (pdftoppm), their marks read back
// with pdftotext and compared with the correction's export lines; one file for the class; a stop;
// names a reference could steer.
#include "sheets/return_copies.h"

#include "bareme/bareme_file.h"
#include "scan_fixture.h"
#include "sheets_exam.h"
#include "util/text_lines.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace sheets_test;

namespace returned_test {

constexpr int kReturnDpi = 150;

// Printed for 3 candidates of 2 pages (questions Q1, Q2 on page 1, Q3 on page 2), scanned clean,
// imported; a fourth candidate added afterwards has no page.
struct ScannedExam {
    QTemporaryDir dir;
    QString exam;
};

const ScannedExam& scanned()
{
    static ScannedExam* s = [] {
        auto* s = new ScannedExam;
        s->exam = make_exam(s->dir.path(), QStringLiteral("maths"), 3, 2);
        auto correction = open_exam(s->exam);
        sheets::PrintOptions options;
        options.file = s->dir.filePath("copies.pdf");
        EXPECT_TRUE(sheets::print_copies(*correction, options).ok());
        const QString scan = s->dir.filePath("scan.pdf");
        scan_test::write_scan_pdf(scan, scan_test::rasterise(options.file, kReturnDpi), kReturnDpi);
        const auto imported = sheets::import_scans(*correction, scan);
        EXPECT_TRUE(imported.ok() && imported->filed == 6) << imported.message().toStdString();
        EXPECT_TRUE(correction->add_candidate(QStringLiteral("ROUX Inès")).ok());
        return s;
    }();
    return *s;
}

struct ToolRun {
    int exit_code = -1;
    QString out;
};
ToolRun run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, QString::fromUtf8(process.readAllStandardOutput())};
}

// The mark texts of a PDF in the order they are drawn: "1,5 / 2", then the total line's.
QStringList marks_read_back(const QString& pdf, int first_page = 0, int last_page = 0)
{
    QStringList arguments{QStringLiteral("-raw")};
    if (first_page > 0)
        arguments << "-f" << QString::number(first_page) << "-l" << QString::number(last_page);
    const ToolRun text = run(QStringLiteral("pdftotext"), arguments << pdf << QStringLiteral("-"));
    EXPECT_EQ(text.exit_code, 0) << pdf.toStdString();
    QStringList marks;
    static const QRegularExpression mark(QStringLiteral("(\\S+) / (\\S+)"));
    for (auto it = mark.globalMatch(text.out); it.hasNext();)
        marks << it.next().captured(0);
    return marks;
}

// pdftoppm renders every page; their count.
int pages_rendered(const QString& pdf, const QString& dir)
{
    const QString prefix = QDir(dir).filePath(QStringLiteral("rendu"));
    EXPECT_EQ(run(QStringLiteral("pdftoppm"), {"-r", "20", "-png", pdf, prefix}).exit_code, 0) << pdf.toStdString();
    const QStringList rendered = QDir(dir).entryList({QStringLiteral("rendu*.png")});
    for (const QString& file : rendered)
        QFile::remove(QDir(dir).filePath(file));
    return int(rendered.size());
}

class ReturnCopies : public testing::Test {
protected:
    QTemporaryDir dir;
    std::unique_ptr<Correction> correction;

    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        const QString exam = dir.filePath("maths.mdb");
        ASSERT_TRUE(QFile::copy(scanned().exam, exam));
        for (const QString& page : {QStringLiteral("p1.png"), QStringLiteral("p2.png")})
            QFile::copy(QDir(scanned().dir.path()).filePath(page), dir.filePath(page));
        correction = open_exam(exam);
        ASSERT_TRUE(correction);
        // Row order: DUPONT Marie, MARTIN Paul, BERNARD Léa, ROUX Inès.
        give(QStringLiteral("DUPONT Marie"), {1.5f, 2, 0}, 1);
        give(QStringLiteral("MARTIN Paul"), {0.5f, std::nullopt, 2}, 0);
        give(QStringLiteral("BERNARD Léa"), {2, 2, 1}, 0.5f);
    }
    void give(const QString& reference, const QVector<std::optional<float>>& marks, float penalty)
    {
        ASSERT_TRUE(correction->select(reference));
        for (int q = 0; q < marks.size(); ++q)
            ASSERT_TRUE(correction->write_mark(q, marks[q]).ok());
        ASSERT_TRUE(correction->write_penalty(penalty).ok());
    }
    // Each candidate's marks as the export file writes them, made into the copy's texts.
    QHash<QString, QStringList> exported_marks()
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(correction->export_to(buffer).ok());
        QHash<QString, QStringList> marks;
        const QStringList lines = decode_text_file(buffer.data()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        for (const QString& line : lines.mid(1)) {
            const QStringList cells = line.split(u';');
            QStringList texts;
            for (const QString& cell : cells.mid(1, 3))
                texts << (cell.trimmed().isEmpty() ? QStringLiteral("—") : cell.trimmed()) + QStringLiteral(" / 2");
            marks.insert(cells.first(), texts);
        }
        return marks;
    }
    // The copy printed for a candidate.
    int copy_of(const QString& reference)
    {
        const MarksTable& table = correction->table();
        const Result<QVector<PrintedCopy>> copies = correction->printed_copies();
        for (int row = 0; row < table.row_count(); ++row)
            if (table.reference(row) == reference)
                for (const PrintedCopy& printed : *copies)
                    if (printed.candidate == table.id(row))
                        return printed.copy;
        ADD_FAILURE() << "no copy printed for " << reference.toStdString();
        return 0;
    }
    // A page of a candidate's copy changed in the file by another program.
    void damage(const QString& reference, int page, const QString& change)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(dir.filePath("maths.mdb")).constData(), &db), SQLITE_OK);
        const QString sql = QStringLiteral("UPDATE Pages SET %1 WHERE Copie = %2 AND Page = %3 AND Etat = 0").arg(change).arg(copy_of(reference)).arg(page);
        EXPECT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        EXPECT_EQ(sqlite3_changes(db), 1);
        sqlite3_close(db);
    }
    sheets::ReturnSummary give_back(const sheets::ReturnOptions& options, const sheets::Progress& progress = {})
    {
        const auto summary = sheets::return_copies(*correction, options, progress);
        EXPECT_TRUE(summary.ok()) << summary.message().toStdString();
        return summary ? *summary : sheets::ReturnSummary{};
    }
};

} // namespace returned_test

using namespace returned_test;

TEST(ReturnedTexts, MarksAndFileNames)
{
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    EXPECT_EQ(sheets::returned_mark_text(1.5f, 2), "1,5 / 2");
    EXPECT_EQ(sheets::returned_mark_text(0.f, 2.5f), "0 / 2,5");
    EXPECT_EQ(sheets::returned_mark_text(std::nullopt, 4), "— / 4");

    struct Case {
        QStringList references;
        QStringList names;
    };
    const Case cases[] = {
        {{"DUPONT Marie"}, {"DUPONT Marie.pdf"}},
        // A reference never reaches outside the folder, nor hides a file.
        {{"../../etc/passwd", "..", "C:\\x"}, {"-..-etc-passwd.pdf", "export.pdf", "C--x.pdf"}},
        // Two references giving one name, whatever the case.
        {{"a/b", "a-b", "A-B", "export", ".."}, {"a-b.pdf", "a-b (2).pdf", "A-B (3).pdf", "export.pdf", "export (2).pdf"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sheets::returned_file_names(c.references), c.names) << c.references.join(u'|').toStdString();
}

TEST_F(ReturnCopies, EachCandidatesPdfRendersAndHoldsTheExportedMarks)
{
    const QString folder = dir.filePath("rendues");
    const sheets::ReturnSummary summary = give_back({folder});
    EXPECT_EQ(summary.copies, 3);
    EXPECT_EQ(summary.pages, 6);
    EXPECT_FALSE(summary.stopped);
    EXPECT_EQ(summary.without_pages, QStringList{"ROUX Inès"});
    EXPECT_EQ(QDir(folder).entryList(QDir::Files),
              (QStringList{"BERNARD Léa.pdf", "DUPONT Marie.pdf", "MARTIN Paul.pdf"}));

    const QHash<QString, QStringList> exported = exported_marks();
    // Worked by hand: DUPONT Marie 1,5 + 2 + 0 − 1; MARTIN Paul 0,5 + 2; BERNARD Léa 2 + 2 + 1 − 0,5.
    // MARTIN Paul lacks Q2: the class mean is that of the two complete copies, (2,5 + 4,5) / 2.
    const QHash<QString, QString> totals{{"DUPONT Marie", "Total : 2,5 / 6"},
                                         {"MARTIN Paul", "Total : 2,5 / 6 (incomplète)"},
                                         {"BERNARD Léa", "Total : 4,5 / 6"}};
    // On the default scale of 20: 2,5 / 6 × 20 = 8,333… to the hundredth; 4,5 / 6 × 20 = 15; an
    // incomplete copy gets the scale's word.
    const QHash<QString, QString> notes{{"DUPONT Marie", "Note : 8,33 / 20"},
                                        {"MARTIN Paul", "Note : Inc"},
                                        {"BERNARD Léa", "Note : 15 / 20"}};
    for (const QString& reference : totals.keys()) {
        SCOPED_TRACE(reference.toStdString());
        const QString pdf = QDir(folder).filePath(reference + ".pdf");
        EXPECT_EQ(pages_rendered(pdf, dir.path()), 2);
        // Page 1: Q1, Q2, then the summary; page 2: Q3.
        const QStringList marks = exported.value(reference);
        ASSERT_EQ(marks.size(), 3);
        QStringList on_page_1{marks[0], marks[1], QStringLiteral("2,5 / 6")};
        if (reference == "BERNARD Léa")
            on_page_1.last() = QStringLiteral("4,5 / 6");
        if (notes.value(reference).contains(" / "))
            on_page_1 << notes.value(reference).mid(7);
        EXPECT_EQ(marks_read_back(pdf, 1, 1), on_page_1);
        EXPECT_EQ(marks_read_back(pdf, 2, 2), QStringList{marks[2]});
        const ToolRun text = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        EXPECT_TRUE(text.out.contains(totals.value(reference))) << text.out.toStdString();
        EXPECT_TRUE(text.out.contains(notes.value(reference))) << text.out.toStdString();
        EXPECT_TRUE(text.out.contains("Moyenne de la classe : 3,50")) << text.out.toStdString();
    }
    EXPECT_EQ(exported.value("DUPONT Marie").first(), "1,5 / 2");
    EXPECT_EQ(exported.value("MARTIN Paul")[1], "— / 2");
}

// The class mean with two decimals, as the analysis shows means: MARTIN Paul's copy completed,
// (2,5 + 4 + 4,5) / 3 = 3,666….
TEST_F(ReturnCopies, TheClassMeanHasTwoDecimals)
{
    ASSERT_TRUE(correction->select(QStringLiteral("MARTIN Paul")));
    ASSERT_TRUE(correction->write_mark(1, 1.5f).ok());
    const QString pdf = dir.filePath("classe.pdf");
    give_back({pdf, true});
    const ToolRun text = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_EQ(text.out.count("Moyenne de la classe : 3,67"), 3) << text.out.toStdString();
}

// Q1 moved to page 2 after printing: its barême now names page 2 first, yet every mark is
// written on the page of the sheet that was printed with its subject page.
TEST_F(ReturnCopies, ABaremeChangedAfterPrintingPutsEachMarkOnThePagePrinted)
{
    QVector<BaremeQuestion> questions;
    for (int q = 0; q < correction->question_count(); ++q)
        questions << correction->question(q);
    questions[0].FichierGraphique = questions[2].FichierGraphique;
    Bareme bareme;
    bareme.load(questions);
    ASSERT_TRUE(write_bareme_file(bareme, dir.filePath("maths.brm")).ok());
    correction = open_exam(dir.filePath("maths.mdb"));
    ASSERT_TRUE(correction);
    ASSERT_EQ(correction->question(0).FichierGraphique, questions[2].FichierGraphique);

    const QString folder = dir.filePath("rendues");
    give_back({folder});
    const QString pdf = QDir(folder).filePath("DUPONT Marie.pdf");
    const QStringList marks = exported_marks().value("DUPONT Marie");
    ASSERT_EQ(marks.size(), 3);
    // Page 1: Q2, then the summary (2,5 / 6 brought to 20: 8,33); page 2: Q1 and Q3.
    EXPECT_EQ(marks_read_back(pdf, 1, 1), (QStringList{marks[1], QStringLiteral("2,5 / 6"), QStringLiteral("8,33 / 20")}));
    EXPECT_EQ(marks_read_back(pdf, 2, 2), (QStringList{marks[0], marks[2]}));
}

TEST_F(ReturnCopies, OneFileHoldsTheClassInReferenceOrder)
{
    const QString pdf = dir.filePath("classe.pdf");
    const sheets::ReturnSummary summary = give_back({pdf, true});
    EXPECT_EQ(summary.files, QStringList{pdf});
    EXPECT_EQ(pages_rendered(pdf, dir.path()), 6);
    const ToolRun text = run(QStringLiteral("pdftotext"), {"-raw", pdf, "-"});
    const qsizetype bernard = text.out.indexOf("Total : 4,5"), dupont = text.out.indexOf("1,5 / 2"),
                    martin = text.out.indexOf("0,5 / 2");
    EXPECT_TRUE(bernard >= 0 && bernard < dupont && dupont < martin) << text.out.toStdString();
}

TEST_F(ReturnCopies, CommentsOnlyWhenAsked)
{
    const QString pdf = dir.filePath("classe.pdf");
    for (const bool comments : {false, true}) {
        SCOPED_TRACE(comments);
        sheets::ReturnOptions options{pdf, true, comments};
        (void)give_back(options);
        const ToolRun text = run(QStringLiteral("pdftotext"), {pdf, "-"});
        // The fixture's barême gives every question the comment "Question Qn".
        EXPECT_EQ(text.out.contains("Question Q3"), comments) << text.out.toStdString();
    }
}

TEST_F(ReturnCopies, AStopKeepsWholeFilesOnly)
{
    // Stopped on the first page of the second candidate: the first file stays whole, no other.
    const QString folder = dir.filePath("rendues");
    const auto stop_at = [](int page) { return [page](int done, int) { return done < page; }; };
    const sheets::ReturnSummary summary = give_back({folder}, stop_at(3));
    EXPECT_TRUE(summary.stopped);
    EXPECT_EQ(summary.copies, 1);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"BERNARD Léa.pdf"});
    EXPECT_EQ(pages_rendered(QDir(folder).filePath("BERNARD Léa.pdf"), dir.path()), 2);

    // One file for the class: stopped, the file there before is left as it was.
    const QString pdf = dir.filePath("classe.pdf");
    QFile before(pdf);
    ASSERT_TRUE(before.open(QIODevice::WriteOnly) && before.write("avant") == 5);
    before.close();
    const sheets::ReturnSummary one = give_back({pdf, true}, stop_at(5));
    EXPECT_TRUE(one.stopped);
    EXPECT_TRUE(one.files.isEmpty());
    EXPECT_EQ(one.copies, 0);
    QFile after(pdf);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), "avant");
    EXPECT_EQ(QDir(dir.path()).entryList({"classe*"}, QDir::Files | QDir::Hidden), QStringList{"classe.pdf"});
}

TEST_F(ReturnCopies, AFolderThatCannotBeMadeIsRefusedInFrench)
{
    const QString file = dir.filePath("occupé");
    QFile taken(file);
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    const auto summary = sheets::return_copies(*correction, {file + "/rendues"});
    ASSERT_FALSE(summary.ok());
    EXPECT_TRUE(summary.error().description.contains("ne peut pas être écrit")) << summary.message().toStdString();
}

TEST_F(ReturnCopies, AnExamWithoutScannedPagesIsRefused)
{
    const QString exam = make_exam(dir.path(), QStringLiteral("vide"), 2, 2);
    auto empty = open_exam(exam);
    ASSERT_TRUE(empty);
    const auto summary = sheets::return_copies(*empty, {dir.filePath("rendues")});
    ASSERT_FALSE(summary.ok());
    EXPECT_EQ(summary.error().description, "Aucune copie scannée n'est classée sous un candidat.");
    EXPECT_FALSE(QDir(dir.filePath("rendues")).exists());
}

// A page that cannot be read is listed and left out; the candidate's other pages and the other
// candidates are given back. A candidate none of whose pages can be read gets no file.
TEST_F(ReturnCopies, AnUnreadablePageIsListedAndTheOthersGoOn)
{
    damage(QStringLiteral("BERNARD Léa"), 2, QStringLiteral("M11 = 1e-4, M22 = 1e-4"));
    damage(QStringLiteral("DUPONT Marie"), 1, QStringLiteral("Image = CAST('pas une image' AS BLOB)"));
    const QStringList unreadable{
        QStringLiteral("La page 2 de la copie de BERNARD Léa est illisible : L'échelle de la transformation de la page n'est celle d'aucun scan."),
        QStringLiteral("La page 1 de la copie de DUPONT Marie est illisible dans l'examen.")};

    const QString folder = dir.filePath("rendues");
    const sheets::ReturnSummary summary = give_back({folder});
    EXPECT_EQ(summary.unreadable, unreadable);
    EXPECT_EQ(summary.copies, 3);
    EXPECT_EQ(summary.pages, 4);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), (QStringList{"BERNARD Léa.pdf", "DUPONT Marie.pdf", "MARTIN Paul.pdf"}));
    EXPECT_EQ(pages_rendered(QDir(folder).filePath("BERNARD Léa.pdf"), dir.path()), 1);
    EXPECT_EQ(pages_rendered(QDir(folder).filePath("DUPONT Marie.pdf"), dir.path()), 1);
    EXPECT_EQ(pages_rendered(QDir(folder).filePath("MARTIN Paul.pdf"), dir.path()), 2);
    // DUPONT Marie's one page is her page 2: its Q3, then the total and the mark on 20 (8,33), on
    // the first page given back.
    EXPECT_EQ(marks_read_back(QDir(folder).filePath("DUPONT Marie.pdf")), (QStringList{"0 / 2", "2,5 / 6", "8,33 / 20"}));

    const QString pdf = dir.filePath("classe.pdf");
    const sheets::ReturnSummary one = give_back({pdf, true});
    EXPECT_EQ(one.unreadable, unreadable);
    EXPECT_EQ(one.files, QStringList{pdf});
    EXPECT_EQ(one.copies, 3);
    EXPECT_EQ(pages_rendered(pdf, dir.path()), 4);

    damage(QStringLiteral("MARTIN Paul"), 1, QStringLiteral("Dx = 9e999"));
    damage(QStringLiteral("MARTIN Paul"), 2, QStringLiteral("Image = CAST('pas une image' AS BLOB)"));
    const QString again = dir.filePath("encore");
    const sheets::ReturnSummary without_martin = give_back({again});
    EXPECT_EQ(without_martin.unreadable.size(), 4);
    EXPECT_EQ(without_martin.copies, 2);
    EXPECT_EQ(QDir(again).entryList(QDir::Files), (QStringList{"BERNARD Léa.pdf", "DUPONT Marie.pdf"}));
}
