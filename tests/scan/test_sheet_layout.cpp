/*
 * Checks what sheet_layout places on a sheet for a given paper size in points, subject picture
 * size in pixels and page number: three corner codes, the name box, the footer, the subject area,
 * the subject fitted in that area, and the transform from picture pixels to sheet points. Expected
 * values are worked by hand and compared within 0.01 pt by the two helpers below. It also checks
 * the paper chosen for a locale and two fixed texts.
 */
#include "scan/sheet_layout.h"

#include "test_env.h"

#include <gtest/gtest.h>

using namespace scan;

namespace {

// Each coordinate is compared on its own with a 0.01 tolerance, so expectations rounded to three
// decimals, such as 69.153, still match; what names the failing rectangle.
void expect_rect(const QRectF& actual, const QRectF& expected, const char* what)
{
    EXPECT_NEAR(actual.x(), expected.x(), 0.01) << what;
    EXPECT_NEAR(actual.y(), expected.y(), 0.01) << what;
    EXPECT_NEAR(actual.width(), expected.width(), 0.01) << what;
    EXPECT_NEAR(actual.height(), expected.height(), 0.01) << what;
}

void expect_point(const QPointF& actual, const QPointF& expected, const char* what)
{
    EXPECT_NEAR(actual.x(), expected.x(), 0.01) << what;
    EXPECT_NEAR(actual.y(), expected.y(), 0.01) << what;
}

} // namespace

// Worked by hand: margin 36, codes 50, gap 12, so the bands are 98 pt high.
TEST(SheetLayout, A4WithAnA4SubjectAt150Dpi)
{
    const QSizeF a4 = QPageSize(QPageSize::A4).sizePoints();
    ASSERT_EQ(a4, QSizeF(595, 842));
    const SheetLayout layout = sheet_layout(a4, {1240, 1754}, 1);
    // The codes sit 36 pt in from the edges: 595 - 36 - 50 = 509 across and 842 - 36 - 50 = 756
    // down. The top-left corner is the staple's, and no code is checked there.
    expect_rect(layout.codes[size_t(Corner::TopRight)], {509, 36, 50, 50}, "top right");
    expect_rect(layout.codes[size_t(Corner::BottomLeft)], {36, 756, 50, 50}, "bottom left");
    expect_rect(layout.codes[size_t(Corner::BottomRight)], {509, 756, 50, 50}, "bottom right");
    // The area spans the width between the margins, 595 - 2 × 36 = 523, and the height between the
    // two 98 pt bands, 842 - 2 × 98 = 646.
    expect_rect(layout.subject_area, {36, 98, 523, 646}, "area");
    // The name box and the footer both end at 497, 12 pt short of the right-hand codes at 509; the
    // footer starts at 98, 12 pt past the bottom-left code's right edge at 86.
    expect_rect(layout.name_box, {84, 36, 413, 50}, "name box");
    expect_rect(layout.footer, {98, 756, 399, 50}, "footer");
    // Height-bound: 646 / 1754 = 0.368301; 1240 px → 456.693 pt, centred: (523 - 456.693) / 2 = 33.153.
    expect_rect(layout.subject, {69.153, 98, 456.693, 646}, "subject");
    // The picture's far corner lands at 69.153 + 456.693 = 525.846 across and 98 + 646 = 744 down.
    // Its centre lands at the page's centre, 595 / 2 by 842 / 2.
    expect_point(layout.subject_to_sheet.map(QPointF(0, 0)), {69.153, 98}, "image origin");
    expect_point(layout.subject_to_sheet.map(QPointF(1240, 1754)), {525.847, 744}, "image corner");
    expect_point(layout.subject_to_sheet.map(QPointF(620, 877)), {297.5, 421}, "image centre");
}

