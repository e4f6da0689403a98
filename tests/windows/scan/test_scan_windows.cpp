// The answer sheets through the marking window: the print dialog and its PDF, the import of that
// PDF as a copier gives it back (progress, summary, a second import, a stop), bad files.
#include "windows/marking/form_correction.h"
#include "windows/marking/form_saisie_candidat.h"
#include "windows/scan/print_copies_dialog.h"
#include "windows/scan/scan_import.h"

#include "correction/correction.h"
#include "degrade.h"
#include "scan/page_recognition.h"
#include "scan/scan_source.h"
#include "dialog_hooks.h"
#include "fixtures.h"
#include "scan_fixture.h"
#include "sheets_exam.h"
#include "store/server/server_passwords.h"
#include "window_fixture.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPdfDocument>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <iostream>

namespace {

constexpr int kScanDpi = 200;
constexpr uint64_t kOtherExamId = 12345678901;

int pdf_pages(const QString& pdf)
{
    QPdfDocument document;
    EXPECT_EQ(document.load(pdf), QPdfDocument::Error::None) << pdf.toStdString();
    return document.pageCount();
}

QImage white_page(QSize size)
{
    QImage page(size, QImage::Format_Grayscale8);
    page.fill(255);
    return page;
}

// The counts of a summary's line, in its order: filed, blank, already, doubles, other exam, unrecognised.
QList<int> summary_counts(const QString& text)
{
    static const QRegularExpression line(
        QStringLiteral("Pages classées : (\\d+) ; versos blancs : (\\d+) ; déjà importées : (\\d+) ; doublons : (\\d+) ; "
                       "autre examen : (\\d+) ; non reconnues : (\\d+)"));
    const QRegularExpressionMatch match = line.match(text);
    QList<int> counts;
    for (int i = 1; match.hasMatch() && i <= 6; ++i)
        counts << match.captured(i).toInt();
    return counts;
}

} // namespace

class ScanWindowTest : public WindowTest {
protected:
    ServerPasswords passwords;
    Form_correction* window = nullptr;

    QString mdb() const { return tmp.filePath("bac.mdb"); }

    void SetUp() override
    {
        ASSERT_EQ(sheets_test::make_exam(tmp.path(), "bac", 0), mdb());
        window = show_window<Form_correction>({800, 600}, settings, passwords);
        window->open_correction(mdb());
        dialogs.messages.clear();
    }

    std::unique_ptr<Correction> open_again() const { return sheets_test::open_exam(mdb()); }

    // "Imprimer les copies-réponses..." → `blank` blank copies (0: one per candidate) into `pdf`;
    // the numbering the dialog showed.
    QString print(int blank, const QString& pdf)
    {
        QString numbering;
        when_dialog_opens<PrintCopiesDialog>([&numbering, blank](PrintCopiesDialog* dialog) {
            if (blank > 0) {
                dialog->blank_count->selectAll();
                QTest::keyClicks(dialog->blank_count, QString::number(blank));
            } else {
                dialog->per_candidate->click();
            }
            numbering = dialog->numbering->text();
            QTest::keyClick(dialog, Qt::Key_Return);
        });
        dialogs.file_answers.push_back(pdf);
        window->menu_fichier[Form_correction::kPrintEntry]->trigger();
        return numbering;
    }

    // "Importer des copies scannées..." of `path`; the message it ended with.
    QString import(const QString& path)
    {
        dialogs.messages.clear();
        dialogs.file_answers.push_back(path);
        window->menu_fichier[Form_correction::kImportEntry]->trigger();
        EXPECT_EQ(dialogs.messages.size(), 1u) << dialogs.texts().join('\n').toStdString();
        return dialogs.messages.empty() ? QString() : dialogs.messages.back().text;
    }

    // The printed PDF as the copier gives it back, degraded page by page.
    QList<QImage> scanned(const QString& pdf, unsigned seed)
    {
        std::mt19937 random(seed);
        QList<QImage> pages;
        const QList<QImage> clean = scan_test::rasterise(pdf, kScanDpi);
        for (int i = 0; i < clean.size(); ++i)
            pages << scan_test::degrade(clean[i], scan_test::copier_faults(random, i), kScanDpi, seed + i);
        return pages;
    }

