/*
 * Opens scans through `open_scan_source` from a PDF, a multi-page TIFF, a folder of pictures or a
 * single picture, and checks the page count and the 8-bit grey pages read at the dpi asked.
 * Failures come in two kinds. A file that cannot be opened fails in `open_scan_source`, with an
 * error number, a message and the path it came from. A damaged or oversized page opens fine and
 * fails only in `read_page`, named by its 1-based place, while the other pages stay readable in
 * any order. The `tiff` helper builds TIFFs byte by byte, so a page can point past the end of the
 * file or claim a size it does not hold.
 */
#include "scan/scan_source.h"

#include "scan/scan_errors.h"
#include "scan_fixture.h"

#include <QBuffer>
#include <QFile>
#include <QPdfWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>
#include "test_env.h"

#include <gtest/gtest.h>

using namespace scan;
using namespace scan_test;

namespace {

void write_file(const QString& path, const QByteArray& bytes)
{
    // `ASSERT_TRUE` returns only from this helper, so a failed open writes nothing and the calling
    // test carries on.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray read_file(const QString& path)
{
    QFile file(path);
    // EXPECT rather than ASSERT because this helper returns a value; if the open fails, `readAll`
    // gives an empty array.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

struct TiffPage {
    int width, height;
    uchar grey;            // every pixel
    bool data_missing;     // the strip points past the end of the file
    // When nonzero, it is written as both the width and the height, while the strip still holds
    // `width × height` real bytes.
    int claimed_width = 0; // a width and height said in the header but not there
};

// A little-endian TIFF, 8-bit grey, uncompressed, one strip per page.
QByteArray tiff(const QList<TiffPage>& pages)
{
    // The little-endian TIFF header, whose first-directory offset is left at zero and patched once
    // the first directory's place is known.
    QByteArray bytes("II*\0\0\0\0\0", 8);
    // Each value is turned into little-endian order in place and its bytes appended, so the file
    // reads the same on any host.
    auto u16 = [&](quint16 v) { bytes.append(reinterpret_cast<const char*>(&(v = qToLittleEndian(v))), 2); };
    auto u32 = [&](quint32 v) { bytes.append(reinterpret_cast<const char*>(&(v = qToLittleEndian(v))), 4); };
    // Overwrites four bytes already written, to chain directories after the fact.
    auto patch32 = [&](qsizetype at, quint32 v) { qToLittleEndian(v, bytes.data() + at); };
    // Starts at the header's first-directory field; after each page it moves to that directory's
    // next-directory field, so each directory is linked from the one before and the last link
    // stays 0, which ends the chain.
    qsizetype link = 4; // where the offset of the next directory goes
    for (const TiffPage& page : pages) {
        const qsizetype strip = bytes.size();
        // The strip comes before its directory, one byte per pixel, all set to `grey`.
        bytes.append(QByteArray(qsizetype(page.width) * page.height, char(page.grey)));
        // TIFF directories start on an even offset, hence one pad byte after an odd-sized strip.
        if (bytes.size() % 2)
            bytes.append('\0');
        // The directory about to be written starts at the current end, so the previous link points
        // here.
        patch32(link, quint32(bytes.size()));
        const quint32 width = quint32(page.claimed_width ? page.claimed_width : page.width);
        // Uses `claimed_width` for the height too: `{8, 8, 0, false, 20000}` claims 20000 × 20000
        // over 64 bytes of data.
        const quint32 height = quint32(page.claimed_width ? page.claimed_width : page.height);
        // Tags in ascending order: width, length, 8 bits per sample, no compression, zero is
        // black, strip offset, one sample per pixel, rows per strip, strip byte count. Type 3 is
        // SHORT and 4 is LONG. An offset of 10,000,000 lies past the end of any file built here.
        const struct { quint16 tag, type; quint32 value; } entries[] = {
            {256, 4, width}, {257, 4, height}, {258, 3, 8}, {259, 3, 1}, {262, 3, 1},
            {273, 4, quint32(page.data_missing ? 10'000'000 : strip)}, {277, 3, 1}, {278, 4, height},
            {279, 4, width * height},
        };
        // A directory begins with its entry count.
        u16(quint16(std::size(entries)));
        for (const auto& e : entries) {
            u16(e.tag);
            u16(e.type);
            // Each entry holds one value.
            u32(1);
            // A SHORT fills the first two bytes of the four-byte value field; the other two are
            // zero.
            if (e.type == 3) {
                u16(quint16(e.value));
                u16(0);
            } else {
                u32(e.value);
            }
        }
        // Remember where this directory's next-directory offset sits, and write 0 until a
        // following page patches it.
        link = bytes.size();
        u32(0);
    }
    return bytes;
}

QImage plain(QSize size, uchar grey)
{
    QImage image(size, QImage::Format_Grayscale8);
    image.fill(grey);
    return image;
}

} // namespace

TEST(ScanSource, PdfPagesAreRenderedInGreysAtTheDpiAsked)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("scans.pdf"));
    // Gives a four-page PDF, as the `page_count` check below shows.
    print_exam(pdf, exam_request(9, 2, 2));
    auto source = open_scan_source(pdf, 100);
    ASSERT_TRUE(source.ok()) << source.message().toStdString();
    EXPECT_EQ((*source)->page_count(), 4);
    const auto page = (*source)->read_page(3);
    ASSERT_TRUE(page.ok());
    // 595 × 842 pt at 100 dpi: 826.4 × 1169.4 px.
    EXPECT_EQ(page->size(), QSize(826, 1169));
    // PDF pages come back as 8-bit grey whatever the renderer draws in.
    EXPECT_EQ(page->format(), QImage::Format_Grayscale8);
    // The page is drawn onto white paper, so an empty corner reads 255.
    EXPECT_EQ(qGray(page->pixel(5, 5)), 255) << "paper white, not transparent black";
    // Pages are numbered 0 to 3; 4 and −1 are both refused.
    EXPECT_FALSE((*source)->read_page(4).ok());
    EXPECT_FALSE((*source)->read_page(-1).ok());
}

