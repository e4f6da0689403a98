#pragma once
// The raw marks grid: every candidate row of an open correction, columns headed by the field
// names. Marks and the penalty are editable; each accepted edit is written through the correction
// before setData returns, and a cell always shows what the correction holds. Several corrections
// studied together add a first column with each row's correction.
#include "exam/marks_table.h"
#include "util/result.h"

class Correction;
class CorrectionSet;

#include <QAbstractTableModel>

class RawMarksModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The correction outlives its use here; null shows nothing.
    void set_correction(Correction* correction);
    void set_corrections(CorrectionSet* corrections);
    // The column of the references: 1 after the corrections' names, else 0.
    int reference_column() const;
    const MarksTable& rows() const;
    // Shows again what the correction's table holds: `cells` (row, field) changed, or the rows.
    void show_changes(const QVector<std::pair<int, int>>& cells, bool rows_changed);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // An empty text stores Null; a number (the locale's separator or ".") is stored as a Single.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    void saved();
    void refused(const QString& text);
    // `location`: the row's own correction, named before the failure could remove the row.
    void write_failed(const QString& location, const QString& description, int number);
    // A write found its candidate deleted elsewhere: the grid shows the rows again.
    void rows_moved();

private:
    int field_of(int column) const { return column - reference_column(); }
    bool read_only(int row) const;
    QString location(int row) const;
    Status write(int row, int field, std::optional<float> value);
    quint64 rows_version() const;
    void show_rows();

    Correction* correction_ = nullptr;
    CorrectionSet* set_ = nullptr;
    quint64 shown_rows_ = 0; // the rows_version() on screen
};

// The number a cell's text stands for: no value for an empty text, nothing when the text is
// not a number a Single can hold.
std::optional<std::optional<float>> cell_value(const QString& text);
