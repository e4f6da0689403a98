#pragma once
// The tables the analysis window puts on the clipboard: TAB between cells, CR LF between lines,
// none after the last; numbers in the general form of the user's locale.
#include "statistics.h"

// Field names; "Barême" and each question's allowed marks (each followed by a blank); an empty
// line; then one line per candidate, an empty cell for a mark never given. With several
// corrections, `row_corrections` names each row's correction in a first "Correction" column.
QString raw_marks_text(const MarksTable& rows, const QStringList& mark_lists, float min, float max,
                       const QStringList& row_corrections = {});
// "Référence", "Sous-total1" …, "Minoration", "Total", then one line per candidate; with several
// corrections, `row_corrections` names each row's correction in a first "Correction" column.
QString totals_text(const Totals& totals, const QStringList& row_corrections = {});
// Moyenne, Ecart-type, Minimum, Maximum and an empty line, each line ending with CR LF.
QString stats_block(const Stats& stats);