TEST(ScanSource, FilesThatCannotBeImported)
{
    QTemporaryDir dir;
    const QString printed = dir.filePath(QStringLiteral("printed.pdf"));
    print_exam(printed, exam_request(9, 1, 1));
    const QByteArray pdf = read_file(printed);
    write_file(dir.filePath(QStringLiteral("notes.txt")), "Nom;Note\nDUPONT;12\n");
    // The first third of a real PDF: the start is valid but the rest is gone.
    write_file(dir.filePath(QStringLiteral("cut.pdf")), pdf.left(pdf.size() / 3));
    // A PDF header and end marker with no objects between them.
    write_file(dir.filePath(QStringLiteral("header.pdf")), "%PDF-1.4\n%%EOF\n");
    // A well-formed PDF whose page tree is empty (offsets counted by hand).
    write_file(dir.filePath(QStringLiteral("empty.pdf")), R"(%PDF-1.4
1 0 obj
<< /Type /Catalog /Pages 2 0 R >>
endobj
2 0 obj
<< /Type /Pages /Kids [] /Count 0 >>
endobj
xref
0 3
0000000000 65535 f 
0000000009 00000 n 
0000000058 00000 n 
trailer
<< /Size 3 /Root 1 0 R >>
startxref
110
%%EOF
)");
    write_file(dir.filePath(QStringLiteral("cut.tif")), QByteArray("II*\0", 4) + QByteArray("\x08\0\0\0\x01", 5));
    // An empty file is judged by its content, as not a picture at all.
    write_file(dir.filePath(QStringLiteral("nothing")), "");
    // A folder that holds only a text file has no picture to import.
    QDir(dir.path()).mkdir(QStringLiteral("no pictures"));
    write_file(dir.filePath(QStringLiteral("no pictures/notes.txt")), "x");
    struct Row {
        const char* name;
        int number;
        QString message;
    };
    // `absent.pdf` is never written, so it fails as not found; a folder with no pictures shares
    // that error number.
    const Row rows[] = {
        {"notes.txt", scan_error::kInvalidPicture,
         QStringLiteral("Le fichier « notes.txt » n'est ni un PDF, ni un TIFF, ni une image JPEG ou PNG : il ne peut pas être importé.")},
        {"nothing", scan_error::kInvalidPicture,
         QStringLiteral("Le fichier « nothing » n'est ni un PDF, ni un TIFF, ni une image JPEG ou PNG : il ne peut pas être importé.")},
        {"absent.pdf", scan_error::kFileNotFound, QStringLiteral("Le fichier « absent.pdf » est introuvable.")},
        {"cut.pdf", scan_error::kInvalidPicture, QStringLiteral("Le fichier « cut.pdf » n'est pas un PDF lisible (abîmé ou incomplet).")},
        {"header.pdf", scan_error::kInvalidPicture, QStringLiteral("Le fichier « header.pdf » n'est pas un PDF lisible (abîmé ou incomplet).")},
        {"empty.pdf", scan_error::kInvalidPicture, QStringLiteral("Le fichier PDF « empty.pdf » n'a aucune page.")},
        {"no pictures", scan_error::kFileNotFound, QStringLiteral("Le dossier « no pictures » ne contient aucune image JPEG ou PNG.")},
    };
    for (const Row& row : rows) {
        const QString path = dir.filePath(QString::fromUtf8(row.name));
        const auto source = open_scan_source(path);
        ASSERT_FALSE(source.ok()) << row.name;
        EXPECT_EQ(source.error().number, row.number) << row.name;
        EXPECT_EQ(source.error().description, row.message) << row.name;
        // The error keeps the full path passed in, while the message names only the file.
        EXPECT_EQ(source.error().source, path) << row.name;
    }
    // A TIFF cut inside its first directory opens with one page, listed as unreadable.
    auto cut = open_scan_source(dir.filePath(QStringLiteral("cut.tif")));
    // The open succeeds, and the damage shows only when the page is read.
    ASSERT_TRUE(cut.ok());
    ASSERT_EQ((*cut)->page_count(), 1);
    const auto page = (*cut)->read_page(0);
    ASSERT_FALSE(page.ok());
    EXPECT_EQ(page.error().description, QStringLiteral("La page 1 est illisible (abîmée ou incomplète)."));
}