    // Every page the exam keeps is whole: its image reads to its end, and its hash is that of
    // the page read from `scans`.
    void expect_pages_whole(int expected, const QString& scans = {})
    {
        auto correction = open_again();
        ASSERT_TRUE(correction);
        auto pages = correction->scanned_pages();
        ASSERT_TRUE(pages.ok()) << pages.message().toStdString();
        EXPECT_EQ(pages->size(), expected);
        auto source = scan::open_scan_source(scans);
        for (const ScannedPage& page : *pages) {
            auto bytes = correction->scanned_page_bytes(page.id);
            ASSERT_TRUE(bytes.ok()) << bytes.message().toStdString();
            EXPECT_TRUE(scan::decode_kept_page(*bytes, page.source_index).ok()) << page.source_index;
            ASSERT_TRUE(source.ok());
            EXPECT_EQ(scan::page_hash((*source)->read_page(page.source_index - 1).value()), page.hash) << page.source_index;
        }
    }
};

// The dialog numbers the copies after those printed; the PDF holds every page of every copy.
TEST_F(ScanWindowTest, PrintsNamedThenBlankCopiesNumberedAfterThosePrinted)
{
    {
        auto correction = open_again();
        ASSERT_TRUE(correction);
        ASSERT_TRUE(correction->add_candidates(sheets_test::candidates().mid(0, 2)).ok());
    }
    window->open_correction(mdb());
    dialogs.messages.clear();

    const QString named = tmp.filePath("nommées.pdf");
    EXPECT_EQ(print(0, named), "Copies numérotées de 1 à 2.");
    EXPECT_EQ(dialogs.texts(), QStringList{"2 copies écrites dans le fichier " + named + "."});
    EXPECT_EQ(pdf_pages(named), 4); // 2 copies of 2 pages

    dialogs.messages.clear();
    const QString blank = tmp.filePath("vierges.pdf");
    EXPECT_EQ(print(3, blank), "Copies numérotées de 3 à 5.");
    EXPECT_EQ(dialogs.texts(), QStringList{"3 copies écrites dans le fichier " + blank + "."});
    EXPECT_EQ(pdf_pages(blank), 6);
    EXPECT_EQ(dialogs.file_requests.back().default_extension, "pdf");

    // A reprint for the class: the two named before keep 1 and 2, the newcomer follows the blank ones.
    {
        auto correction = open_again();
        ASSERT_TRUE(correction);
        ASSERT_TRUE(correction->add_candidate(sheets_test::candidates()[2]).ok());
    }
    window->open_correction(mdb());
    dialogs.messages.clear();
    const QString again = tmp.filePath("classe.pdf");
    EXPECT_EQ(print(0, again), "2 copies déjà imprimées gardent leur numéro ; la nouvelle est numérotée 6.");
    EXPECT_EQ(dialogs.texts(), QStringList{"3 copies écrites dans le fichier " + again + "."});
    EXPECT_EQ(pdf_pages(again), 6);
}

TEST_F(ScanWindowTest, TheDialogOffersBlankCopiesOnlyWhenThereIsNoCandidateAndAtMost2000)
{
    bool per_candidate = true;
    QList<int> copies;
    QString numbering;
    when_dialog_opens<PrintCopiesDialog>([&](PrintCopiesDialog* dialog) {
        per_candidate = dialog->per_candidate->isEnabled();
        for (const char* typed : {"2001", "2000"}) {
            dialog->blank_count->selectAll();
            QTest::keyClicks(dialog->blank_count, typed);
            copies << dialog->blank_copies();
        }
        numbering = dialog->numbering->text();
        dialog->reject();
    });
    window->menu_fichier[Form_correction::kPrintEntry]->trigger();
    EXPECT_FALSE(per_candidate);
    EXPECT_EQ(copies, (QList<int>{200, 2000})); // the fourth digit of 2001 is refused
    EXPECT_EQ(numbering, "Copies numérotées de 1 à 2000.");
    EXPECT_TRUE(dialogs.file_requests.empty()) << "cancelled: no file asked";
}

