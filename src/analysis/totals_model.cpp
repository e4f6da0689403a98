/*
 * Presents a Totals as a table with one row per candidate: the reference, with a correction column
 * before it when row names were given, then the Totaux vectors in order, then the scaled note when
 * a scale is set. set_totals and set_scale each reset the model. The Totals is not owned, so it
 * must stay valid as long as it is shown.
 */
#include "totals_model.h"

#include "util/numbers.h"

void TotalsModel::set_totals(const Totals* totals, const QStringList& row_corrections)
{
    beginResetModel();
    totals_ = totals;
    // With no totals the row names are dropped as well, so first_total_column() falls back to 1.
    row_corrections_ = totals ? row_corrections : QStringList();
    endResetModel();
}

void TotalsModel::set_scale(const MarkScale& scale, float max)
{
    beginResetModel();
    scale_ = scale;
    max_ = max;
    endResetModel();
}

int TotalsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !totals_ ? 0 : totals_->nbCandidats();
}

int TotalsModel::columnCount(const QModelIndex& parent) const
{
    // For example, one correction, 3 subtotals and a scale give 1 + 3 + 3 = 7 columns.
    return parent.isValid() || !totals_ ? 0 : first_total_column() + totals_->nbSousTotaux + (scale_ ? 3 : 2);
}

QVariant TotalsModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    if (role == Qt::TextAlignmentRole && index.column() > 0)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    if (index.column() < first_total_column())
        return index.column() == 0 && !row_corrections_.isEmpty() ? row_corrections_.value(index.row())
                                                                   : totals_->CandRefs[index.row()];
    // This column exists only when scale_ is set, since columnCount adds it only then, so *scale_
    // is set when it is reached.
    if (index.column() == first_total_column() + totals_->nbSousTotaux + 2) {
        // An absent pupil's note stays blank instead of showing the scaled value of a zero total.
        if (totals_->absent.value(index.row()))
            return QString();
        const std::optional<ScaledMark> mark = scale_mark(totals_->totals()[index.row()], max_, *scale_);
        return mark ? mark->text() : QString();
    }
    // Every other column maps directly to a Totaux vector: the subtotals, then the penalty, then
    // the total.
    return general_text(totals_->Totaux[index.column() - first_total_column()][index.row()]);
}

QVariant TotalsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    const int S = totals_->nbSousTotaux;
    if (section < first_total_column())
        return section == 0 && !row_corrections_.isEmpty() ? QStringLiteral("Correction") : QStringLiteral("Candidat");
    // Past the subtotals, j = S + 1 is the penalty, S + 2 the total and S + 3 the scaled note.
    const int j = section - first_total_column() + 1; // 1 … S: the subtotals
    if (j <= S)
        return QStringLiteral("Sous-total ") + QString::number(j);
    if (j == S + 3)
        return QStringLiteral("Note /") + QString::number(scale_->scale);
    return j == S + 1 ? QStringLiteral("Minoration") : QStringLiteral("Total");
}
