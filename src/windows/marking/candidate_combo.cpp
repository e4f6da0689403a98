/*
 * Keeps candidate references in a QStringListModel and tracks the pixel width of the widest one,
 * so the layout can ask for a width that shows it whole. Inserted rows are measured one range at a
 * time, while removals, resets and data changes measure every row again, since the widest may be
 * gone. Each measuring refreshes the tooltip and emits references_changed. Painting goes through
 * the style like a plain combo box, but the current text is elided to the edit field's width. The
 * tooltip holds the whole text only when that cut happens.
 */
#include "candidate_combo.h"

#include "util/numbers.h"

#include <QStringListModel>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <algorithm>
#include <cmath>

CandidateCombo::CandidateCombo(QWidget* parent) : QComboBox(parent)
{
    auto* references = new QStringListModel(this);
    setModel(references);
    // Only what was added is measured: adding a class one reference at a time stays linear.
    connect(references, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        measure(first, last);
    });
    const auto measure_all = [this] {
        // widest_ starts over at 0 because a removed or changed row may have been the widest.
        widest_ = 0;
        measure(0, count() - 1);
    };
    connect(references, &QAbstractItemModel::rowsRemoved, this, measure_all);
    connect(references, &QAbstractItemModel::modelReset, this, measure_all);
    connect(references, &QAbstractItemModel::dataChanged, this, measure_all);
    connect(this, &QComboBox::currentIndexChanged, this, &CandidateCombo::update_tip);
}

void CandidateCombo::measure(int first, int last)
{
    const QFontMetricsF metrics(font());
    for (int row = first; row <= last; ++row)
        widest_ = max_of(widest_, metrics.horizontalAdvance(itemText(row)));
    update_tip();
    emit references_changed();
}

int CandidateCombo::wanted_width(int smallest, int largest) const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // Two pixels beyond the rounded-up widest text go to the style, which adds the frame and
    // arrow.
    const QSize text(int(std::ceil(widest_)) + 2, fontMetrics().height());
    const int wanted = style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, this).width();
    // A largest below smallest is raised to it, so clamp never gets an inverted range.
    return std::clamp(wanted, smallest, max_of(smallest, largest));
}

int CandidateCombo::text_room() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // Two pixels less than the edit field, matching the margin wanted_width adds.
    return style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this).width() - 2;
}

QString CandidateCombo::shown_text() const { return fontMetrics().elidedText(currentText(), Qt::ElideRight, text_room()); }

void CandidateCombo::update_tip()
{
    const QString whole = currentText();
    setToolTip(shown_text() == whole ? QString() : whole);
}

void CandidateCombo::resizeEvent(QResizeEvent* event)
{
    QComboBox::resizeEvent(event);
    update_tip();
}

// As QComboBox paints itself, with the current reference cut to its box.
void CandidateCombo::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    option.currentText = shown_text();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}
