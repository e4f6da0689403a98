/*
 * Holds the marks in one flat float array with number_count() values per stored position,
 * alongside ids_ and references_, all kept in ascending id order. Callers' row numbers go through
 * stored(), which reads order_ once the table is sorted. row_at_ is its inverse, used by row_of,
 * and stored_of_id_ maps ids to stored positions. Each append or removal refreshes these maps and
 * sorts again when sorted_ is set.
 */
#include "marks_table.h"

#include "util/reference_order.h"

#include <algorithm>
#include <limits>

namespace {
// Null is a quiet NaN, which is_null_number recognises because NaN never equals itself.
constexpr float kNull = std::numeric_limits<float>::quiet_NaN();
} // namespace

std::optional<float> MarksTable::number(int row, int field) const
{
    // Field 1 is the first stored number; field 0 (Numéro) has none here.
    const float value = numbers(row)[field - 1];
    return is_null_number(value) ? std::nullopt : std::optional<float>(value);
}

void MarksTable::set_number(int row, int field, std::optional<float> value)
{
    numbers_[stored(row) * number_count() + field - 1] = value ? *value : kNull;
}

bool MarksTable::complete(int row) const
{
    const float* values = numbers(row);
    // Only the questions are checked, so a row with a Null penalty still counts as complete.
    return std::none_of(values, values + question_count(), is_null_number);
}

int MarksTable::row_of(qint64 id) const
{
    const int position = stored_of_id_.value(id, -1);
    if (position < 0)
        return -1;
    // For example, with order_ {2,0,1}, row_at_ is {1,2,0}, so the id stored at position 0 shows
    // as row 1.
    return sorted_ ? row_at_[position] : position;
}

// Ids grow with the store's order: a row learnt late from another window takes its place.
void MarksTable::append_row(qint64 id, const QString& reference, const float* numbers)
{
    // upper_bound keeps ids ascending and places an equal id after the existing ones.
    const qsizetype position = std::upper_bound(ids_.begin(), ids_.end(), id) - ids_.begin();
    ids_.insert(position, id);
    references_.insert(position, reference);
    numbers_.insert(numbers_.begin() + position * number_count(), numbers, numbers + number_count());
    // Adding at the end shifts no position, so only one map entry is added. Inserting earlier
    // shifts every later position, so the whole map is rebuilt.
    if (position == ids_.size() - 1)
        stored_of_id_.insert(id, int(position));
    else
        reindex();
    if (sorted_)
        sort_by_reference();
}

void MarksTable::remove_row(int row)
{
    const qsizetype position = stored(row);
    ids_.remove(position);
    references_.remove(position);
    numbers_.erase(numbers_.begin() + position * number_count(), numbers_.begin() + (position + 1) * number_count());
    reindex();
    if (sorted_)
        sort_by_reference();
}

void MarksTable::reindex()
{
    stored_of_id_.clear();
    for (int i = 0; i < ids_.size(); ++i)
        stored_of_id_.insert(ids_[i], i);
}

void MarksTable::sort_by_reference()
{
    order_ = ReferenceOrder().sorted_positions(references_);
    row_at_.resize(order_.size());
    // Builds the inverse of order_, so row_of can go from a stored position to a displayed row.
    for (int row = 0; row < int(order_.size()); ++row)
        row_at_[order_[row]] = row;
    sorted_ = true;
}
