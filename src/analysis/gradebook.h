#pragma once
// The marks as a school's gradebook takes them: one line per pupil, reference TAB mark on the
// exam's scale (decimal comma), CR LF between lines as the other copies.
#include "exam/mark_scale.h"
#include "exam/marks_table.h"

// Each copy's total (its marks less its penalty) on the scale, in row order; none when the
// barême has no points. Used for the totals grid's column and the statistics on the scale.
QVector<std::optional<ScaledMark>> scaled_totals(const QVector<float>& totals, float max, const MarkScale& scale);

// In the order of `class_list` when it has references (case ignored, a reference listed twice
// once): "Abs" for a pupil of the list without a copy; then, after an empty line, the copies the
// list does not name, so none is lost. Without a list, every copy in French alphabetical order.
// An incomplete copy (a question not marked) gets the scale's word instead of a mark.
QString gradebook_text(const MarksTable& rows, const QVector<bool>& section_ends, float max, const MarkScale& scale,
                       const QStringList& class_list);

// References in French alphabetical order: accents and case second, numbers by their value.
void sort_french(QStringList* references);
