// Importing a copier's scans of the program's own printed sheets: where every page was filed, a
// second import, another exam's pile, a stop, and bad files.
#include "sheets/answer_sheets.h"

#include "degrade.h"
#include "fixtures.h"
#include "scan/sheet_code.h"
#include "scan/sheet_layout.h"
#include "scan_fixture.h"
#include "sheets_exam.h"

#include "scan/page_recognition.h"
#include "scan/scan_source.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QtEndian>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <algorithm>
#include <random>
#include <tuple>

using namespace sheets_test;

namespace {

constexpr int kDpi = 200;

// What a page of the pile is: its copy and page, {0, 0} for a blank back, {-1, -1} for a sheet
// whose three codes were torn off.
struct Truth {
    int copy, page;
    bool operator==(const Truth&) const = default;
};

// Printed once for every test: each test imports into a copy of the printed correction.
struct Printed {
    QTemporaryDir dir;
    QString exam, other_exam;
    QString pile, clean, other;  // the scanned files
    QList<Truth> pile_truth;
    uint64_t other_id = 0;
};

void print_named(const QString& exam, const QString& pdf)
{
    auto correction = open_exam(exam);
    ASSERT_TRUE(correction);
    sheets::PrintOptions options;
    options.file = pdf;
    const auto printed = sheets::print_copies(*correction, options);
    ASSERT_TRUE(printed.ok()) << printed.message().toStdString();
}

// Three copies of two pages, scanned crooked, shifted, scaled, noisy and blurred, some upside
// down, with a blank back after each copy, the first page of copy 2 scanned twice and the last
// page of copy 3 scanned again with its codes torn off; shuffled.
void make_pile(Printed& p, const QList<QImage>& clean)
{
    std::mt19937 random(20261214u);
    QList<std::pair<QImage, Truth>> pile;
    for (int i = 0; i < clean.size(); ++i) {
        pile.append({scan_test::degrade(clean[i], scan_test::copier_faults(random, i), kDpi, unsigned(i)), {i / 2 + 1, i % 2 + 1}});
        if (i % 2 == 1) {
            QImage white(clean[i].size(), QImage::Format_Grayscale8);
            white.fill(255);
            pile.append({scan_test::degrade(white, scan_test::copier_faults(random, i), kDpi, unsigned(50 + i)), {0, 0}});
        }
    }
    pile.append({scan_test::degrade(clean[2], scan_test::copier_faults(random, 6), kDpi, 77u), {2, 1}});
    QImage torn = clean[5];
    const scan::SheetLayout layout = scan::sheet_layout(QSizeF(595, 842), scan_test::kSubjectSize, 2);
    for (const QRectF& code : layout.codes)
        scan_test::tear_off(torn, code, kDpi);
    pile.append({scan_test::degrade(torn, scan_test::copier_faults(random, 8), kDpi, 88u), {-1, -1}});
    std::shuffle(pile.begin(), pile.end(), random);
    QList<QImage> images;
    for (const auto& [image, truth] : pile) {
        images << image;
        p.pile_truth << truth;
    }
    scan_test::write_scan_pdf(p.pile, images, kDpi);
}

const Printed& printed()
{
    static Printed* p = [] {
        auto* p = new Printed;
        p->exam = make_exam(p->dir.path(), QStringLiteral("maths"));
        p->other_exam = make_exam(p->dir.path(), QStringLiteral("autre"), 2);
        const QString copies = p->dir.filePath("copies.pdf"), other_copies = p->dir.filePath("autres.pdf");
        print_named(p->exam, copies);
        print_named(p->other_exam, other_copies);
        p->other_id = open_exam(p->other_exam)->sheet_setup()->exam_id;
        p->pile = p->dir.filePath("pile.pdf");
        p->clean = p->dir.filePath("propre.pdf");
        p->other = p->dir.filePath("autre_scan.pdf");
        const QList<QImage> clean = scan_test::rasterise(copies, kDpi);
        scan_test::write_scan_pdf(p->clean, clean, kDpi);
        scan_test::write_scan_pdf(p->other, scan_test::rasterise(other_copies, kDpi), kDpi);
        make_pile(*p, clean);
        return p;
    }();
    return *p;
}

struct Counts {
    int filed, blank, already, doubles, other_exam, unrecognised;
    bool operator==(const Counts&) const = default;
};
Counts counts(const sheets::ImportSummary& s) { return {s.filed, s.blank, s.already, s.doubles, s.other_exam, s.unrecognised}; }
void PrintTo(const Counts& c, std::ostream* os)
{
    *os << "{" << c.filed << ", " << c.blank << ", " << c.already << ", " << c.doubles << ", " << c.other_exam << ", "
        << c.unrecognised << "}";
}

class ImportScans : public testing::Test {
protected:
    QTemporaryDir dir;
    std::unique_ptr<Correction> correction;

