/*
 * Checks the recognition steps one at a time against cases whose answers are known: affine and
 * similarity fits from point pairs, `recognise_codes` turning decoded codes into a `Filed`,
 * `Blank`, `OtherExam` or `Unrecognised` outcome, the blank threshold, the choice of format and
 * quality in `compress_page`, `is_bilevel` and `page_hash`. Codes are made by `found`, which
 * carries the printed squares of `sheet_layout` through one known sheet-to-scan transform. Because
 * that transform is known, each test knows the exact `scan_to_sheet` recognition must return. The
 * compression test runs the whole chain: print, rasterise, degrade, compress, decode, then
 * `recognise_page` on what was kept.
 */
#include "scan/page_recognition.h"

#include "degrade.h"
#include "scan/page_transform.h"
#include "scan/sheet_layout.h"
#include "scan_fixture.h"

#include <QBuffer>
#include <QPainter>
#include <QTemporaryDir>
#include "test_env.h"

#include <gtest/gtest.h>

using namespace scan;
using namespace scan_test;

namespace {

// Checks x and y separately, each within `tolerance`; the default of 1e-6 suits exact transforms,
// and callers pass a looser one when the expected point was rounded.
void expect_near(QPointF actual, QPointF expected, double tolerance = 1e-6)
{
    EXPECT_NEAR(actual.x(), expected.x(), tolerance);
    EXPECT_NEAR(actual.y(), expected.y(), tolerance);
}

// The exam every synthetic code belongs to; cases that need a foreign exam use `kThisExam + 1`.
constexpr uint64_t kThisExam = 1234567890123ull;
// A4 in points, the paper all layouts and fits here are built for.
const QSizeF kPaper(595, 842);

// A code as ZXing would report it: its printed corners carried onto the scan by `sheet_to_scan`.
FoundCode found(const SheetCode& code, const QTransform& sheet_to_scan, std::optional<Corner> printed_at = {})
{
    // Takes the square printed at `printed_at` when it is given, else at the code's own corner, so
    // a code can claim one corner while sitting at another; the third argument of `sheet_layout`
    // is the code's page.
    const QRectF square = sheet_layout(kPaper, {}, code.page).codes[size_t(printed_at.value_or(code.corner))];
    FoundCode f;
    f.text = sheet_code_text(code);
    // Corners in the order top-left, top-right, bottom-right, bottom-left of the printed square,
    // each mapped onto the scan.
    f.corners = {sheet_to_scan.map(square.topLeft()), sheet_to_scan.map(square.topRight()),
                 sheet_to_scan.map(square.bottomRight()), sheet_to_scan.map(square.bottomLeft())};
    return f;
}

// 200 dpi, upside down: the sheet's (595, 842) at the scan's origin.
QTransform upside_down_at_200_dpi()
{
    // k is pixels per point at 200 dpi, about 2.7778.
    const double k = 200.0 / 72;
    // Maps sheet (x, y) to (595k − kx, 842k − ky): sheet (595, 842) lands on (0, 0) and sheet (0,
    // 0) on about (1652.8, 2338.9), which fits inside `white_page`.
    return QTransform(-k, 0, 0, -k, 595 * k, 842 * k);
}

QImage white_page()
{
    // 1654 × 2339 is A4 at 200 dpi rounded up: 8.27 in × 200 ≈ 1653.5 and 11.69 in × 200 ≈ 2338.6.
    QImage page(1654, 2339, QImage::Format_Grayscale8);
    page.fill(255);
    return page;
}

// Writes `value` into every pixel of `rect`, rows top to bottom inclusive; nothing clips, so
// `rect` must lie inside `grey`.
void fill(QImage& grey, const QRect& rect, int value)
{
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        std::fill_n(grey.scanLine(y) + rect.left(), rect.width(), uchar(value));
}

} // namespace

TEST(PageTransform, AffineFromThreePoints)
{
    const QPointF square[] = {{0, 0}, {100, 0}, {0, 100}};
    const QPointF stretched[] = {{10, 20}, {210, 20}, {10, 320}};
    // Three points and their images fix the six coefficients; here x' = 10 + 2x and y' = 20 + 3y,
    // so (50, 50) goes to (110, 170).
    const auto t = affine_from_three(square, stretched);
    ASSERT_TRUE(t.has_value());
    expect_near(t->map(QPointF(50, 50)), {110, 170});
    // A quarter turn: x' = 5 - y, y' = 5 + x.
    const QPointF unit[] = {{0, 0}, {1, 0}, {0, 1}};
    const QPointF turned[] = {{5, 5}, {5, 6}, {4, 5}};
    expect_near(affine_from_three(unit, turned)->map(QPointF(2, 3)), {2, 7});
    const QPointF in_line[] = {{0, 0}, {1, 1}, {2, 2}};
    // Source points on one line cannot fix a transform, so no value comes back.
    EXPECT_FALSE(affine_from_three(in_line, turned).has_value());
}