TEST(ScanSource, APdfProtectedByAPasswordIsRefused)
{
    // RC4 40-bit, user password "secret" (tests/scan/data/locked.pdf, made by hand).
    const auto source = open_scan_source(test_data(QStringLiteral("locked.pdf")));
    ASSERT_FALSE(source.ok());
    // A locked PDF is refused at open, not page by page.
    EXPECT_EQ(source.error().number, scan_error::kPathAccess);
    EXPECT_EQ(source.error().description,
              QStringLiteral("Le fichier PDF « locked.pdf » est protégé par un mot de passe : enregistrez-le sans protection, puis importez-le."));
}

TEST(ScanSource, APageTooLargeIsRefusedBeforeItIsDecoded)
{
    QTemporaryDir dir;
    // A 200 × 200 inch PDF page: 40000 × 40000 pixels at 200 dpi.
    const QString pdf = dir.filePath(QStringLiteral("poster.pdf"));
    {
        QPdfWriter writer(pdf);
        // 14400 points is 200 inches a side; at the default of 200 dpi that is the 40000 px in the
        // message.
        writer.setPageSize(QPageSize(QSizeF(14400, 14400), QPageSize::Point));
        QPainter painter(&writer);
        painter.drawLine(0, 0, 100, 100);
    }
    auto source = open_scan_source(pdf);
    ASSERT_TRUE(source.ok()) << source.message().toStdString();
    auto page = (*source)->read_page(0);
    // 40000 × 40000 = 1.6 billion pixels, far over the 40 million allowed, so reading stops before
    // any rendering.
    ASSERT_FALSE(page.ok());
    EXPECT_EQ(page.error().number, scan_error::kOutOfMemory);
    EXPECT_EQ(page.error().description,
              QStringLiteral("La page 1 est trop grande (40000 × 40000 pixels) : une page en a au plus 40 millions."));

    // A page of 10^10 points a side: its pixels do not even fit in an int.
    const QString giant = dir.filePath(QStringLiteral("giant.pdf"));
    // The page object has only a MediaBox; the xref offsets are counted by hand like those of
    // `empty.pdf`.
    write_file(giant, R"(%PDF-1.4
1 0 obj
<< /Type /Catalog /Pages 2 0 R >>
endobj
2 0 obj
<< /Type /Pages /Kids [3 0 R] /Count 1 >>
endobj
3 0 obj
<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10000000000 10000000000] >>
endobj
xref
0 4
0000000000 65535 f 
0000000009 00000 n 
0000000058 00000 n 
0000000115 00000 n 
trailer
<< /Size 4 /Root 1 0 R >>
startxref
200
%%EOF
)");
    source = open_scan_source(giant);
    ASSERT_TRUE(source.ok()) << source.message().toStdString();
    page = (*source)->read_page(0);
    ASSERT_FALSE(page.ok());
    EXPECT_EQ(page.error().number, scan_error::kOutOfMemory);
    // 10^10 × 200 / 72 = 27777777777.8 pixels a side, shown rounded up as 27777777778.
    EXPECT_EQ(page.error().description,
              QStringLiteral("La page 1 est trop grande (27777777778 × 27777777778 pixels) : une page en a au plus 40 millions."));

    // A TIFF whose second page says 20000 × 20000 pixels.
    const QString tif = dir.filePath(QStringLiteral("huge.tif"));
    // The first page, 40 × 50, is read normally; the second claims 20000 × 20000 over 64 bytes and
    // is refused for its size.
    write_file(tif, tiff({{40, 50, 200, false}, {8, 8, 0, false, 20000}}));
    source = open_scan_source(tif);
    ASSERT_TRUE(source.ok()) << source.message().toStdString();
    // Both directories are linked, so both count as pages even though the second cannot be read.
    ASSERT_EQ((*source)->page_count(), 2);
    EXPECT_TRUE((*source)->read_page(0).ok());
    page = (*source)->read_page(1);
    ASSERT_FALSE(page.ok());
    EXPECT_EQ(page.error().description,
              QStringLiteral("La page 2 est trop grande (20000 × 20000 pixels) : une page en a au plus 40 millions."));
}

