/*
 * A flat list model over a vector of ints that makes each row's text only on request; set_numbers
 * replaces the whole list inside a reset so that attached views reload.
 */
#include "number_list_model.h"

void NumberListModel::set_numbers(QVector<int> numbers)
{
    beginResetModel();
    numbers_ = std::move(numbers);
    endResetModel();
}

int NumberListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(numbers_.size()); }

QVariant NumberListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= numbers_.size() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return QString::number(numbers_[index.row()]);
}