// A PDF that cannot be written is told under its name; a printing stopped writes and records
// nothing: the next copies are numbered from 1 again.
TEST_F(ScanWindowTest, AFailedOrStoppedPrintingWritesAndRecordsNothing)
{
    const QString nowhere = tmp.filePath("absent/copies.pdf");
    print(2, nowhere);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.startsWith("Erreur lors de l'impression des copies-réponses dans le fichier : " + nowhere + "\r\n"))
        << dialogs.messages[0].text.toStdString();
    EXPECT_EQ(dialogs.messages[0].icon, UserDialogs::Icon::Critical);

    dialogs.messages.clear();
    QTimer stop;
    QObject::connect(&stop, &QTimer::timeout, [&] {
        auto* progress = window->findChild<QProgressDialog*>("work_progress");
        if (progress && progress->isVisible() && progress->value() >= 1) {
            stop.stop();
            progress->findChild<QPushButton*>()->click();
        }
    });
    stop.start(5);
    const QString stopped = tmp.filePath("arrêtées.pdf");
    print(500, stopped);
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join('\n').toStdString();
    EXPECT_FALSE(QFile::exists(stopped));
    EXPECT_EQ(print(3, tmp.filePath("vierges.pdf")), "Copies numérotées de 1 à 3.");
}

// The printed copies scanned back with a page twice, a blank back, a page without codes and two
// pages of another exam: one summary with each count; a second import files nothing again.
TEST_F(ScanWindowTest, AnImportOfThePrintedCopiesEndsWithItsSummary)
{
    const QString printed = tmp.filePath("copies.pdf");
    print(3, printed);
    QList<QImage> pages = scanned(printed, 7);
    ASSERT_EQ(pages.size(), 6);
    const QString other = tmp.filePath("autre.pdf");
    scan_test::print_exam(other, scan_test::exam_request(kOtherExamId, 1, 2));
    QList<QImage> others = scanned(other, 11);
    std::mt19937 random(3);
    pages.insert(2, white_page(pages[0].size()));
    pages << scan_test::degrade(scan_test::rasterise(printed, kScanDpi)[0], scan_test::copier_faults(random, 0), kScanDpi, 99)
          << others[0] << others[1] << scan_test::subject_page(1).convertToFormat(QImage::Format_Grayscale8);
    const QString scans = tmp.filePath("scans.pdf");
    scan_test::write_scan_pdf(scans, pages, kScanDpi);

    EXPECT_EQ(import(scans), "Import de « scans.pdf » terminé.\r\n"
                             "Pages classées : 6 ; versos blancs : 1 ; déjà importées : 0 ; doublons : 1 ; autre examen : 2 ; "
                             "non reconnues : 1\r\n"
                             "Pages d'un autre examen (numéro 12345678901) : refusées.");
    EXPECT_EQ(dialogs.messages.back().icon, UserDialogs::Icon::Warning);
    const UserDialogs::FileRequest& asked = dialogs.file_requests.back();
    EXPECT_EQ(asked.filter, "Copies scannées (*.pdf *.tif *.tiff *.jpg *.jpeg *.png)");
    EXPECT_EQ(asked.initial_dir, tmp.path()) << "the correction's folder";
    EXPECT_EQ(asked.initial_name, "");
    EXPECT_TRUE(asked.must_exist);
    expect_pages_whole(8, scans); // filed, the double and the page not recognised

    EXPECT_EQ(import(scans), "Import de « scans.pdf » terminé.\r\n"
                             "Pages classées : 0 ; versos blancs : 1 ; déjà importées : 8 ; doublons : 0 ; autre examen : 2 ; "
                             "non reconnues : 0\r\n"
                             "Pages d'un autre examen (numéro 12345678901) : refusées.");
    expect_pages_whole(8, scans);
}