TEST(ScanSource, MultiPageTiffWithABrokenPage)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("scans.tiff"));
    // The middle page's strip offset points past the end of the file.
    write_file(path, tiff({{40, 50, 10, false}, {30, 20, 120, true}, {60, 70, 250, false}}));
    auto source = open_scan_source(path);
    ASSERT_TRUE(source.ok()) << source.message().toStdString();
    ASSERT_EQ((*source)->page_count(), 3);
    const auto first = (*source)->read_page(0);
    ASSERT_TRUE(first.ok()) << first.message().toStdString();
    EXPECT_EQ(*first, plain({40, 50}, 10));
    const auto broken = (*source)->read_page(1);
    ASSERT_FALSE(broken.ok());
    // A strip that cannot be read is `kInvalidPicture`, and the message names it page 2, counting
    // from 1.
    EXPECT_EQ(broken.error().number, scan_error::kInvalidPicture);
    EXPECT_EQ(broken.error().description, QStringLiteral("La page 2 est illisible (abîmée ou incomplète)."));
    const auto third = (*source)->read_page(2);
    ASSERT_TRUE(third.ok()) << third.message().toStdString();
    EXPECT_EQ(*third, plain({60, 70}, 250));
    // Back to the first page after the last.
    EXPECT_EQ(*(*source)->read_page(0), plain({40, 50}, 10));
}

