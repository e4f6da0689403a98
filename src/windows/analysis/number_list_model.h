#pragma once
// A list of whole numbers shown by a combo box (the class and point counts): the text of a row
// is made when the box asks for it, so a list of 100,000 choices holds only its numbers.
#include <QAbstractListModel>
#include <QVector>

class NumberListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void set_numbers(QVector<int> numbers);
    const QVector<int>& numbers() const { return numbers_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QVector<int> numbers_;
};