// A picture chosen stands for the copier's folder of pictures; a damaged one is listed with why.
TEST_F(ScanWindowTest, APictureChosenImportsItsFolderAndADamagedPageIsListed)
{
    const QString printed = tmp.filePath("copies.pdf");
    print(2, printed);
    const QList<QImage> pages = scanned(printed, 5);
    ASSERT_TRUE(QDir(tmp.path()).mkdir("copieur"));
    for (int i = 0; i < pages.size(); ++i)
        ASSERT_TRUE(pages[i].save(tmp.filePath(QStringLiteral("copieur/scan%1.png").arg(i + 1))));
    const QByteArray png = file_bytes(tmp.filePath("copieur/scan1.png"));
    write_bytes(tmp.filePath("copieur/scan10.png"), png.left(png.size() / 3));

    EXPECT_EQ(import(tmp.filePath("copieur/scan2.png")),
              "Import de « copieur » terminé.\r\n"
              "Pages classées : 4 ; versos blancs : 0 ; déjà importées : 0 ; doublons : 0 ; autre examen : 0 ; non reconnues : 1\r\n"
              "Pages illisibles, comptées non reconnues :\r\n"
              "– page 5 : La page 5 est illisible (abîmée ou incomplète).");
}

// While pages are read the dialog says how many of how many and how fast, and the window goes on
// painting: a timer of the window's thread is never held long.
TEST_F(ScanWindowTest, TheProgressCountsThePagesAndTheWindowStaysResponsive)
{
    const QString printed = tmp.filePath("copies.pdf");
    print(6, printed);
    const QString scans = tmp.filePath("scans.pdf");
    scan_test::write_scan_pdf(scans, scan_test::rasterise(printed, kScanDpi), kScanDpi);

    QStringList labels;
    QElapsedTimer clock;
    qint64 last = -1;
    QList<qint64> frames; // between two ticks of a 5 ms timer, in µs
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (auto* progress = window->findChild<QProgressDialog*>("work_progress"); progress && progress->isVisible()) {
            if (last >= 0)
                frames << clock.nsecsElapsed() / 1000 - last;
            last = clock.nsecsElapsed() / 1000;
            if (labels.isEmpty() || labels.back() != progress->labelText())
                labels << progress->labelText();
        }
    });
    clock.start();
    tick.start(5);
    EXPECT_EQ(summary_counts(import(scans)), (QList<int>{12, 0, 0, 0, 0, 0}));
    tick.stop();

    ASSERT_FALSE(frames.isEmpty());
    std::sort(frames.begin(), frames.end());
    const double p99 = frames[frames.size() * 99 / 100] / 1000.0, longest = frames.back() / 1000.0;
    std::cout << "frames during the import (ms): median " << frames[frames.size() / 2] / 1000.0 << ", p99 " << p99
              << ", longest " << longest << " over " << frames.size() << "\n";
    // A frame within 50 ms; a busy machine may take the thread away once in a while, never for long.
    EXPECT_LT(p99, 50) << "the window's thread was held";
    EXPECT_LT(longest, 250) << "the window's thread was held";
    const QRegularExpression paced(QStringLiteral("^Pages lues : (\\d+) sur 12 — \\d+(,\\d)? pages par seconde$"));
    int paced_labels = 0;
    for (const QString& label : labels) {
        paced_labels += paced.match(label).hasMatch();
        EXPECT_TRUE(paced.match(label).hasMatch() || label == "Lecture de « scans.pdf »…" || label == "Pages lues : 0 sur 12")
            << label.toStdString();
    }
    EXPECT_GE(paced_labels, 2) << labels.join('\n').toStdString();
}

// "Annuler", Escape or the dialog's close button stop after the page being stored: what is kept is
// whole, and an import of the same file afterwards finds it there and files the rest.
class ScanStopTest : public ScanWindowTest, public testing::WithParamInterface<int> {};