TEST(PageTransform, SimilarityFit)
{
    // z' = 2i z + (10 + 10i): (0, 10) goes to (-10, 10).
    const QList<QPointF> from{{0, 0}, {10, 0}}, to{{10, 10}, {10, 30}};
    // Translation 10 + 10i takes (0, 0) to (10, 10); (10, 0) to (10, 30) is 20i = 2i × 10. Then
    // 10i goes to 2i × 10i + 10 + 10i = −10 + 10i.
    expect_near(similarity_fit(from, to)->map(QPointF(0, 10)), {-10, 10});
    // Least squares over a square's corners, half a turn: z' = -z + 3 + 3i.
    const QList<QPointF> corners{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, turned{{3, 3}, {2, 3}, {2, 2}, {3, 2}};
    // Under half a turn the square's centre (0.5, 0.5) goes to the centre of the turned square.
    expect_near(similarity_fit(corners, turned)->map(QPointF(0.5, 0.5)), {2.5, 2.5});
    const QList<QPointF> same{{4, 4}, {4, 4}};
    // Two equal source points give no direction to fit a turn and scale by, and one pair alone
    // gives none either.
    EXPECT_FALSE(similarity_fit(same, to).has_value());
    EXPECT_FALSE(similarity_fit(QList<QPointF>{{1, 1}}, QList<QPointF>{{2, 2}}).has_value());
}

TEST(PageRecognition, CodesFileThePageAndGiveItsTransform)
{
    const QTransform sheet_to_scan = upside_down_at_200_dpi();
    const SheetCode tr{kThisExam, 4, 2, 3, Corner::TopRight}, bl{kThisExam, 4, 2, 3, Corner::BottomLeft},
        br{kThisExam, 4, 2, 3, Corner::BottomRight};
    struct Row {
        QList<FoundCode> codes;
        int used;
        bool flagged;
    };
    // All three codes; two codes in either order; one code read twice at the same place, which
    // counts once; one code alone. `used` is the number of distinct codes, and `flagged` is set
    // when that number is one.
    const Row rows[] = {
        {{found(tr, sheet_to_scan), found(bl, sheet_to_scan), found(br, sheet_to_scan)}, 3, false},
        {{found(bl, sheet_to_scan), found(tr, sheet_to_scan)}, 2, false},
        {{found(br, sheet_to_scan), found(br, sheet_to_scan)}, 1, true}, // read twice at one place
        {{found(tr, sheet_to_scan)}, 1, true},
    };
    for (const Row& row : rows) {
        const Recognition result = recognise_codes(row.codes, white_page(), kThisExam, kPaper);
        const auto* filed = std::get_if<Filed>(&result);
        ASSERT_NE(filed, nullptr) << row.used;
        EXPECT_EQ(filed->copy, 4);
        EXPECT_EQ(filed->page, 2);
        EXPECT_EQ(filed->page_count, 3);
        EXPECT_EQ(filed->codes, row.used);
        EXPECT_EQ(filed->flagged, row.flagged);
        // The sheet's centre (297.5, 421) is at 200 / 72 × that: (826.3889, 1169.4444).
        expect_near(filed->scan_to_sheet.map(QPointF(826.3889, 1169.4444)), {297.5, 421}, 1e-3);
        // The scan's origin goes back exactly to the sheet's far corner, since the sheet was fed
        // upside down.
        expect_near(filed->scan_to_sheet.map(QPointF(0, 0)), {595, 842}, 1e-6);
    }
}

TEST(PageRecognition, PagesThatAreNotFiled)
{
    const QTransform t = upside_down_at_200_dpi();
    QImage written = white_page();
    // A 350 × 14 px black bar is enough ink for the page not to count as blank, so a page with no
    // code becomes `Unrecognised` instead of `Blank`.
    fill(written, {700, 1400, 350, 14}, 0);
    struct Row {
        const char* what;
        QList<FoundCode> codes;
        QImage page;
        QString reason; // empty: Blank; "other": OtherExam
    };
    // Keeps the corners of a valid code but replaces its text with something that is no sheet
    // code.
    FoundCode garbage = found({kThisExam, 4, 2, 3, Corner::TopRight}, t);
    garbage.text = "https://example.org";
    // Each case's codes, all carried by the same upside-down transform `t`; only the text or the
    // corner a code is printed at differs.
    const Row rows[] = {
        {"white, no code", {}, white_page(), {}},
        {"written, no code", {}, written, QStringLiteral("Aucun code n'a pu être lu sur la page.")},
        {"a foreign code", {garbage}, white_page(), QStringLiteral("Aucun code lu n'est un code de copie de cet examen.")},
        {"another exam", {found({kThisExam + 1, 4, 2, 3, Corner::TopRight}, t)}, white_page(), QStringLiteral("other")},
        {"two exams", {found({kThisExam, 4, 2, 3, Corner::TopRight}, t), found({kThisExam + 1, 4, 2, 3, Corner::BottomLeft}, t)},
         white_page(), QStringLiteral("La page porte des codes de deux examens.")},
        {"two copies", {found({kThisExam, 4, 2, 3, Corner::TopRight}, t), found({kThisExam, 5, 2, 3, Corner::BottomLeft}, t)},
         white_page(), QStringLiteral("Les codes de la page se contredisent (copie 4, page 2 et copie 5, page 2).")},
        {"two pages", {found({kThisExam, 4, 2, 3, Corner::TopRight}, t), found({kThisExam, 4, 3, 3, Corner::BottomLeft}, t)},
         white_page(), QStringLiteral("Les codes de la page se contredisent (copie 4, page 2 et copie 4, page 3).")},
        {"one corner at two places",
         {found({kThisExam, 4, 2, 3, Corner::TopRight}, t), found({kThisExam, 4, 2, 3, Corner::TopRight}, t, Corner::BottomLeft)},
         white_page(), QStringLiteral("Un même code figure deux fois sur la page.")},
        {"codes swapped",
         {found({kThisExam, 4, 2, 3, Corner::TopRight}, t, Corner::BottomLeft), found({kThisExam, 4, 2, 3, Corner::BottomLeft}, t),
          found({kThisExam, 4, 2, 3, Corner::BottomRight}, t)},
         white_page(), QStringLiteral("Les codes ne sont pas à leur place sur la feuille.")},
    };
    for (const Row& row : rows) {
        const Recognition result = recognise_codes(row.codes, row.page, kThisExam, kPaper);
        // The `reason` column picks the expected outcome: empty for `Blank`; "other" for
        // `OtherExam`, which must name `kThisExam + 1`; otherwise `Unrecognised` with exactly that
        // message.
        if (row.reason.isEmpty()) {
            EXPECT_TRUE(std::holds_alternative<Blank>(result)) << row.what;
        } else if (row.reason == u"other") {
            ASSERT_TRUE(std::holds_alternative<OtherExam>(result)) << row.what;
            EXPECT_EQ(std::get<OtherExam>(result).exam_id, kThisExam + 1);
        } else {
            ASSERT_TRUE(std::holds_alternative<Unrecognised>(result)) << row.what;
            EXPECT_EQ(std::get<Unrecognised>(result).reason, row.reason) << row.what;
        }
    }
}

// A 1654 px wide page has cells of 7 px (1654 / 210 = 7.9); 236 × 334 cells less the 5 % border
// (11 columns, 16 rows on each side) leaves 214 × 302 = 64628 cells, of which 0.05 % is 32.3.
TEST(PageRecognition, BlankThreshold)
{
    struct Row {
        const char* what;
        QRect ink;   // black, on cell boundaries
        int grey;    // the paper
        bool blank;
    };
    // The 70 px dark edge stays within the 11 border columns of 7 px (77 px). 8 × 4 = 32 cells is
    // under the limit of 32.3, and 11 × 3 = 33 is over it. A 50 mm stroke at about 7.87 px/mm is
    // 350 px, which is 50 × 2 = 100 cells.
    const Row rows[] = {
        {"white", {}, 255, true},
        {"tinted paper", {}, 200, true},
        {"a dark edge in the border", {0, 0, 70, 2339}, 255, true},
        {"32 cells of ink", {700, 1400, 8 * 7, 4 * 7}, 255, true},
        {"33 cells of ink", {700, 1400, 11 * 7, 3 * 7}, 255, false},
        {"a stroke of 50 mm", {700, 1400, 50 * 7, 2 * 7}, 255, false},
    };
    for (const Row& row : rows) {
        QImage page(1654, 2339, QImage::Format_Grayscale8);
        page.fill(uchar(row.grey));
        if (!row.ink.isEmpty())
            fill(page, row.ink, 0);
        EXPECT_EQ(is_blank(page), row.blank) << row.what;
    }
    // The copier's speckle, blur and JPEG on a white page keep it blank.
    std::mt19937 random(5);
    // A fixed seed makes the copier faults the same on every run.
    EXPECT_TRUE(is_blank(degrade(white_page(), copier_faults(random, 0), 200, 3)));
}

TEST(PageRecognition, CompressionKeepsA200DpiPageSmallAndReadable)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("one.pdf"));
    // One copy of one page, so the page recognised must be copy 1.
    print_exam(pdf, exam_request(kThisExam, 1, 1));
    std::mt19937 random(11);
    const QImage scan = degrade(rasterise(pdf, 200).first(), copier_faults(random, 0), 200, 7);
    const CompressedPage compressed = compress_page(scan);
    EXPECT_EQ(compressed.format, QByteArray("JPEG"));
    // The bytes that are stored must stay within `kMaxStoredBytes` after the copier's noise.
    EXPECT_LE(compressed.bytes.size(), kMaxStoredBytes);
    QImage stored;
    ASSERT_TRUE(stored.loadFromData(compressed.bytes, "JPEG"));
    // Recognition runs on the decoded JPEG, as it would on the page the exam keeps, not on the
    // scan before compression.
    const Recognition again = recognise_page(stored, kThisExam, kPaper);
    ASSERT_TRUE(std::holds_alternative<Filed>(again));
    EXPECT_EQ(std::get<Filed>(again).copy, 1);
}