TEST(ScanSource, AFolderOfPicturesInNameOrder)
{
    QTemporaryDir dir;
    // Files are written out of order, with mixed-case names and extensions, to test the order and
    // the extension check.
    ASSERT_TRUE(plain({30, 40}, 10).save(dir.filePath(QStringLiteral("scan10.png"))));
    ASSERT_TRUE(plain({30, 40}, 0).save(dir.filePath(QStringLiteral("Scan2.JPG")), "JPEG", 100));
    ASSERT_TRUE(plain({30, 40}, 255).save(dir.filePath(QStringLiteral("scan1.png"))));
    // It starts like a JPEG but the rest is not one, so it is counted as a page that fails on
    // reading.
    write_file(dir.filePath(QStringLiteral("scan3.jpeg")), "\xFF\xD8\xFF not really a JPEG");
    write_file(dir.filePath(QStringLiteral("notes.txt")), "x");
    auto source = open_scan_source(dir.path());
    ASSERT_TRUE(source.ok()) << source.message().toStdString();
    // Four picture files count as pages; `notes.txt` is left out.
    ASSERT_EQ((*source)->page_count(), 4);
    // The order is scan1, Scan2, scan3, scan10: case is ignored and numbers compare by value.
    EXPECT_EQ(*(*source)->read_page(0), plain({30, 40}, 255));
    // The JPEG is lossy, so only one pixel's grey is checked, not the whole image.
    EXPECT_EQ(qGray((*source)->read_page(1)->pixel(3, 3)), 0);
    const auto broken = (*source)->read_page(2);
    ASSERT_FALSE(broken.ok());
    // The broken picture keeps its place in the order, as page 3.
    EXPECT_EQ(broken.error().description, QStringLiteral("La page 3 est illisible (abîmée ou incomplète)."));
    EXPECT_EQ(*(*source)->read_page(3), plain({30, 40}, 10));

    // One picture alone is a one-page scan.
    source = open_scan_source(dir.filePath(QStringLiteral("scan10.png")));
    ASSERT_TRUE(source.ok());
    EXPECT_EQ((*source)->page_count(), 1);
}

TEST(ScanSource, NaturalNameOrder)
{
    struct Row {
        const char* a;
        const char* b;
        bool less;
    };
    // Runs of digits compare by value, so 2 < 10 and 002 < 10; case is ignored; a name that is a
    // prefix sorts first; 9 < 10 settles "a9b" against "a10a" before the letters after. Equal
    // names are not less, and when values tie, as in x01 and x1, x01 comes first.
    const Row rows[] = {
        {"scan2", "scan10", true},   {"scan10", "scan2", false}, {"Scan2", "scan10", true},
        {"scan002", "scan10", true}, {"page", "page1", true},    {"a9b", "a10a", true},
        {"b1", "a2", false},         {"scan1", "scan1", false},  {"x01", "x1", true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(natural_less(QString::fromLatin1(row.a), QString::fromLatin1(row.b)), row.less) << row.a << " < " << row.b;
}

// A page the exam keeps comes back as an import read it: greys, its size; bytes cut short are
// that page's error, named by its place in its file.
TEST(ScanSource, AKeptPageIsDecodedOrRefusedByItsPlace)
{
    // A red colour image, to show that decoding returns grey.
    QImage page(30, 20, QImage::Format_RGB32);
    page.fill(Qt::red);
    for (const char* format : {"PNG", "JPEG"}) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(page.save(&buffer, format));
        // 4 is the page's place, used only to name the page in an error.
        auto decoded = scan::decode_kept_page(bytes, 4);
        ASSERT_TRUE(decoded.ok()) << format;
        EXPECT_EQ(decoded->size(), QSize(30, 20)) << format;
        EXPECT_EQ(decoded->format(), QImage::Format_Grayscale8) << format;
        // Only the first 12 bytes, too few for either format to decode, so the error names page 4.
        auto cut = scan::decode_kept_page(bytes.left(12), 4);
        ASSERT_FALSE(cut.ok()) << format;
        EXPECT_EQ(cut.error().description, "La page 4 est illisible (abîmée ou incomplète).") << format;
    }
}