TEST_P(ScanStopTest, AStoppedImportKeepsWholePagesAndTheNextOneFilesTheRest)
{
    const QString printed = tmp.filePath("copies.pdf");
    print(6, printed);
    const QString scans = tmp.filePath("scans.pdf");
    scan_test::write_scan_pdf(scans, scan_test::rasterise(printed, kScanDpi), kScanDpi);

    QTimer stop;
    QObject::connect(&stop, &QTimer::timeout, [&] {
        auto* progress = window->findChild<QProgressDialog*>("work_progress");
        if (!progress || !progress->isVisible() || progress->value() < 1)
            return;
        stop.stop();
        if (GetParam() == 0)
            progress->findChild<QPushButton*>()->click();
        else if (GetParam() == 1)
            QTest::keyClick(progress, Qt::Key_Escape);
        else
            progress->close();
        EXPECT_TRUE(progress->isVisible()) << "shown until the page being stored ends";
    });
    stop.start(5);
    const QString text = import(scans);
    EXPECT_TRUE(text.startsWith("Import de « scans.pdf » arrêté : les pages lues jusque-là sont gardées.\r\n")) << text.toStdString();
    const QList<int> counts = summary_counts(text);
    ASSERT_EQ(counts.size(), 6) << text.toStdString();
    const int kept = counts[0];
    EXPECT_GE(kept, 1);
    EXPECT_LT(kept, 12) << "stopped before the end";
    EXPECT_EQ(counts.mid(1), (QList<int>{0, 0, 0, 0, 0}));
    expect_pages_whole(kept, scans);

    EXPECT_EQ(summary_counts(import(scans)), (QList<int>{12 - kept, 0, kept, 0, 0, 0}));
    expect_pages_whole(12, scans);
}

INSTANTIATE_TEST_SUITE_P(Stop, ScanStopTest, testing::Values(0, 1, 2));

// A page whose forms draw forms four times over renders for ever: "Annuler" ends the import within
// a second all the same, and nothing is kept.
TEST_F(ScanWindowTest, AnnulerEndsAPageThatRendersForEverWithinASecond)
{
    print(1, tmp.filePath("copie.pdf"));
    const QString scans = tmp.filePath("sans_fin.pdf");
    write_bytes(scans, scan_test::nested_forms_pdf());

    QElapsedTimer since_click;
    QTimer stop;
    QObject::connect(&stop, &QTimer::timeout, [&] {
        auto* progress = window->findChild<QProgressDialog*>("work_progress");
        if (!progress || !progress->isVisible())
            return;
        stop.stop();
        since_click.start();
        progress->findChild<QPushButton*>()->click();
    });
    stop.start(300);
    const QString text = import(scans);
    EXPECT_LT(since_click.elapsed(), 1000);
    EXPECT_EQ(text, "Import de « sans_fin.pdf » arrêté : les pages lues jusque-là sont gardées.\r\n"
                    "Pages classées : 0 ; versos blancs : 0 ; déjà importées : 0 ; doublons : 0 ; autre examen : 0 ; "
                    "non reconnues : 0");
    expect_pages_whole(0);
}

// The disk fills up at the third page: the message names the correction, and the blank copy
// filed before the error holds its candidate, shown in the window.
TEST_F(ScanWindowTest, AnErrorHalfWayNamesTheCorrectionAndTheCopyFiledGetsItsCandidate)
{
    const QString printed = tmp.filePath("vierges.pdf");
    print(2, printed);
    const QString scans = tmp.filePath("scans.pdf");
    scan_test::write_scan_pdf(scans, scan_test::rasterise(printed, kScanDpi), kScanDpi);
    const qint64 full = sheets_test::size_full_after(mdb(), scans, 2);
    ASSERT_GT(full, 0);

    QString text;
    {
        const sheets_test::FileSizeLimit disk(full);
        text = import(scans);
    }
    EXPECT_TRUE(text.startsWith("Erreur lors de l'import des copies scannées : " + mdb() + "\r\n")) << text.toStdString();
    EXPECT_EQ(dialogs.messages.back().icon, UserDialogs::Icon::Critical);
    EXPECT_EQ(window->Combo_candidat->findText("Copie 1"), window->Combo_candidat->count() - 1);
    auto correction = open_again();
    ASSERT_TRUE(correction);
    EXPECT_EQ(correction->references().last(), "Copie 1");
    EXPECT_EQ(correction->scanned_pages()->size(), 2);
}

