#pragma once
// The marks as a school's gradebook takes them: one line per pupil, reference TAB mark on the
// exam's scale (decimal comma), CR LF between lines as the other copies.
#include "exam/exam_pages.h"
#include "exam/mark_scale.h"
#include "exam/marks_table.h"

#include <QSet>

// The candidates with a scanned page filed under the copy printed for them.
QSet<qint64> candidates_with_scans(const QVector<PrintedCopy>& copies, const QVector<ScannedPage>& pages);

// By row, the pupils absent: no mark (a penalty of 0, written when a copy is only shown, is none)
// and no scanned page among `scanned` (candidate ids).
QVector<bool> absent_rows(const MarksTable& rows, const QSet<qint64>& scanned);

// In the order of `class_list` when it has references (case ignored, a reference listed twice
// once): "Abs" for a pupil of the list without a copy or whose row is `absent`; then, after an
// empty line, the copies the list does not name, so none is lost. Without a list, every copy in
// French alphabetical order. An incomplete copy (a question not marked) gets the scale's word
// instead of a mark.
QString gradebook_text(const MarksTable& rows, const QVector<bool>& section_ends, float max, const MarkScale& scale,
                       const QStringList& class_list, const QVector<bool>& absent = {});

// References in French alphabetical order: accents and case second, numbers by their value.
void sort_french(QStringList* references);
