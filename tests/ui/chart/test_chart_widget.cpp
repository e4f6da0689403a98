/*
 * Checks ChartWidget layout and export, and the value-axis scales. many_categories builds a table
 * with some empty cells. keep saves rendered pictures when asked to. The cases check that category
 * labels never overlap, that a few labels stay horizontal, that the copied data holds both a
 * picture and tab-separated text, and that round_scale and fixed_scale give the expected bounds.
 */
#include "ui/chart/chart_widget.h"

#include "test_env.h"

#include <QDir>
#include <QMimeData>
#include <gtest/gtest.h>

namespace {

ChartTable many_categories(int count, int series)
{
    ChartTable table = ChartTable::sized(series, count);
    // The first series is named "Juste" and any other "Faux", so a one-series table has only
    // "Juste".
    for (int s = 0; s < series; ++s)
        table.series[s] = s == 0 ? "Juste" : "Faux";
    for (int c = 0; c < count; ++c) {
        // Labels read like "[3.0;4.0[", long enough to crowd when there are 40 of them.
        table.categories[c] = QString("[%1.0;%2.0[").arg(c).arg(c + 1);
        // Categories with c % 7 == 3 (3, 10, 17…) stay empty to exercise missing values. The
        // others get 1 to 13; for example, c = 2 and s = 1 give (14 + 5) % 13 + 1 = 7.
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
    // An unset or empty variable skips saving, so normal runs write no files.
    if (!dir.isEmpty()) {
        EXPECT_TRUE(image.save(QDir(dir).filePath(name + ".png")));
    }
}

TEST(ChartWidget, FourKindsWithFortyCategoriesKeepTheirLabelsApart)
{
    struct Case {
        const char* name;
        ChartWidget::Kind kind;
        bool three_d;
        int series;
    } cases[] = {
        {"bars-2d", ChartWidget::Kind::Bars, false, 1},
        {"bars-3d-stacked", ChartWidget::Kind::Bars, true, 2},
        {"lines-2d", ChartWidget::Kind::Lines, false, 1},
        {"lines-3d", ChartWidget::Kind::Lines, true, 1},
    };
    for (const Case& c : cases) {
        ChartWidget chart;
        ChartWidget::Style style;
        style.kind = c.kind;
        style.three_d = c.three_d;
        // Two series are drawn stacked with a legend. Value labels are asked for on bars only.
        style.stacked = c.series > 1;
        style.legend = c.series > 1;
        style.value_labels = c.kind == ChartWidget::Kind::Bars;
        style.value_axis_font = arial(14);
        // The larger category font in 3D makes the labels harder to keep apart.
        style.category_axis_font = arial(c.three_d ? 18 : 12);
        chart.set_chart(many_categories(40, c.series), style);
        // The smaller size squeezes the same 40 labels into half the width.
        for (const QSize size : {QSize(800, 500), QSize(400, 300)}) {
            const QVector<QRectF> labels = chart.category_label_rects(size);
            ASSERT_FALSE(labels.isEmpty()) << c.name;
            // Only neighbours are compared, so the check relies on the rectangles coming in
            // category order.
            for (int i = 1; i < labels.size(); ++i)
                EXPECT_FALSE(labels[i].intersects(labels[i - 1])) << c.name << " label " << i;
            const QImage image = chart.to_image(size);
            EXPECT_EQ(image.size(), size);
            keep(image, QString("%1-%2x%3").arg(c.name).arg(size.width()).arg(size.height()));
        }
    }
}

TEST(ChartWidget, FewCategoriesStayFlatAndAllShown)
{
    ChartWidget chart;
    ChartWidget::Style style;
    style.value_axis_font = arial(10);
    style.category_axis_font = arial(10);
    chart.set_chart(many_categories(4, 1), style);
    const QVector<QRectF> labels = chart.category_label_rects({800, 500});
    ASSERT_EQ(labels.size(), 4);
    // A label wider than it is tall is taken as unrotated.
    EXPECT_LT(labels[0].height(), labels[0].width()) << "not turned";
}

TEST(ChartWidget, CopyHoldsThePictureAndTheData)
{
    // The C locale keeps the decimal point, so the text has "2.5" and not "2,5".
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
    EXPECT_EQ(qvariant_cast<QImage>(data->imageData()).size(), QSize(300, 200));
    // The header row starts with a tab before the categories, rows end with CRLF, and the missing
    // value leaves an empty cell after the last tab.
    EXPECT_EQ(data->text(), QString("\ta\tb\r\nEffectif\t2.5\t"));
}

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
        // For example, 0..9 becomes 0..10 in steps of 2, -2..13 becomes -2.5..15 in steps of 2.5,
        // and 0..0 widens to 0..1.
        const ValueScale s = round_scale(c.low, c.high);
        EXPECT_DOUBLE_EQ(s.low, c.expected.low) << c.low << " " << c.high;
        EXPECT_DOUBLE_EQ(s.high, c.expected.high) << c.low << " " << c.high;
        EXPECT_DOUBLE_EQ(s.step, c.expected.step) << c.low << " " << c.high;
    }
    // fixed_scale keeps the given ends exactly, here with a step of 1.
    const ValueScale fixed = fixed_scale(9, 14);
    EXPECT_EQ(fixed.low, 9);
    EXPECT_EQ(fixed.high, 14);
    EXPECT_EQ(fixed.step, 1);
}

} // namespace