// A file that is no scan: the French reason under the file's name, nothing filed.
TEST_F(ScanWindowTest, ABadFileIsRefusedInFrenchAndNothingIsFiled)
{
    const QString printed = tmp.filePath("copies.pdf");
    print(1, printed);
    const QByteArray pdf = file_bytes(printed);
    struct Case {
        QString name;
        QByteArray bytes;
        QString reason;
    };
    const QList<Case> cases{
        {"lettre.pdf", "Bonjour, voici les copies.", "Le fichier « lettre.pdf » n'est ni un PDF, ni un TIFF, ni une image JPEG ou PNG : il ne peut pas être importé."},
        {"vide.pdf", {}, "Le fichier « vide.pdf » n'est ni un PDF, ni un TIFF, ni une image JPEG ou PNG : il ne peut pas être importé."},
        {"coupé.pdf", pdf.left(pdf.size() / 2), "Le fichier « coupé.pdf » n'est pas un PDF lisible (abîmé ou incomplet)."},
    };
    for (const Case& c : cases) {
        const QString path = tmp.filePath(c.name);
        write_bytes(path, c.bytes);
        const QString text = import(path);
        EXPECT_TRUE(text.startsWith("Erreur lors de l'import des copies scannées : " + path + "\r\n" + c.reason + " ("))
            << text.toStdString();
        EXPECT_EQ(dialogs.messages.back().icon, UserDialogs::Icon::Critical);
    }
    expect_pages_whole(0);
}

TEST(ImportProgressText, SaysThePagesAndTheirPace)
{
    LocaleScope french(QLocale::French);
    EXPECT_EQ(import_progress_text(0, 120, 0.4), "Pages lues : 0 sur 120");
    EXPECT_EQ(import_progress_text(12, 120, 2.0), "Pages lues : 12 sur 120 — 6 pages par seconde");
    EXPECT_EQ(import_progress_text(37, 120, 6.0), "Pages lues : 37 sur 120 — 6,2 pages par seconde");
}

// A stopped import that met two other exams and more unreadable pages than the box lists.
TEST(ImportSummaryText, NamesTheOtherExamsAndListsTenUnreadablePagesAtMost)
{
    sheets::ImportSummary summary;
    summary.filed = 3;
    summary.other_exam = 4;
    summary.unrecognised = 12;
    summary.other_exams = {11, 22};
    for (int page = 1; page <= 12; ++page)
        summary.unreadable << QStringLiteral("page %1 : abîmée").arg(page);
    summary.stopped = true;
    EXPECT_EQ(import_summary_text(summary, "/copieur/pile.pdf"),
              "Import de « pile.pdf » arrêté : les pages lues jusque-là sont gardées.\r\n"
              "Pages classées : 3 ; versos blancs : 0 ; déjà importées : 0 ; doublons : 0 ; autre examen : 4 ; non reconnues : 12\r\n"
              "Pages d'autres examens (numéros 11, 22) : refusées.\r\n"
              "Pages illisibles, comptées non reconnues :\r\n"
              "– page 1 : abîmée\r\n– page 2 : abîmée\r\n– page 3 : abîmée\r\n– page 4 : abîmée\r\n– page 5 : abîmée\r\n"
              "– page 6 : abîmée\r\n– page 7 : abîmée\r\n– page 8 : abîmée\r\n– page 9 : abîmée\r\n– page 10 : abîmée\r\n"
              "– et 2 autres.");
}

// A page filed from one code only is listed, so the teacher checks it.
TEST(ImportSummaryText, ListsThePagesFiledFromOneCode)
{
    sheets::ImportSummary summary;
    summary.filed = 2;
    summary.flagged = {QStringLiteral("page 2 : copie 1, page 1")};
    EXPECT_EQ(import_summary_text(summary, "/copieur/pile.pdf"),
              "Import de « pile.pdf » terminé.\r\n"
              "Pages classées : 2 ; versos blancs : 0 ; déjà importées : 0 ; doublons : 0 ; autre examen : 0 ; non reconnues : 0\r\n"
              "Pages classées d'après un seul code, à vérifier (« Pages non reconnues », « Classées ») :\r\n"
              "– page 2 : copie 1, page 1");
}

