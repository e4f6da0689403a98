/*
 * Checks ChartWidget's computed layout and pictures, then the axis scale helpers. The layout tests
 * check that all texts stay inside the chart and apart, that every category and bar value is
 * shown, and that no font falls below the minimum. Other tests check that few categories stay
 * flat, that a count axis uses whole steps, and what the clipboard carries. Each picture is also
 * saved to the folder named by VOXA_CHART_IMAGES when that variable is set.
 */
#include "windows/chart/chart_widget.h"

#include "test_env.h"

#include <QDir>
#include <QMimeData>
#include <gtest/gtest.h>

namespace {

// Series 0 is "Juste" and the others are "Faux". Cells with c % 7 == 3 are left empty, and the
// others hold values from 1 to 13: c=4, s=1 gives (28+5) % 13 + 1 = 8.
ChartTable many_categories(int count, int series)
{
    ChartTable table = ChartTable::sized(series, count);
    for (int s = 0; s < series; ++s)
        table.series[s] = s == 0 ? "Juste" : "Faux";
    for (int c = 0; c < count; ++c) {
        table.categories[c] = QString("[%1.0;%2.0[").arg(c).arg(c + 1);
        for (int s = 0; s < series; ++s)
            table.values[s][c] = c % 7 == 3 ? std::optional<double>() : double((c * 7 + s * 5) % 13 + 1);
    }
    return table;
}

QFont arial(int points)
{
    QFont font("Arial", points);
    font.setBold(true);
    return font;
}

// The pictures are kept for a look: VOXA_CHART_IMAGES=folder.
void keep(const QImage& image, const QString& name)
{
    const QString dir = qEnvironmentVariable("VOXA_CHART_IMAGES");
    if (!dir.isEmpty()) {
        EXPECT_TRUE(image.save(QDir(dir).filePath(name + ".png")));
    }
}

// No two texts cover each other and every one stands inside the chart.
void expect_apart(const ChartLayout& layout, QSize size, const std::string& what)
{
    // Each text rectangle is checked against the whole widget area and against every later text
    // once.
    const QRectF area(QPointF(), size);
    for (qsizetype i = 0; i < layout.texts.size(); ++i) {
        const ChartText& t = layout.texts[i];
        EXPECT_TRUE(area.contains(t.rect)) << what << " " << t.text.toStdString() << " leaves the chart";
        for (qsizetype j = i + 1; j < layout.texts.size(); ++j)
            EXPECT_FALSE(t.rect.intersects(layout.texts[j].rect))
                << what << " " << t.text.toStdString() << " covers " << layout.texts[j].text.toStdString();
    }
}

QStringList texts_of(const ChartLayout& layout, ChartText::Role role)
{
    QStringList texts;
    for (const ChartText& t : layout.texts)
        if (t.role == role)
            texts << t.text;
    return texts;
}

// A histogram as the analysis window draws it: forty classes, counts of one to three digits.
ChartTable forty_classes()
{
    // Cells 4, 13, 22 and 31 (c % 9 == 4) are empty, leaving 36 bars. The others hold (c*37) % 150
    // + 1, so counts run from one to three digits: c=5 gives 185 % 150 + 1 = 36.
    ChartTable table = ChartTable::sized(1, 40);
    table.series[0] = "Effectif";
    for (int c = 0; c < 40; ++c) {
        table.categories[c] = QString("[%1.25;%2.75[").arg(c + 10).arg(c + 10);
        table.values[0][c] = c % 9 == 4 ? std::optional<double>() : double((c * 37) % 150 + 1);
    }
    return table;
}

// The 3D style uses a larger category font and larger value labels than the flat one.
ChartWidget::Style histogram_style(bool three_d)
{
    ChartWidget::Style style;
    style.value_axis_font = arial(14);
    style.category_axis_font = arial(three_d ? 18 : 12);
    style.value_label_points = three_d ? 18 : 14;
    style.value_labels = true;
    style.category_grid = true;
    style.whole_steps = true;
    style.three_d = three_d;
    return style;
}

TEST(ChartWidget, EveryClassKeepsItsLabelAndEveryBarItsCount)
{
    const ChartTable table = forty_classes();
    // The expected bar labels are the non-empty cells in order, formatted by QString::number, so
    // empty bars must carry no label.
    QStringList counts;
    for (const auto& v : table.values[0])
        if (v)
            counts << QString::number(*v);
    for (const bool three_d : {false, true}) {
        ChartWidget chart;
        chart.set_chart(table, histogram_style(three_d));
        for (const QSize size : {QSize(800, 600), QSize(400, 300)}) {
            const std::string what = (three_d ? "3D " : "2D ") + std::to_string(size.width());
            const ChartLayout layout = chart.layout_at(size);
            EXPECT_EQ(texts_of(layout, ChartText::Role::Category), table.categories) << what;
            EXPECT_EQ(texts_of(layout, ChartText::Role::BarValue), counts) << what;
            expect_apart(layout, size, what);
            // Fonts may shrink to fit but never below kSmallestLabelPoints.
            for (const ChartText& t : layout.texts)
                EXPECT_GE(t.font.pointSizeF(), kSmallestLabelPoints) << what << " " << t.text.toStdString();
            keep(chart.to_image(size), QString("histogram-%1-%2x%3").arg(three_d ? "3d" : "2d").arg(size.width()).arg(size.height()));
        }
    }
}

TEST(ChartWidget, OtherKindsKeepTheirTextsApart)
{
    struct Case {
        const char* name;
        ChartWidget::Kind kind;
        bool three_d;
        int series;
    } cases[] = {
        {"bars-3d-stacked", ChartWidget::Kind::Bars, true, 2},
        {"lines-2d", ChartWidget::Kind::Lines, false, 1},
        {"lines-3d", ChartWidget::Kind::Lines, true, 1},
    };
    for (const Case& c : cases) {
        ChartWidget chart;
        ChartWidget::Style style;
        style.kind = c.kind;
        style.three_d = c.three_d;
        style.stacked = c.series > 1;
        style.legend = c.series > 1;
        style.value_labels = c.kind == ChartWidget::Kind::Bars;
        style.value_axis_font = arial(14);
        style.category_axis_font = arial(c.three_d ? 18 : 12);
        chart.set_chart(many_categories(40, c.series), style);
        for (const QSize size : {QSize(800, 600), QSize(400, 300)}) {
            const ChartLayout layout = chart.layout_at(size);
            EXPECT_FALSE(texts_of(layout, ChartText::Role::Category).isEmpty()) << c.name;
            expect_apart(layout, size, c.name);
            const QImage image = chart.to_image(size);
            EXPECT_EQ(image.size(), size);
            keep(image, QString("%1-%2x%3").arg(c.name).arg(size.width()).arg(size.height()));
        }
    }
}

TEST(ChartWidget, FewCategoriesStayFlatAtTheirSize)
{
    ChartWidget chart;
    ChartWidget::Style style = histogram_style(false);
    chart.set_chart(many_categories(4, 1), style);
    const ChartLayout layout = chart.layout_at({800, 500});
    QVector<ChartText> labels;
    for (const ChartText& t : layout.texts)
        if (t.role != ChartText::Role::ValueAxis) {
            labels << t;
            EXPECT_EQ(t.angle, 0) << t.text.toStdString();
        }
    // Four categories, and cell 3 is empty (3 % 7 == 3), which leaves three count labels.
    ASSERT_EQ(labels.size(), 4 + 3) << "four classes, three counts (one cell is empty)";
    EXPECT_EQ(labels[0].font.pointSizeF(), 12);
}

// With a top value of 3 and whole steps, the axis reads 0 to 3 in steps of 1; the C locale fixes
// how the numbers are written.
TEST(ChartWidget, ACountAxisHasWholeSteps)
{
    ChartTable table = ChartTable::sized(1, 3);
    table.categories = {"a", "b", "c"};
    table.values[0] = {1, 3, 2};
    ChartWidget chart;
    chart.set_chart(table, histogram_style(false));
    LocaleScope c_locale(QLocale::C);
    EXPECT_EQ(texts_of(chart.layout_at({400, 300}), ChartText::Role::ValueAxis), QStringList({"0", "1", "2", "3"}));
}

TEST(ChartWidget, CopyHoldsThePictureAndTheData)
{
    // The C locale makes 2.5 use a dot. The text is tab-separated: a header row with an empty
    // first cell and the categories, then one row per series, with an empty cell where the value
    // is missing.
    LocaleScope c_locale(QLocale::C);
    ChartWidget chart;
    chart.resize(300, 200);
    ChartTable table = ChartTable::sized(1, 2);
    table.categories = {"a", "b"};
    table.series = {"Effectif"};
    table.values[0] = {2.5, std::nullopt};
    chart.set_chart(table, {});
    std::unique_ptr<QMimeData> data(chart.to_mime_data());
    EXPECT_TRUE(data->hasImage());
    // The copied image has the widget's size, 300 by 200.
    EXPECT_EQ(qvariant_cast<QImage>(data->imageData()).size(), QSize(300, 200));
    EXPECT_EQ(data->text(), QString("\ta\tb\r\nEffectif\t2.5\t"));
}

// round_scale widens the range to a round step covering it: 0..23 gives step 5 and top 25. Equal
// bounds 4..4 still get a span, 4 to 4.4, and 0..0 becomes 0..1.
TEST(ValueScale, RoundSteps)
{
    struct Case {
        double low, high;
        ValueScale expected;
    } cases[] = {
        {0, 9, {0, 10, 2}}, {0, 1, {0, 1, 0.2}}, {0, 0.75, {0, 0.8, 0.2}}, {0, 23, {0, 25, 5}},
        {-2, 13, {-2.5, 15, 2.5}}, {4, 4, {4, 4.4, 0.1}}, {0, 0, {0, 1, 0.2}},
    };
    for (const Case& c : cases) {
        const ValueScale s = round_scale(c.low, c.high);
        EXPECT_DOUBLE_EQ(s.low, c.expected.low) << c.low << " " << c.high;
        EXPECT_DOUBLE_EQ(s.high, c.expected.high) << c.low << " " << c.high;
        EXPECT_DOUBLE_EQ(s.step, c.expected.step) << c.low << " " << c.high;
    }
    // Counts: 2.5 is no step, nor anything below 1.
    struct Whole {
        double high, step, top;
    } wholes[] = {{3, 1, 3}, {1, 1, 1}, {13, 5, 15}, {23, 5, 25}, {140, 25, 150}};
    for (const Whole& w : wholes) {
        // The last argument asks for count steps, so 13 gets step 5 and top 15, where a plain
        // scale could use 2.5.
        const ValueScale s = round_scale(0, w.high, 6, true);
        EXPECT_EQ(s.step, w.step) << w.high;
        EXPECT_EQ(s.high, w.top) << w.high;
    }
    // fixed_scale keeps the bounds given and steps by 1.
    const ValueScale fixed = fixed_scale(9, 14);
    EXPECT_EQ(fixed.low, 9);
    EXPECT_EQ(fixed.high, 14);
    EXPECT_EQ(fixed.step, 1);
}

} // namespace
