// "Fichier ▸ Exporter les copies corrigées..." through the marking window: the dialog's folder,
// one PDF per candidate or one for the class, the outcome told, a dialog cancelled.
#include "windows/marking/form_correction.h"
#include "windows/scan/return_copies_dialog.h"

#include "correction/correction.h"
#include "dialog_hooks.h"
#include "scan_fixture.h"
#include "sheets/answer_sheets.h"
#include "sheets_exam.h"
#include "scan/sheet_layout.h"
#include "store/server/server_passwords.h"
#include "window_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QDir>
#include <QLineEdit>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QRadioButton>
#include <QTest>

namespace returned_window_test {

// Two candidates printed, scanned clean and imported; a third added afterwards has no page.
class ReturnWindowTest : public WindowTest {
protected:
    // Handed to the window's constructor in SetUp.
    ServerPasswords passwords;
    // Null until SetUp has shown the window.
    Form_correction* window = nullptr;

    void SetUp() override
    {
        const QString mdb = sheets_test::make_exam(tmp.path(), "bac", 2, 2);
        {
            auto correction = sheets_test::open_exam(mdb);
            ASSERT_TRUE(correction);
            sheets::PrintOptions options;
            options.file = tmp.filePath("copies.pdf");
            ASSERT_TRUE(sheets::print_copies(*correction, options).ok());
            // The printed copies are rasterised at 150 dpi and written back as a scan. Importing
            // them files 4 pages: 2 candidates of 2 pages each.
            scan_test::write_scan_pdf(tmp.filePath("scan.pdf"), scan_test::rasterise(options.file, 150), 150);
            const auto imported = sheets::import_scans(*correction, tmp.filePath("scan.pdf"));
            ASSERT_TRUE(imported.ok() && imported->filed == 4) << imported.message().toStdString();
            // This candidate, added after the import, has no scanned page. The outcome message
            // names her for that reason.
            ASSERT_TRUE(correction->add_candidate("BERNARD Léa").ok());
            ASSERT_TRUE(correction->select("DUPONT Marie") && correction->write_mark(0, 1.5f).ok());
        }
        window = show_window<Form_correction>({800, 600}, settings, passwords);
        window->open_correction(mdb);
        // Earlier messages are dropped, so each test counts only those from its export.
        dialogs.messages.clear();
    }

    // The menu's entry, the dialog handled by `answer`; the folder it proposed.
    QString export_copies(const std::function<void(ReturnCopiesDialog*)>& answer)
    {
        QString proposed;
        // The hook is registered before the menu entry is triggered, because the dialog opens
        // within trigger(). The folder is read before `answer` can change it.
        when_dialog_opens<ReturnCopiesDialog>([&](ReturnCopiesDialog* dialog) {
            proposed = dialog->folder->text();
            answer(dialog);
        });
        window->menu_fichier[Form_correction::kReturnEntry]->trigger();
        return proposed;
    }
};

// A failed load is recorded by EXPECT, yet the page count is still returned.
int returned_pages(const QString& pdf)
{
    QPdfDocument document;
    EXPECT_EQ(document.load(pdf), QPdfDocument::Error::None) << pdf.toStdString();
    return document.pageCount();
}

} // namespace returned_window_test

using namespace returned_window_test;

TEST_F(ReturnWindowTest, OnePdfPerCandidateInTheFolderProposed)
{
    // Return accepts the dialog as proposed, which gives one PDF per candidate in the proposed
    // folder.
    const QString proposed = export_copies([](ReturnCopiesDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Return); });
    const QString folder = tmp.filePath("bac - copies corrigées");
    EXPECT_EQ(proposed, QDir::toNativeSeparators(folder));
    // Only two files appear, because BERNARD Léa has no scanned page.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), (QStringList{"DUPONT Marie.pdf", "MARTIN Paul.pdf"}));
    // Each copy keeps its 2 scanned pages.
    EXPECT_EQ(returned_pages(QDir(folder).filePath("DUPONT Marie.pdf")), 2);
    ASSERT_EQ(dialogs.messages.size(), 1u) << dialogs.texts().join('\n').toStdString();
    // The message's two sentences are separated by "\r\n".
    EXPECT_EQ(dialogs.messages.back().text, "2 copies écrites dans le dossier « " + QDir::toNativeSeparators(folder)
                                                + " ».\r\nSans page scannée, pas de copie pour : BERNARD Léa.");
    EXPECT_TRUE(dialogs.file_requests.empty()) << "the folder is the dialog's";
}

