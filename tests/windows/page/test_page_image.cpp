/*
 * Checks that a page image loads by its content and not its file extension, and that loading
 * refuses bytes that cannot give a whole picture with a numbered error and a French description.
 * It also checks that outlines drawn by inverting colours vanish when drawn a second time. The
 * helpers build pages in memory and encode them through Qt's image writers. They then write the
 * bytes into a temporary folder, so every case loads real bytes from disk.
 */
#include "page/page_geometry.h"
#include "windows/page/inverted_outline.h"
#include "windows/page/page_image.h"

#include "gif_writer.h"
#include "test_env.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// The open is checked with EXPECT, not ASSERT, because gtest's ASSERT macros can only be used in
// functions that return void.
QString write_file(const QTemporaryDir& tmp, const QString& name, const QByteArray& bytes)
{
    const QString path = tmp.path() + u'/' + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    return bytes;
}

// A black row falls on every tenth line from row 0, so the default 200-row page has 20 of them, at
// rows 0, 10 … 190.
QImage lined_page(QSize size = {300, 200})
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < size.height(); y += 10)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(0, 0, 0));
    return image;
}

// A BMP header that claims 100 000 x 100 000 pixels of 24 bits, followed by a few bytes.
QByteArray bomb_bmp()
{
    // The 54 header bytes are the 14-byte file header and the 40-byte info header. The 64 zero
    // bytes after them are far short of the 100000 × 100000 × 3 = 30 000 000 000 bytes of pixels
    // claimed. Below, the test expects the size to be refused, not the truncation.
    QByteArray bytes(54 + 64, '\0');
    auto* b = reinterpret_cast<uchar*>(bytes.data());
    b[0] = 'B', b[1] = 'M';
    qToLittleEndian<quint32>(quint32(bytes.size()), b + 2);
    qToLittleEndian<quint32>(54, b + 10);
    qToLittleEndian<quint32>(40, b + 14);
    qToLittleEndian<qint32>(100000, b + 18);
    qToLittleEndian<qint32>(100000, b + 22);
    qToLittleEndian<quint16>(1, b + 26);
    qToLittleEndian<quint16>(24, b + 28);
    return bytes;
}

} // namespace

// Every encoded file is saved under the same .jpg name, so the BMP case passes only if the loader
// reads the content.
TEST(PageImage, LoadsEachFormatWhateverItsExtension)
{
    QTemporaryDir tmp;
    const QImage original = lined_page();
    for (const char* format : {"BMP", "JPEG"}) {
        const QString path = write_file(tmp, QStringLiteral("p.jpg"), encoded(original, format));
        const Result<QImage> loaded = load_page_image(path);
        ASSERT_TRUE(loaded.ok()) << format << " " << loaded.message().toStdString();
        EXPECT_EQ(loaded->size(), original.size()) << format;
        // Both sources must come back as RGB32, whatever format they were encoded in.
        EXPECT_EQ(loaded->format(), QImage::Format_RGB32) << format;
    }
    // A one-pixel GIF under a .jpg name.
    const QByteArray gif = QByteArray::fromHex("47494638396101000100800000000000ffffff2c00000000010001000002024401003b");
    const Result<QImage> loaded = load_page_image(write_file(tmp, QStringLiteral("gif.jpg"), gif));
    ASSERT_TRUE(loaded.ok()) << loaded.message().toStdString();
    EXPECT_EQ(loaded->size(), QSize(1, 1));
}