TEST(PageRecognition, CompressionQualityFallsUntilThePageFits)
{
    // Random greys do not compress: every quality is tried, the last one is kept.
    QImage noise(1654, 2339, QImage::Format_Grayscale8);
    std::mt19937 random(3);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.scanLine(y)[x] = uchar(random() & 0xFF);
    // Noise never fits, so the quality keeps falling to 30, the lowest one tried, and that result
    // is kept.
    EXPECT_EQ(compress_page(noise).quality, 30);
    // A plain page fits at once.
    EXPECT_EQ(compress_page(white_page()).format, QByteArray("PNG")) << "pure white is black and white";
    QImage grey = white_page();
    // A mid-grey square makes the page no longer bilevel; it is still plain enough to fit at 75,
    // the first quality tried.
    fill(grey, {100, 100, 300, 300}, 128);
    EXPECT_EQ(compress_page(grey).quality, 75);
}

TEST(PageRecognition, BlackAndWhitePagesAreStoredLosslessly)
{
    QImage page = white_page();
    // Only 0 and 255 appear on the page, so it counts as bilevel.
    fill(page, {100, 100, 300, 20}, 0);
    fill(page, {101, 500, 3, 3}, 0);
    ASSERT_TRUE(is_bilevel(page));
    const CompressedPage compressed = compress_page(page);
    EXPECT_EQ(compressed.format, QByteArray("PNG"));
    QImage back;
    ASSERT_TRUE(back.loadFromData(compressed.bytes, "PNG"));
    // Lossless: after conversion back to 8-bit grey, every pixel equals the original.
    EXPECT_EQ(back.convertToFormat(QImage::Format_Grayscale8), page);
    // A single grey level other than 0 or 255 is enough to make the page not bilevel.
    page.scanLine(7)[7] = 254;
    EXPECT_FALSE(is_bilevel(page));
}