TEST_F(ReturnWindowTest, OneFileForTheClassIsAskedThroughTheFileDialog)
{
    const QString pdf = tmp.filePath("classe.pdf");
    // The queued path is the answer given to the file dialog that the one-file choice opens.
    dialogs.file_answers.push_back(pdf);
    export_copies([](ReturnCopiesDialog* dialog) {
        dialog->one_file->click();
        dialog->comments->click();
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    ASSERT_EQ(dialogs.file_requests.size(), 1u);
    EXPECT_EQ(dialogs.file_requests.back().initial_name, "bac - copies corrigées.pdf");
    // 4 pages: two copies of two pages, in the one file.
    EXPECT_EQ(returned_pages(pdf), 4);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages.back().text.startsWith("2 copies (4 pages) dans le fichier")) << dialogs.messages.back().text.toStdString();
}

TEST_F(ReturnWindowTest, ACancelledDialogWritesNothing)
{
    // Escape rejects the dialog, so neither the folder nor a message may appear.
    export_copies([](ReturnCopiesDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    EXPECT_FALSE(QDir(tmp.filePath("bac - copies corrigées")).exists());
    EXPECT_TRUE(dialogs.messages.empty());

    // A folder emptied in the dialog cannot be taken.
    bool enabled = true;
    export_copies([&enabled](ReturnCopiesDialog* dialog) {
        dialog->folder->selectAll();
        QTest::keyClick(dialog->folder, Qt::Key_Delete);
        // The button is read while the dialog is still open. Rejecting it afterwards keeps this
        // check from exporting anything.
        enabled = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled();
        dialog->reject();
    });
    EXPECT_FALSE(enabled);
}

namespace returned_window_test {

// MARTIN Paul's page 2 never reached the copier; DUPONT Marie's copy is whole.
class PageNeverScannedTest : public WindowTest {
protected:
    ServerPasswords passwords;
    Form_correction* window = nullptr;

    void SetUp() override
    {
        const QString mdb = sheets_test::make_exam(tmp.path(), "bac", 2, 2);
        {
            auto correction = sheets_test::open_exam(mdb);
            ASSERT_TRUE(correction);
            sheets::PrintOptions options;
            options.file = tmp.filePath("copies.pdf");
            ASSERT_TRUE(sheets::print_copies(*correction, options).ok());
            QList<QImage> pages = scan_test::rasterise(options.file, 150);
            ASSERT_EQ(pages.size(), 4);
            // Dropping the fourth page leaves 3 to file, and MARTIN Paul's copy loses its second
            // page.
            pages.removeLast(); // copy 2, page 2
            scan_test::write_scan_pdf(tmp.filePath("scan.pdf"), pages, 150);
            const auto imported = sheets::import_scans(*correction, tmp.filePath("scan.pdf"));
            ASSERT_TRUE(imported.ok() && imported->filed == 3) << imported.message().toStdString();
            ASSERT_TRUE(correction->select("DUPONT Marie"));
            // DUPONT Marie gets marks for questions 0 to 2. MARTIN Paul gets only 0 and 1, so his
            // Q3 shows "—".
            for (int q = 0; q < 3; ++q)
                ASSERT_TRUE(correction->write_mark(q, 1.5f).ok());
            ASSERT_TRUE(correction->select("MARTIN Paul"));
            ASSERT_TRUE(correction->write_mark(0, 1).ok() && correction->write_mark(1, 2).ok());
        }
        window = show_window<Form_correction>({800, 600}, settings, passwords);
        window->open_correction(mdb);
        dialogs.messages.clear();
        // This fixture exports in SetUp, so each test only reads the files written.
        when_dialog_opens<ReturnCopiesDialog>([](ReturnCopiesDialog* dialog) {
            dialog->comments->click();
            QTest::keyClick(dialog, Qt::Key_Return);
        });
        window->menu_fichier[Form_correction::kReturnEntry]->trigger();
    }
    QString returned(const QString& reference) const { return tmp.filePath("bac - copies corrigées/" + reference + ".pdf"); }
};

QString page_text(const QString& pdf, int page)
{
    QPdfDocument document;
    EXPECT_EQ(document.load(pdf), QPdfDocument::Error::None) << pdf.toStdString();
    // simplified() folds line breaks and runs of spaces into single spaces, so the phrases
    // searched for match across the PDF's line breaks.
    return document.getAllText(page).text().simplified();
}

// A page missing from the copy is said on its first page, with the marks of its questions.
TEST_F(PageNeverScannedTest, TheFirstPageSaysWhichPageWasNeverScanned)
{
    // A single page is returned, because the missing page is not part of the copy.
    EXPECT_EQ(returned_pages(returned("MARTIN Paul")), 1);
    const QString text = page_text(returned("MARTIN Paul"), 0);
    EXPECT_TRUE(text.contains(QString::fromUtf8("page 2 non scannée"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8("Q3 : — / 2"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8("incomplète"))) << text.toStdString();
    // A whole copy says neither.
    const QString whole = page_text(returned("DUPONT Marie"), 0);
    EXPECT_FALSE(whole.contains(QString::fromUtf8("non scannée"))) << whole.toStdString();
    EXPECT_FALSE(whole.contains(QString::fromUtf8("incomplète"))) << whole.toStdString();
}

// The mark and the comment are written over the question's printed words, which stay readable:
// no pale ground hides them.
TEST_F(PageNeverScannedTest, TheMarkAndCommentHideNothingUnderThem)
{
    QPdfDocument document;
    ASSERT_EQ(document.load(returned("DUPONT Marie")), QPdfDocument::Error::None);
    // At 2 pixels per point, the labels rectangle of 44 × 12 points spans 88 × 24 = 2112 pixels
    // sampled.
    constexpr int kScale = 2; // pixels per point
    const QSizeF paper = document.pagePointSize(0);
    const QImage page = document.render(0, (paper * kScale).toSize()).convertToFormat(QImage::Format_RGB32);
    // Q1's box on the sheet, as the printout placed the subject's rectangle (120, 300)–(1120, 580).
    const QRectF box = scan::sheet_layout(paper, scan_test::kSubjectSize, 1).subject_to_sheet.mapRect(QRectF(120, 300, 1000, 280));
    // The mark at the box's top right: the end of the printed question's first line runs under it.
    const QRectF labels(box.right() - 48, box.top() + 3, 44, 12);
    int dark = 0;
    for (int y = int(labels.top() * kScale); y < int(labels.bottom() * kScale); ++y)
        for (int x = int(labels.left() * kScale); x < int(labels.right() * kScale); ++x) {
            const QColor c = page.pixelColor(x, y);
            // A pixel counts as dark only when all three channels are under 100. The red marks
            // keep a high red channel, so they are not counted.
            dark += c.red() < 100 && c.green() < 100 && c.blue() < 100; // black print, not the red marks
        }
    // Fewer than 21 dark pixels would mean the printed words under the mark are covered.
    EXPECT_GT(dark, 20) << "the printed words under the mark are washed out";
}

} // namespace returned_window_test
