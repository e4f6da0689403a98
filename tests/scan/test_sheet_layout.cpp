#include "scan/sheet_layout.h"

#include "test_env.h"

#include <gtest/gtest.h>

using namespace scan;

namespace {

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

// Worked by hand: margin 24, codes 50, gap 12, so the bands are 86 pt high.
TEST(SheetLayout, A4WithAnA4SubjectAt150Dpi)
{
    const QSizeF a4 = QPageSize(QPageSize::A4).sizePoints();
    ASSERT_EQ(a4, QSizeF(595, 842));
    const SheetLayout layout = sheet_layout(a4, {1240, 1754}, 1);
    expect_rect(layout.codes[size_t(Corner::TopRight)], {521, 24, 50, 50}, "top right");
    expect_rect(layout.codes[size_t(Corner::BottomLeft)], {24, 768, 50, 50}, "bottom left");
    expect_rect(layout.codes[size_t(Corner::BottomRight)], {521, 768, 50, 50}, "bottom right");
    expect_rect(layout.subject_area, {24, 86, 547, 670}, "area");
    expect_rect(layout.name_box, {84, 24, 425, 50}, "name box");
    expect_rect(layout.footer, {86, 768, 423, 50}, "footer");
    // Height-bound: 670 / 1754 = 0.381984; 1240 px → 473.660 pt, centred: (547 - 473.660) / 2 = 36.670.
    expect_rect(layout.subject, {60.670, 86, 473.660, 670}, "subject");
    expect_point(layout.subject_to_sheet.map(QPointF(0, 0)), {60.670, 86}, "image origin");
    expect_point(layout.subject_to_sheet.map(QPointF(1240, 1754)), {534.330, 756}, "image corner");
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
        // Letter 612 × 792: area (24, 86, 564, 620); 620 / 1650 = 0.375758, 1275 px → 479.091 pt.
        {{612, 792}, {1275, 1650}, {66.455, 86, 479.091, 620}, {1275, 0}, {545.545, 86}},
        // A landscape page on A4 is width-bound: 547 / 2000 = 0.2735, 1000 px → 273.5 pt,
        // centred: 86 + (670 - 273.5) / 2 = 284.25.
        {{595, 842}, {2000, 1000}, {24, 284.25, 547, 273.5}, {1000, 500}, {297.5, 421}},
        // A small picture is enlarged to fill the area: 547 / 100 = 5.47 against 670 / 100 = 6.7.
        {{595, 842}, {100, 100}, {24, 147.5, 547, 547}, {100, 100}, {571, 694.5}},
    };
    for (const Row& row : rows) {
        const SheetLayout layout = sheet_layout(row.paper, row.subject, 2);
        expect_rect(layout.subject, row.fitted, "subject");
        expect_point(layout.subject_to_sheet.map(row.image_point), row.sheet_point, "mapped");
        EXPECT_TRUE(layout.name_box.isEmpty()) << "only page 1 has the name box";
    }
    const SheetLayout letter = sheet_layout({612, 792}, {1275, 1650}, 1);
    expect_rect(letter.codes[size_t(Corner::TopRight)], {538, 24, 50, 50}, "letter top right");
    expect_rect(letter.codes[size_t(Corner::BottomRight)], {538, 718, 50, 50}, "letter bottom right");
    expect_rect(letter.name_box, {84, 24, 442, 50}, "letter name box");
}

TEST(SheetLayout, NothingCoversTheStapleCornerOrTheSubject)
{
    const SheetLayout layout = sheet_layout({595, 842}, {1240, 1754}, 1);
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