    void SetUp() override
    {
        const Printed& p = printed();
        const QString exam = dir.filePath("maths.mdb");
        ASSERT_TRUE(QFile::copy(p.exam, exam));
        correction = open_exam(exam);
        ASSERT_TRUE(correction);
    }
    QVector<ScannedPage> stored()
    {
        const auto pages = correction->scanned_pages();
        EXPECT_TRUE(pages.ok()) << pages.message().toStdString();
        return pages ? *pages : QVector<ScannedPage>{};
    }
    sheets::ImportSummary import(const QString& file, const sheets::Progress& progress = {})
    {
        const auto summary = sheets::import_scans(*correction, file, progress);
        EXPECT_TRUE(summary.ok()) << summary.message().toStdString();
        return summary ? *summary : sheets::ImportSummary{};
    }
};

TEST_F(ImportScans, EveryPageOfACopiersPileIsFiledUnderItsCopyAndPage)
{
    const Printed& p = printed();
    ASSERT_EQ(p.pile_truth.size(), 11);
    const sheets::ImportSummary summary = import(p.pile);
    EXPECT_EQ(counts(summary), (Counts{6, 3, 0, 1, 0, 1}));
    EXPECT_EQ(summary.line(), "Pages classées : 6 ; versos blancs : 3 ; déjà importées : 0 ; doublons : 1 ; "
                              "autre examen : 0 ; non reconnues : 1");
    EXPECT_EQ(summary.exit_status(), 3);

    // Every stored page, by its place in the file: the truth, the first scan of a sheet filed and
    // the second a double, the torn sheet kept for filing by hand.
    const QVector<ScannedPage> pages = stored();
    ASSERT_EQ(pages.size(), 8);
    QList<Truth> filed_before;
    int previous_index = 0;
    for (const ScannedPage& page : pages) {
        SCOPED_TRACE(page.source_index);
        EXPECT_GT(page.source_index, previous_index) << "stored in the file's order";
        previous_index = page.source_index;
        EXPECT_EQ(page.source, "pile.pdf");
        const Truth truth = p.pile_truth[page.source_index - 1];
        ASSERT_NE(truth, (Truth{0, 0})) << "a blank back is not kept";
        if (truth.copy < 0) {
            EXPECT_EQ(page.state, PageState::kUnrecognised);
            EXPECT_EQ(page.copy, 0);
            continue;
        }
        EXPECT_EQ((Truth{page.copy, page.page}), truth);
        EXPECT_EQ(page.state, filed_before.contains(truth) ? PageState::kDouble : PageState::kFiled);
        EXPECT_EQ(page.format, "JPEG");
        filed_before << truth;
    }
}

// A sheet with two of its codes torn off is filed from the third, and the summary names it.
TEST_F(ImportScans, APageFiledFromOneCodeIsNamedInTheSummary)
{
    const QList<QImage> clean = scan_test::rasterise(printed().dir.filePath("copies.pdf"), kDpi);
    ASSERT_GE(clean.size(), 2);
    QImage one_code = clean[0];
    const scan::SheetLayout layout = scan::sheet_layout(QSizeF(595, 842), scan_test::kSubjectSize, 1);
    scan_test::tear_off(one_code, layout.codes[1], kDpi);
    scan_test::tear_off(one_code, layout.codes[2], kDpi);
    const QString file = dir.filePath("un_code.pdf");
    scan_test::write_scan_pdf(file, {clean[1], one_code}, kDpi);
    const sheets::ImportSummary summary = import(file);
    EXPECT_EQ(counts(summary), (Counts{2, 0, 0, 0, 0, 0}));
    EXPECT_EQ(summary.flagged, QStringList{"page 2 : copie 1, page 1"});
}

TEST_F(ImportScans, ASecondImportOfTheSameFileFilesNothingTwice)
{
    const Printed& p = printed();
    (void)import(p.pile);
    const sheets::ImportSummary again = import(p.pile);
    EXPECT_EQ(counts(again), (Counts{0, 3, 8, 0, 0, 0}));
    EXPECT_EQ(again.exit_status(), 0);
    EXPECT_EQ(stored().size(), 8);
}

TEST_F(ImportScans, AnotherExamsPagesAreCountedAndNamedButNotKept)
{
    const Printed& p = printed();
    const sheets::ImportSummary summary = import(p.other);
    EXPECT_EQ(counts(summary), (Counts{0, 0, 0, 0, 4, 0}));
    EXPECT_EQ(summary.other_exams, QList<quint64>({p.other_id}));
    EXPECT_EQ(summary.exit_status(), 3);
    EXPECT_TRUE(stored().isEmpty());
}

TEST_F(ImportScans, AStopKeepsThePagesStoredAndTheNextImportFinishes)
{
    const Printed& p = printed();
    QList<std::pair<int, int>> calls;
    const sheets::ImportSummary stopped = import(p.clean, [&](int done, int total) {
        // Asked again while a page is being read: each step once here.
        if (calls.isEmpty() || calls.last() != std::pair{done, total})
            calls.append({done, total});
        return done < 2;
    });
    EXPECT_TRUE(stopped.stopped);
    EXPECT_EQ(calls, (QList<std::pair<int, int>>{{0, 6}, {1, 6}, {2, 6}}));
    EXPECT_EQ(counts(stopped), (Counts{2, 0, 0, 0, 0, 0}));
    const QVector<ScannedPage> pages = stored();
    ASSERT_EQ(pages.size(), 2);
    EXPECT_EQ((std::pair{pages[0].copy, pages[0].page}), (std::pair{1, 1}));
    EXPECT_EQ((std::pair{pages[1].copy, pages[1].page}), (std::pair{1, 2}));

    const sheets::ImportSummary rest = import(p.clean);
    EXPECT_FALSE(rest.stopped);
    EXPECT_EQ(counts(rest), (Counts{4, 0, 2, 0, 0, 0}));
    EXPECT_EQ(stored().size(), 6);
}

// A minimal PDF whose page tree holds no page.
const QByteArray kNoPagePdf = "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                              "2 0 obj << /Type /Pages /Kids [] /Count 0 >> endobj\n"
                              "trailer << /Root 1 0 R >>\n%%EOF\n";

TEST_F(ImportScans, ABadFileIsRefusedInFrenchAndFilesNothing)
{
    const QByteArray clean = file_bytes(printed().clean);
    QDir(dir.path()).mkdir("vide");
    const struct {
        const char* name;
        QByteArray bytes; // written to the file unless it is a folder or missing
        QString file;
        QString says;
    } cases[] = {
        {"not a PDF", "Nom;Note\nDUPONT;12\n", "notes.pdf", "ni un PDF, ni un TIFF"},
        {"truncated", clean.left(clean.size() / 3), "coupé.pdf", "n'est pas un PDF lisible"},
        {"no page", kNoPagePdf, "zéro.pdf", "aucune page"},
        {"encrypted", file_bytes(QStringLiteral(VOXA_SCAN_TEST_DATA "/locked.pdf")), "verrou.pdf", "protégé par un mot de passe"},
        {"missing", {}, "absent.pdf", "introuvable"},
        {"folder without pictures", {}, "vide", "aucune image"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(c.file);
        if (!c.bytes.isEmpty())
            write_bytes(path, c.bytes);
        const auto summary = sheets::import_scans(*correction, path);
        ASSERT_FALSE(summary.ok());
        EXPECT_TRUE(summary.error().description.contains(c.says)) << summary.error().description.toStdString();
        EXPECT_TRUE(stored().isEmpty());
    }
}

// A PNG declaring 20 000 × 20 000 pixels, its data cut after an empty start.
QByteArray huge_png()
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    auto chunk = [&png](const QByteArray& kind, const QByteArray& data) {
        QByteArray length(4, '\0'), crc(4, '\0');
        qToBigEndian(quint32(data.size()), length.data());
        qToBigEndian(scan::crc32(kind + data), crc.data());
        png += length + kind + data + crc;
    };
    QByteArray header(13, '\0');
    qToBigEndian(quint32(20000), header.data());
    qToBigEndian(quint32(20000), header.data() + 4);
    header[8] = 8; // 8-bit greys
    chunk("IHDR", header);
    chunk("IDAT", QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8));
    return png;
}

