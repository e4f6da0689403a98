#pragma once
// The "Questions" grid: one row per question in barême order, then one for the whole test.
#include "item_analysis.h"

#include <QAbstractTableModel>

class QuestionsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The row's Tint, as an int, for the view to colour it.
    static constexpr int TintRole = Qt::UserRole;

    using QAbstractTableModel::QAbstractTableModel;

    void set_analysis(ItemAnalysis analysis);
    const ItemAnalysis& analysis() const { return analysis_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    ItemAnalysis analysis_;
};

// The grid as the clipboard takes it: the headers, then one line per row; TAB between cells,
// CR LF between lines, none after the last.
QString questions_text(const ItemAnalysis& analysis);