// Three blank copies printed, scanned back and imported hold "Copie 1" to "Copie 3", to identify.
// F3 shows each one's name box, cut from its page 1, above the candidate entry; the reference
// typed is completed from the class list, and the copy takes it as a rename.
TEST_F(ScanWindowTest, BlankCopiesAreNamedFromTheirNameBoxes)
{
    write_bytes(tmp.filePath("liste.txt"), "Dupont Marie\r\nDurand Paul\r\nMartin Lucie\r\n");
    EXPECT_FALSE(window->class_list().set_file(tmp.filePath("liste.txt")));
    const QString printed = tmp.filePath("vierges.pdf");
    print(3, printed);
    const QString scans = tmp.filePath("scans.pdf");
    scan_test::write_scan_pdf(scans, scanned(printed, 21), kScanDpi);
    EXPECT_EQ(summary_counts(import(scans)), (QList<int>{6, 0, 0, 0, 0, 0}));
    dialogs.messages.clear();

    const auto references = [this] {
        QStringList shown;
        for (int i = 0; i < window->Combo_candidat->count(); ++i)
            shown << window->Combo_candidat->itemText(i);
        return shown;
    };
    const auto f3 = [this] {
        // Offscreen, a closed dialog hands activation back to no window by itself.
        QApplication::setActiveWindow(window);
        window->Combo_question->setFocus();
        QTest::keyClick(window->Combo_question, Qt::Key_F3);
    };
    const auto progress = [this] {
        const QLabel* label = window->Label_progress;
        return label->toolTip().isEmpty() ? label->text() : label->toolTip(); // whole, even when cut
    };
    EXPECT_EQ(references(), (QStringList{"Copie 1", "Copie 2", "Copie 3"}));
    EXPECT_TRUE(progress().endsWith(QString::fromUtf8(" · Copies à identifier : 3"))) << progress().toStdString();

    const struct {
        const char* typed;
        const char* reference; // the class list's, chosen with the Down key
    } namings[] = {{"dup", "Dupont Marie"}, {"Ma", "Martin Lucie"}, {"durand", "Durand Paul"}};
    QStringList captions;
    for (const auto& naming : namings) {
        QSize picture;
        int dark = 0;
        when_dialog_opens<Form_saisie_candidat>([&](Form_saisie_candidat* dialog) {
            captions << dialog->windowTitle();
            if (dialog->Picture_nom->isVisible()) {
                const QImage box = dialog->Picture_nom->pixmap().toImage();
                picture = box.size();
                for (int y = 0; y < box.height(); ++y)
                    for (int x = 0; x < box.width(); ++x)
                        dark += qGray(box.pixel(x, y)) < 128;
            }
            EXPECT_GT(dialog->Text_candidat->y(), dialog->Picture_nom->geometry().bottom()) << "the entry below the box";
            QTest::keyClicks(dialog->Text_candidat, naming.typed);
            QTest::keyClick(dialog->Text_candidat, Qt::Key_Down);
            QTest::keyClick(dialog->List_candidats, Qt::Key_Return);
        });
        f3();
        // The box of 413 × 50 points (A4) at 1.4 pixels a point: its frame and printed caption dark.
        EXPECT_EQ(picture, QSize(578, 70)) << naming.reference;
        EXPECT_GT(dark, 578) << "at least the frame's two long sides";
        EXPECT_LT(dark, 578 * 70 / 4) << "mostly the white paper inside the box";
    }
    EXPECT_EQ(captions, (QStringList{"Identifier la copie 1", "Identifier la copie 2", "Identifier la copie 3"}));
    EXPECT_EQ(references(), (QStringList{"Dupont Marie", "Martin Lucie", "Durand Paul"}));
    EXPECT_FALSE(progress().contains("identifier")) << progress().toStdString();
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join('\n').toStdString();

    // Every copy named, F3 goes on to the copies incomplete: no entry opens.
    f3();
    EXPECT_EQ(window->Combo_candidat->currentText(), "Dupont Marie");

    auto correction = open_again();
    ASSERT_TRUE(correction);
    QList<std::pair<QString, QString>> renames;
    const QVector<Change> history = correction->history().value();
    for (const Change& change : history)
        if (change.kind == Change::Kind::Renamed)
            renames << std::pair{change.old_reference, change.reference};
    EXPECT_EQ(renames, (QList<std::pair<QString, QString>>{
                           {"Copie 1", "Dupont Marie"}, {"Copie 2", "Martin Lucie"}, {"Copie 3", "Durand Paul"}}));
    const QVector<PrintedCopy> copies = correction->printed_copies().value();
    EXPECT_EQ(copies.size(), 3);
    for (const PrintedCopy& copy : copies)
        EXPECT_NE(copy.candidate, 0) << copy.copy;
}