// A folder of pictures with a page too large and a page cut short between two good ones: the
// two are listed as unreadable, the good ones filed.
TEST_F(ImportScans, UnreadablePagesAreListedAndTheOthersFiled)
{
    QDir(dir.path()).mkdir("lot");
    const QList<QImage> pages = scan_test::rasterise(printed().clean, kDpi);
    ASSERT_EQ(pages.size(), 6);
    QByteArray cut;
    {
        QBuffer buffer(&cut);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(pages[2].save(&buffer, "PNG"));
    }
    ASSERT_TRUE(pages[0].save(dir.filePath("lot/page1.png")));
    write_bytes(dir.filePath("lot/page2.png"), huge_png());
    write_bytes(dir.filePath("lot/page3.png"), cut.left(cut.size() / 3));
    ASSERT_TRUE(pages[1].save(dir.filePath("lot/page4.png")));

    const sheets::ImportSummary summary = import(dir.filePath("lot"));
    EXPECT_EQ(counts(summary), (Counts{2, 0, 0, 0, 0, 2}));
    EXPECT_EQ(summary.exit_status(), 3);
    ASSERT_EQ(summary.unreadable.size(), 2);
    EXPECT_TRUE(summary.unreadable[0].startsWith("page 2 : La page 2 est trop grande")) << summary.unreadable[0].toStdString();
    EXPECT_TRUE(summary.unreadable[1].startsWith("page 3 : La page 3 est illisible")) << summary.unreadable[1].toStdString();
    const QVector<ScannedPage> stored_pages = stored();
    ASSERT_EQ(stored_pages.size(), 2);
    EXPECT_EQ((std::tuple{stored_pages[0].copy, stored_pages[0].page, stored_pages[0].source_index}), (std::tuple{1, 1, 1}));
    EXPECT_EQ((std::tuple{stored_pages[1].copy, stored_pages[1].page, stored_pages[1].source_index}), (std::tuple{1, 2, 4}));
    EXPECT_EQ(stored_pages[0].source, "lot");
}

