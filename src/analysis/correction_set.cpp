/*
 * Keeps several corrections as one table. The constructor sorts each correction, names them and
 * lays the rows out, and rebuild() stacks every row into union_, with starts_ marking where each
 * correction begins. Each correction's rows_version() is recorded at layout time. write_cell and
 * refresh compare those versions through follow_rows and lay everything out again when any has
 * moved; otherwise they patch single cells of union_. With one correction union_ is left empty and
 * that correction's own table is shown.
 */
#include "correction_set.h"

#include "util/paths.h"

#include <algorithm>

CorrectionSet::CorrectionSet(std::vector<std::unique_ptr<Correction>> corrections) : corrections_(std::move(corrections))
{
    QStringList paths;
    for (auto& correction : corrections_) {
        // Sorted before the first layout, so starts_ and union_ follow reference order.
        correction->sort_by_reference();
        paths << correction->path();
    }
    names_ = distinct_names(paths);
    if (count() == 1)
        (void)corrections_[0]->follow_markers(); // unread, every marker stays unknown
    rebuild();
}

CorrectionSet::~CorrectionSet() = default;

// union_ is only built when there are two or more corrections.
const MarksTable& CorrectionSet::table() const { return count() == 1 ? corrections_[0]->table() : union_; }

bool CorrectionSet::follow_rows()
{
    for (int c = 0; c < count(); ++c)
        if (laid_out_.value(c) != corrections_[c]->rows_version()) {
            rebuild();
            return true;
        }
    return false;
}

void CorrectionSet::rebuild()
{
    // Moves on with every layout, whatever changed, so any view of the rows notices.
    ++rows_version_;
    laid_out_.clear();
    for (const auto& correction : corrections_)
        laid_out_ << correction->rows_version();
    // Cumulative row counts: corrections of 30 and 25 rows give {0, 30, 55}.
    starts_ = {0};
    for (const auto& correction : corrections_)
        starts_ << starts_.back() + correction->table().row_count();
    if (count() == 1)
        return;
    union_ = MarksTable();
    union_.field_names = corrections_[0]->table().field_names;
    // The union's ids run 1, 2, … across every correction instead of reusing the corrections' own
    // ids, and its field names come from the first correction.
    qint64 id = 0;
    for (const auto& correction : corrections_) {
        const MarksTable& rows = correction->table();
        for (int k = 0; k < rows.row_count(); ++k)
            union_.append_row(++id, rows.reference(k), rows.numbers(k));
    }
}

CorrectionSet::Place CorrectionSet::place(int row) const
{
    // Finds the last start not above row: with {0, 30, 55}, row 30 gives correction 1, row 0. An
    // empty correction ({0, 0, 25}) is skipped because upper_bound passes equal starts. row must
    // lie in [0, row count).
    const int c = int(std::upper_bound(starts_.begin(), starts_.end(), row) - starts_.begin()) - 1;
    return {c, row - starts_[c]};
}

Status CorrectionSet::write_cell(int row, int field, std::optional<float> value, const QString& source)
{
    const Place at = place(row);
    Correction& correction = *corrections_[at.correction];
    Status written = correction.write_cell(at.row, field, value, source);
    // A layout done by follow_rows already shows the correction's table; otherwise only this cell
    // of the union is copied back from the correction. The correction's status is returned either
    // way.
    if (!follow_rows() && count() > 1)
        union_.set_number(row, field, correction.table().number(at.row, field));
    return written;
}

Correction::Update CorrectionSet::refresh()
{
    Correction::Update all;
    for (int c = 0; c < count(); ++c) {
        auto update = corrections_[c]->refresh();
        // An unreadable feed is skipped here; its changes come with a later refresh.
        if (!update)
            continue;
        all.rows_changed |= update->rows_changed;
        all.scale_changed |= update->scale_changed;
        for (const auto& [row, field] : update->cells)
            all.cells.append({starts_[c] + row, field});
    }
    // A row removed by a refused write is not in the feed's update: the versions tell.
    if (follow_rows()) {
        // After a new layout those offsets are stale, so the cells are dropped and only
        // rows_changed is reported.
        all.rows_changed = true;
        all.cells.clear();
    } else if (count() > 1) {
        for (const auto& [row, field] : std::as_const(all.cells)) {
            const Place at = place(row);
            union_.set_number(row, field, corrections_[at.correction]->table().number(at.row, field));
        }
    }
    return all;
}