TEST(SheetLayout, LetterPaperAndOtherSubjects)
{
    struct Row {
        QSizeF paper;
        QSize subject;
        QRectF fitted;
        QPointF image_point, sheet_point;
    };
    const Row rows[] = {
        // Letter 612 × 792: area (36, 98, 540, 596); 596 / 1650 = 0.361212, 1275 px → 460.545 pt,
        // centred: 36 + (540 - 460.545) / 2 = 75.727.
        {{612, 792}, {1275, 1650}, {75.727, 98, 460.545, 596}, {1275, 0}, {536.273, 98}},
        // A landscape page on A4 is width-bound: 523 / 2000 = 0.2615, 1000 px → 261.5 pt,
        // centred: 98 + (646 - 261.5) / 2 = 290.25.
        {{595, 842}, {2000, 1000}, {36, 290.25, 523, 261.5}, {1000, 500}, {297.5, 421}},
        // A small picture is enlarged to fill the area: 523 / 100 = 5.23 against 646 / 100 = 6.46.
        {{595, 842}, {100, 100}, {36, 159.5, 523, 523}, {100, 100}, {559, 682.5}},
    };
    for (const Row& row : rows) {
        // Page 2 is used here, so each layout has no name box; page 1 on Letter is checked after
        // the loop.
        const SheetLayout layout = sheet_layout(row.paper, row.subject, 2);
        expect_rect(layout.subject, row.fitted, "subject");
        // In the first row, pixel (1275, 0) is the picture's top-right corner: 75.727 + 460.545 =
        // 536.272 across, at the area's top, 98.
        expect_point(layout.subject_to_sheet.map(row.image_point), row.sheet_point, "mapped");
        EXPECT_TRUE(layout.name_box.isEmpty()) << "only page 1 has the name box";
    }
    const SheetLayout letter = sheet_layout({612, 792}, {1275, 1650}, 1);
    // On Letter the codes follow the paper: 612 - 36 - 50 = 526 and 792 - 36 - 50 = 706. The name
    // box ends at 526 - 12 = 514, so it is 430 wide from 84.
    expect_rect(letter.codes[size_t(Corner::TopRight)], {526, 36, 50, 50}, "letter top right");
    expect_rect(letter.codes[size_t(Corner::BottomRight)], {526, 706, 50, 50}, "letter bottom right");
    expect_rect(letter.name_box, {84, 36, 430, 50}, "letter name box");
}

TEST(SheetLayout, NothingCoversTheStapleCornerOrTheSubject)
{
    const SheetLayout layout = sheet_layout({595, 842}, {1240, 1754}, 1);
    // The kStapleWidth square at the sheet's top-left origin is the corner a staple goes through.
    const QRectF staple(0, 0, kStapleWidth, kStapleWidth);
    for (const QRectF& code : layout.codes) {
        EXPECT_FALSE(code.intersects(staple));
        EXPECT_FALSE(code.intersects(layout.subject_area));
    }
    EXPECT_FALSE(layout.name_box.intersects(staple));
    EXPECT_FALSE(layout.name_box.intersects(layout.subject_area));
    EXPECT_FALSE(layout.footer.intersects(layout.subject_area));
}

TEST(SheetLayout, EmptySubjectHasNoPlace)
{
    // A default QSize is invalid (-1 × -1); the layout then gives an empty subject rectangle and
    // an identity transform.
    const SheetLayout layout = sheet_layout({595, 842}, {}, 1);
    EXPECT_TRUE(layout.subject.isEmpty());
    EXPECT_TRUE(layout.subject_to_sheet.isIdentity());
}

TEST(SheetLayout, PaperFromTheLocale)
{
    struct Row {
        const char* locale;
        QPageSize::PageSizeId paper;
    };
    const Row rows[] = {
        {"fr_FR", QPageSize::A4}, {"fr_BE", QPageSize::A4}, {"de_DE", QPageSize::A4},
        {"en_US", QPageSize::Letter}, {"fr_CA", QPageSize::Letter}, {"es_MX", QPageSize::Letter},
    };
    for (const Row& row : rows)
        EXPECT_EQ(paper_for(QLocale(QString::fromLatin1(row.locale))).id(), row.paper) << row.locale;
}

TEST(SheetLayout, Texts)
{
    EXPECT_EQ(footer_text(QStringLiteral("Bac blanc"), 17, 2, 4), QStringLiteral("VOXA · Bac blanc · copie 17 · page 2/4"));
    EXPECT_EQ(name_box_caption(), QStringLiteral("Nom, prénom :"));
}