TEST(PageImage, RefusesWhatCannotBeShownWhole)
{
    QTemporaryDir tmp;
    const QByteArray jpeg = encoded(lined_page({600, 400}), "JPEG");
    const QByteArray bmp = encoded(lined_page({600, 400}), "BMP");
    const QByteArray gif = black_and_white_gif(lined_page({600, 400}));
    // The whole GIF is shown to load first, so the cut GIFs below fail because of the cut and not
    // because of the writer.
    ASSERT_TRUE(load_page_image(write_file(tmp, "whole.gif", gif)).ok());
    struct Row {
        const char* name;
        QByteArray bytes;
        int number;
        QString description;
    };
    // Each row gives the file's name, its bytes, and the error number and description expected.
    // no_trailer.gif lacks only the final byte.
    const Row rows[] = {
        {"text.jpg", "Ceci n'est pas une image.\n", 481, "Ce fichier n'est pas une image BMP, GIF ou JPEG"},
        {"empty.jpg", QByteArray(), 481, "Fichier vide"},
        {"bomb.bmp", bomb_bmp(), 7, "Image trop grande (100000 × 100000 pixels)"},
        {"cut.jpg", jpeg.left(jpeg.size() / 2), 481, "Image incomplète : le fichier est tronqué"},
        {"cut.bmp", bmp.left(bmp.size() - 600), 481, "Image incomplète : le fichier est tronqué"},
        {"cut.gif", gif.left(gif.size() / 2), 481, "Image incomplète : le fichier est tronqué"},
        {"no_trailer.gif", gif.chopped(1), 481, "Image incomplète : le fichier est tronqué"},
    };
    for (const Row& row : rows) {
        const Result<QImage> loaded = load_page_image(write_file(tmp, row.name, row.bytes));
        ASSERT_FALSE(loaded.ok()) << row.name;
        EXPECT_EQ(loaded.error().number, row.number) << row.name;
        EXPECT_EQ(loaded.error().description, row.description) << row.name;
    }
    // A file that does not exist gives its own error number, distinct from those of the unreadable
    // files above.
    const Result<QImage> missing = load_page_image(tmp.path() + "/absent.jpg");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().number, 53);
}

TEST(PageImage, InvertedOutlinesComeOffWhenDrawnTwice)
{
    QImage image = lined_page({120, 90});
    // The corner gets an odd colour so inversion is visible: (10, 200, 30) XOR 0xFFFFFF gives
    // (245, 55, 225).
    image.setPixel(30, 20, qRgb(10, 200, 30));
    const QImage before = image.copy();
    // Inverting is its own undo, so a second call with the same box and style must give back the
    // exact image, whichever the style.
    for (OutlineStyle style : {OutlineStyle::Solid, OutlineStyle::Dotted}) {
        const page::Box box{30, 20, 80, 60};
        invert_outline(image, box, style);
        EXPECT_EQ(image.pixel(30, 20), qRgb(245, 55, 225)) << "the corner is inverted once";
        EXPECT_EQ(image.pixel(50, 40), before.pixel(50, 40)) << "not filled";
        invert_outline(image, box, style);
        EXPECT_EQ(image, before);
    }
    // Solid: every pixel of the edge; dotted: every other one.
    invert_outline(image, {30, 20, 80, 60}, OutlineStyle::Dotted);
    // Counting from the box's corner at x 30, the dotted edge inverts 30, skips 31 and inverts 32.
    EXPECT_NE(image.pixel(31, 20), before.pixel(31, 20) ^ 0x00FFFFFF);
    EXPECT_EQ(image.pixel(32, 20), before.pixel(32, 20) ^ 0x00FFFFFF);
    invert_outline(image, {30, 20, 80, 60}, OutlineStyle::Dotted);
    // An outline partly outside the picture is clipped, and still restores.
    invert_outline(image, {-40, -10, 200, 50}, OutlineStyle::Solid);
    EXPECT_EQ(image.pixel(0, 50), before.pixel(0, 50) ^ 0x00FFFFFF);
    invert_outline(image, {-40, -10, 200, 50}, OutlineStyle::Solid);
    EXPECT_EQ(image, before);
    // An area from a hand-edited file, far beyond the picture: only the visible part is visited.
    const page::Box huge{-2000000000, 10, 2000000000, 2000000000};
    invert_outline(image, huge, OutlineStyle::Dotted);
    EXPECT_EQ(image.pixel(0, 10), before.pixel(0, 10) ^ 0x00FFFFFF);
    invert_outline(image, huge, OutlineStyle::Dotted);
    EXPECT_EQ(image, before);
}
