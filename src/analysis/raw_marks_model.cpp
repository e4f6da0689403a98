/*
 * Model for the raw marks grid, reading either one correction or a set of corrections, whichever
 * setter ran last; each setter clears the other pointer and resets the model. Every read goes
 * through rows(), which picks the set's table, the single correction's table, or an empty table
 * when neither is set. An edit is parsed by cell_value, written through the correction, then shown
 * with dataChanged and saved, or on failure the cell is shown again from what the correction now
 * holds. shown_rows_ keeps the rows_version() the view was last reset with, so a failed write that
 * finds the rows changed resets the whole grid instead of one cell.
 */
#include "raw_marks_model.h"

#include "correction/correction.h"
#include "analysis/correction_set.h"
#include "util/numbers.h"

#include <QLocale>
#include <cmath>
#include <limits>

// The result has two levels: an empty outer optional means the text is refused, an empty inner one
// means a cleared cell, and otherwise the inner one holds the float.
std::optional<std::optional<float>> cell_value(const QString& text)
{
    // Text made only of spaces counts as a cleared cell, not as a refusal.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::optional<std::optional<float>>(std::in_place); // a cleared cell
    bool ok = false;
    // The user's locale is tried first and the C locale second, so the locale's own decimal
    // separator and "." both parse; because group separators are refused, "1,5" read in the C
    // locale fails instead of becoming 15.
    for (QLocale locale : {QLocale(), QLocale::c()}) {
        locale.setNumberOptions(QLocale::RejectGroupSeparator);
        const double value = locale.toDouble(trimmed, &ok);
        if (ok) {
            // Infinities, NaN and doubles beyond the float range are refused, because converting
            // them would not give a finite Single; for example "1e39" is a finite double but is
            // still refused.
            if (!std::isfinite(value) || std::abs(value) > double(std::numeric_limits<float>::max()))
                return std::nullopt;
            return std::optional<float>(float(value));
        }
    }
    return std::nullopt;
}

namespace {
// Returned by rows() when nothing is open, so rowCount and columnCount give 0 without a null
// check.
const MarksTable kNoRows;
} // namespace

void RawMarksModel::set_correction(Correction* correction)
{
    beginResetModel();
    correction_ = correction;
    set_ = nullptr;
    // The version is recorded inside the reset, so the view and shown_rows_ describe the same
    // rows.
    shown_rows_ = rows_version();
    endResetModel();
}

void RawMarksModel::set_corrections(CorrectionSet* corrections)
{
    beginResetModel();
    correction_ = nullptr;
    set_ = corrections;
    shown_rows_ = rows_version();
    endResetModel();
}

quint64 RawMarksModel::rows_version() const
{
    // With nothing open the version is 0, the same value the setters record, so no later
    // comparison finds a change.
    return set_ ? set_->rows_version() : correction_ ? correction_->rows_version() : 0;
}

// The rows changed under the grid: every index it holds may now be another candidate's.
void RawMarksModel::show_rows()
{
    beginResetModel();
    shown_rows_ = rows_version();
    endResetModel();
}

// The name column appears only when the set holds more than one correction; a set of one has the
// same layout as a single correction.
int RawMarksModel::reference_column() const { return set_ && set_->count() > 1 ? 1 : 0; }

const MarksTable& RawMarksModel::rows() const
{
    return set_ ? set_->table() : correction_ ? correction_->table() : kNoRows;
}

// This dereferences correction_ when set_ is null, so callers check that one of the two pointers
// is set first, as flags and setData do.
bool RawMarksModel::read_only(int row) const { return set_ ? set_->read_only(row) : correction_->read_only(); }

QString RawMarksModel::location(int row) const
{
    // In a set, place(row) gives the row's own correction, whose path names it.
    return set_ ? set_->correction(set_->place(row).correction).path() : correction_->path();
}

Status RawMarksModel::write(int row, int field, std::optional<float> value)
{
    return set_ ? set_->write_cell(row, field, value, change_source::kGrid)
                : correction_->write_cell(row, field, value, change_source::kGrid);
}

void RawMarksModel::show_changes(const QVector<std::pair<int, int>>& cells, bool rows_changed)
{
    if (rows_changed) {
        show_rows();
        return;
    }
    for (const auto& [row, field] : cells) {
        // The corrections' name column moves every field one column to the right: with names
        // shown, field 3 is column 4.
        const int column = field + reference_column();
        emit dataChanged(index(row, column), index(row, column));
    }
}

int RawMarksModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows().row_count(); }

int RawMarksModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows().field_count() + reference_column();
}

QVariant RawMarksModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    // field_of gives -1 for the name column, 0 for the reference and above 0 for the marks and the
    // penalty; only the numeric fields are right-aligned.
    const int field = field_of(index.column());
    if (role == Qt::TextAlignmentRole && field > 0)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    // A negative field occurs only when reference_column() is 1, which requires set_.
    if (field < 0)
        return set_->name(set_->place(index.row()).correction);
    if (field == 0)
        return rows().reference(index.row());
    const std::optional<float> value = rows().number(index.row(), field);
    // A null number shows as an empty cell.
    return value ? general_text(*value) : QString();
}

QVariant RawMarksModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columnCount()) {
        const int field = field_of(section);
        return field < 0 ? QStringLiteral("Correction") : rows().field_names[field];
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags RawMarksModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // References are changed in the marking window, which keeps them unique; a file opened for
    // reading only takes no edit.
    if (index.isValid() && field_of(index.column()) > 0 && (set_ || correction_) && !read_only(index.row()))
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool RawMarksModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // The reference (field 0) and the name column never accept an edit, even if a view calls
    // setData without asking flags.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || role != Qt::EditRole || field_of(index.column()) <= 0
        || (!set_ && !correction_))
        return false;
    const int row = index.row();
    const int field = field_of(index.column());
    const std::optional<std::optional<float>> number = cell_value(value.toString());
    if (!number) {
        // The refused text is handed on so it can be reported; nothing is written and the cell
        // keeps its value.
        emit refused(value.toString());
        return false;
    }
    // Read before writing, because after the reset below a row index may refer to another
    // candidate's row.
    const QString where = location(row);
    if (Status written = write(row, field, *number); !written) {
        // The cell shows what the correction holds: the value found by a refused write, the
        // previous one after a failure, or the rows without a candidate deleted elsewhere.
        if (rows_version() != shown_rows_) {
            // show_rows resets the grid and records the new version, so the next failure compares
            // against the rows now shown.
            show_rows();
            emit rows_moved();
        } else {
            emit dataChanged(index, index);
        }
        emit write_failed(where, written.error().description, written.error().number);
        return false;
    }
    // On success only the edited cell is refreshed; the rows are unchanged, so no reset is needed.
    emit dataChanged(index, index);
    emit saved();
    return true;
}