TEST(ImportBeforePrinting, IsRefusedAndFilesNothing)
{
    QTemporaryDir dir;
    auto correction = open_exam(make_exam(dir.path(), QStringLiteral("neuf")));
    ASSERT_TRUE(correction);
    const auto summary = sheets::import_scans(*correction, printed().clean);
    ASSERT_FALSE(summary.ok());
    EXPECT_EQ(summary.error().description,
              "Aucune copie-réponse de cet examen n'a été imprimée : ses pages ne peuvent pas être classées.");
    EXPECT_TRUE(correction->scanned_pages()->isEmpty());
}

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    return bytes;
}

// A grey page wider than a JPEG can be: greys, so it is kept as a JPEG.
QByteArray too_wide_png()
{
    QImage wide(70'000, 300, QImage::Format_Grayscale8);
    for (int y = 0; y < wide.height(); ++y)
        std::fill_n(wide.scanLine(y), wide.width(), uchar(60 + y % 128));
    return encoded(wide, "PNG");
}

// A page that cannot be read or kept, between two good pages: listed as unreadable, never filed
// nor taken for a blank back; the import goes on with the next one.
TEST_F(ImportScans, APageCutShortOrTooWideIsListedAndTheOthersFiled)
{
    const QList<QImage> pages = scan_test::rasterise(printed().clean, kDpi);
    const QByteArray jpeg = encoded(pages[2], "JPEG");
    const struct {
        const char* name;
        QByteArray bytes;
        const char* file;
        QString says;
    } cases[] = {
        {"a JPEG cut in half", jpeg.left(jpeg.size() / 2), "page2.jpg", "page 2 : La page 2 est illisible (abîmée ou incomplète)."},
        {"a JPEG cut to 2 KB", jpeg.left(2048), "page2.jpg", "page 2 : La page 2 est illisible (abîmée ou incomplète)."},
        {"70 000 pixels wide", too_wide_png(), "page2.png",
         "page 2 : La page 2 ne peut pas être gardée dans l'examen (70000 × 300 pixels : une image JPEG a au plus 65 535 pixels de côté)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir lot;
        ASSERT_TRUE(pages[0].save(lot.filePath("page1.png")));
        write_bytes(lot.filePath(c.file), c.bytes);
        ASSERT_TRUE(pages[1].save(lot.filePath("page3.png")));
        ASSERT_TRUE(QFile::copy(printed().exam, lot.filePath("maths.mdb")));
        correction = open_exam(lot.filePath("maths.mdb"));
        ASSERT_TRUE(correction);

        const sheets::ImportSummary summary = import(lot.path());
        EXPECT_EQ(counts(summary), (Counts{2, 0, 0, 0, 0, 1}));
        EXPECT_EQ(summary.unreadable, QStringList{c.says});
        const QVector<ScannedPage> kept = stored();
        ASSERT_EQ(kept.size(), 2);
        EXPECT_EQ((std::tuple{kept[0].copy, kept[0].page, kept[0].source_index}), (std::tuple{1, 1, 1}));
        EXPECT_EQ((std::tuple{kept[1].copy, kept[1].page, kept[1].source_index}), (std::tuple{1, 2, 3}));
    }
}

// PDFs a renderer finds hostile: each page is given up after its time (a second here) and listed;
// poppler's own messages never reach the summary.
TEST_F(ImportScans, APageThatRendersForEverOrBadlyIsListedAndTheImportEnds)
{
    const struct {
        const char* name;
        QByteArray pdf;
        QString says;
    } cases[] = {
        {"forms drawn inside forms", scan_test::nested_forms_pdf(),
         "page 1 : La page 1 est illisible : elle n'est pas rendue en 1 s (PDF abîmé ou trop complexe)."},
        {"1.5 million squares", scan_test::long_stream_pdf(1'500'000),
         "page 1 : La page 1 est illisible : elle n'est pas rendue en 1 s (PDF abîmé ou trop complexe)."},
        {"unknown operators, no cross-reference", scan_test::broken_pdf(2000),
         "page 1 : La page 1 est illisible (abîmée ou incomplète)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath("hostile.pdf");
        write_bytes(path, c.pdf);
        QElapsedTimer clock;
        clock.start();
        const auto summary = sheets::import_scans(*correction, path, {}, std::chrono::seconds(1));
        ASSERT_TRUE(summary.ok()) << summary.message().toStdString();
        EXPECT_LT(clock.elapsed(), 10'000) << "given up after its second";
        EXPECT_EQ(counts(*summary), (Counts{0, 0, 0, 0, 0, 1}));
        EXPECT_EQ(summary->unreadable, QStringList{c.says});
        EXPECT_TRUE(stored().isEmpty());
    }
}

// What tells a page imported before is the page as read: its rendered pixels, not the bytes a
// JPEG library made of them.
TEST_F(ImportScans, APageIsKnownByThePixelsRead)
{
    const Printed& p = printed();
    (void)import(p.clean);
    auto source = scan::open_scan_source(p.clean);
    ASSERT_TRUE(source.ok());
    const QVector<ScannedPage> pages = stored();
    ASSERT_EQ(pages.size(), 6);
    for (const ScannedPage& page : pages) {
        const auto read = (*source)->read_page(page.source_index - 1);
        ASSERT_TRUE(read.ok());
        EXPECT_EQ(page.hash, scan::page_hash(*read)) << page.source_index;
        EXPECT_NE(page.hash, scan::page_hash(*correction->scanned_page_bytes(page.id))) << page.source_index;
    }
}

// Pages stored by an earlier version hold the hash of their stored bytes: a new import of their
// file still finds them there.
TEST_F(ImportScans, PagesHashedByAnEarlierVersionAreStillKnown)
{
    const Printed& p = printed();
    (void)import(p.clean);
    QByteArray sql;
    for (const ScannedPage& page : stored()) {
        const QByteArray bytes = correction->scanned_page_bytes(page.id).value();
        sql += "UPDATE \"Pages\" SET \"Empreinte\" = X'" + QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() +
               "' WHERE \"Id\" = " + QByteArray::number(page.id) + ";";
    }
    run_sql(dir.filePath("maths.mdb"), sql.constData());

    const sheets::ImportSummary again = import(p.clean);
    EXPECT_EQ(counts(again), (Counts{0, 0, 6, 0, 0, 0}));
    EXPECT_EQ(stored().size(), 6);
}

// The same page three times in one file: two doubles of the file, not pages imported before.
TEST_F(ImportScans, PagesRepeatedInOneFileAreDoubles)
{
    const QList<QImage> pages = scan_test::rasterise(printed().clean, kDpi);
    const QString path = dir.filePath("répété.pdf");
    scan_test::write_scan_pdf(path, {pages[0], pages[0], pages[1], pages[0]}, kDpi);

    const sheets::ImportSummary first = import(path);
    EXPECT_EQ(counts(first), (Counts{2, 0, 0, 0, 0, 0}));
    EXPECT_EQ(first.repeated, 2);
    EXPECT_EQ(first.line(), "Pages classées : 2 ; versos blancs : 0 ; déjà importées : 0 ; doublons : 2 ; "
                            "autre examen : 0 ; non reconnues : 0");
    EXPECT_EQ(first.exit_status(), 3);
    EXPECT_EQ(stored().size(), 2);

    const sheets::ImportSummary again = import(path);
    EXPECT_EQ(again.line(), "Pages classées : 0 ; versos blancs : 0 ; déjà importées : 2 ; doublons : 2 ; "
                            "autre examen : 0 ; non reconnues : 0");
    EXPECT_EQ(stored().size(), 2);
}

// The disk fills up at the third page: the error names the correction, the two pages before stay.
TEST_F(ImportScans, AStoreErrorHalfWayNamesTheCorrectionAndKeepsThePagesBefore)
{
    const qint64 full = size_full_after(dir.filePath("maths.mdb"), printed().clean, 2);
    ASSERT_GT(full, 0);
    Result<sheets::ImportSummary> summary = sheets::ImportSummary{};
    {
        const FileSizeLimit disk(full);
        summary = sheets::import_scans(*correction, printed().clean);
    }
    ASSERT_FALSE(summary.ok());
    EXPECT_EQ(summary.error().source, dir.filePath("maths.mdb"));
    EXPECT_EQ(summary.error().description, "Erreur de lecture ou d'écriture du fichier.");
    EXPECT_EQ(stored().size(), 2);
}

} // namespace
