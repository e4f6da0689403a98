#pragma once
// The totals grid: per candidate, the reference, the subtotals, the penalty and the total, then,
// once a scale is given, the total on that scale ("Note /20"). Several corrections studied
// together add a first column with each row's correction, as the raw grid does.
#include "totals.h"

#include "exam/mark_scale.h"

#include <optional>

#include <QAbstractTableModel>

class TotalsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // `max`: the barême's total, which the scale stands for.
    void set_scale(const MarkScale& scale, float max);
    // The totals stay owned by the caller; null shows an empty grid. `row_corrections`: each
    // row's correction when several, else empty.
    void set_totals(const Totals* totals, const QStringList& row_corrections = {});

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    int first_total_column() const { return row_corrections_.isEmpty() ? 1 : 2; }

    const Totals* totals_ = nullptr;
    std::optional<MarkScale> scale_;
    float max_ = 0;
    QStringList row_corrections_;
};