TEST(PageRecognition, PageHash)
{
    // SHA-256 of "abc", the standard's own example.
    EXPECT_EQ(page_hash(QByteArray("abc")).toHex(),
              QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    // Rows of 5 pixels padded to 8 bytes: the padding does not count, the pixels do.
    uchar first[8 * 3], second[8 * 3];
    // The two buffers differ only in the padding bytes 5 to 7 of each row, filled with 10 in one
    // and 99 in the other.
    std::fill(std::begin(first), std::end(first), uchar(10));
    std::fill(std::begin(second), std::end(second), uchar(99));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            first[y * 8 + x] = second[y * 8 + x] = uchar(x + y);
    // These QImages wrap the buffers with a stride of 8 bytes and do not copy them.
    const QImage a(first, 5, 3, 8, QImage::Format_Grayscale8), b(second, 5, 3, 8, QImage::Format_Grayscale8);
    EXPECT_EQ(page_hash(a), page_hash(b));
    // `copy()` gives an image that owns its pixels, so changing it leaves `first` alone.
    QImage changed = a.copy();
    // Changing one pixel, the last of the last row, must change the hash.
    changed.scanLine(2)[4] = 0;
    EXPECT_NE(page_hash(a), page_hash(changed));
    EXPECT_NE(page_hash(a), page_hash(a.copy(0, 0, 5, 2))) << "the size counts";
}
