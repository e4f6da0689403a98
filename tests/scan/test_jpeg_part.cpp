// A rectangle of a grey JPEG decoded alone must hold the very pixels the whole picture's decoding
// gives there; anything this decoder does not take gives nothing, never a wrong picture.
#include "scan/jpeg_part.h"

#include <QBuffer>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// A grey page of text-like strokes and a gradient, so every block differs.
QImage grey_page()
{
    QImage page(413, 585, QImage::Format_Grayscale8);
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            page.scanLine(y)[x] = uchar(255 - (x + 2 * y) % 97 - ((x / 7 + y / 11) % 3 == 0 ? 120 : 0));
    return page;
}

QByteArray encoded(const QImage& image, const char* format, int quality = 90)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format, quality));
    return bytes;
}

int largest_difference(const QImage& part, const QImage& whole, QPoint at)
{
    int largest = 0;
    for (int y = 0; y < part.height(); ++y)
        for (int x = 0; x < part.width(); ++x)
            largest = std::max(largest, std::abs(int(part.constScanLine(y)[x]) - int(whole.constScanLine(y + at.y())[x + at.x()])));
    return largest;
}

// The same JPEG, its frame header claiming another size.
QByteArray claiming(QByteArray jpeg, int width, int height)
{
    const qsizetype frame = jpeg.indexOf("\xFF\xC0");
    EXPECT_GT(frame, 0);
    jpeg[frame + 5] = char(height >> 8);
    jpeg[frame + 6] = char(height & 0xFF);
    jpeg[frame + 7] = char(width >> 8);
    jpeg[frame + 8] = char(width & 0xFF);
    return jpeg;
}

} // namespace

TEST(JpegPart, APartHoldsTheWholeDecodingsPixels)
{
    const QByteArray bytes = encoded(grey_page(), "JPEG");
    const QImage whole = QImage::fromData(bytes).convertToFormat(QImage::Format_Grayscale8);
    struct Case {
        QRect wanted, expected_rows; // rows: top and height; the columns may widen to a block's edge
    };
    const Case cases[] = {
        {{0, 0, 50, 40}, {0, 0, 0, 40}},              // the top-left corner
        {{101, 203, 150, 77}, {0, 203, 0, 77}},       // in the middle, off the blocks' grid
        {{300, 500, 113, 85}, {0, 500, 0, 85}},       // down to the bottom-right corner
        {{380, 560, 100, 100}, {0, 560, 0, 25}},      // reaching beyond: cut to the picture
        {{-20, -10, 60, 30}, {0, 0, 0, 20}},          // starting before it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "wanted " << c.wanted.x() << ',' << c.wanted.y() << ' ' << c.wanted.width() << 'x' << c.wanted.height());
        QRect got;
        const QImage part = scan::decode_grey_jpeg_part(bytes, c.wanted, &got);
        ASSERT_FALSE(part.isNull());
        EXPECT_EQ(part.format(), QImage::Format_Grayscale8);
        EXPECT_EQ(got.size(), part.size());
        EXPECT_EQ(got.top(), c.expected_rows.top());
        EXPECT_EQ(got.height(), c.expected_rows.height());
        const QRect clipped = c.wanted & whole.rect();
        EXPECT_TRUE(got.contains(clipped)) << "every column asked for is there";
        EXPECT_LE(got.left(), clipped.left());
        EXPECT_GT(got.left(), clipped.left() - 16) << "widened by less than a block";
        EXPECT_LE(largest_difference(part, whole, got.topLeft()), 1);
    }
}

TEST(JpegPart, WhatItDoesNotTakeGivesNothing)
{
    const QByteArray grey = encoded(grey_page(), "JPEG");
    // `damaged`: a grey baseline JPEG that no decoder would show whole, so the caller shows none.
    const struct {
        const char* what;
        QByteArray bytes;
        QRect wanted;
        bool damaged;
    } cases[] = {
        {"a colour JPEG", encoded(grey_page().convertToFormat(QImage::Format_RGB32), "JPEG"), {0, 0, 50, 50}, false},
        {"a PNG", encoded(grey_page(), "PNG"), {0, 0, 50, 50}, false},
        {"cut short", grey.left(grey.size() / 3), {0, 300, 50, 50}, true},
        {"not a picture", QByteArray("VOXA, pas une image"), {0, 0, 50, 50}, false},
        {"nothing", QByteArray(), {0, 0, 50, 50}, false},
        {"a rectangle outside the picture", grey, {500, 700, 50, 50}, false},
        {"an empty rectangle", grey, {10, 10, 0, 0}, false},
        // 65 000 × 65 000 pixels claimed: a part larger than any page is not decoded.
        {"a header claiming a huge picture", claiming(grey, 65000, 65000), {0, 0, 65000, 65000}, true},
    };
    for (const auto& c : cases) {
        QRect got(1, 2, 3, 4);
        bool damaged = !c.damaged;
        EXPECT_TRUE(scan::decode_grey_jpeg_part(c.bytes, c.wanted, &got, &damaged).isNull()) << c.what;
        EXPECT_EQ(got, QRect(1, 2, 3, 4)) << c.what;
        EXPECT_EQ(damaged, c.damaged) << c.what;
    }
}
