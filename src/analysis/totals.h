#pragma once
// Each candidate's subtotals, penalty and total, computed once from the rows in memory.
#include "exam/marks_table.h"

#include <functional>

// Called now and then with the index of the candidate being worked on, for a progress caption.
using Progress = std::function<void(int)>;

struct Totals {
    int nbSousTotaux = 0;
    QStringList CandRefs;
    // Totaux[j][k]: subtotal j + 1 (j < S), the penalty (j = S), the total (j = S + 1).
    QVector<QVector<float>> Totaux;
    // By row: a pupil absent (absent_rows in gradebook.h); empty when not known.
    QVector<bool> absent;

    int nbCandidats() const { return int(CandRefs.size()); }
    const QVector<float>& totals() const { return Totaux[nbSousTotaux + 1]; }
};

// `section_ends[q]`: question q ends a subtotal (the last one always does once a correction is open).
int subtotal_count(const QVector<bool>& section_ends);

// The sum of a row's marks (fields 1 … Q, Null counting nothing) in question order, in Single;
// the subtotals go to `subtotals`.
float calc_SousTotaux(const float* numbers, const QVector<bool>& section_ends, float* subtotals);

// An empty penalty (a copy never shown in the marking window) counts as 0.
Totals fill_totaux(const MarksTable& rows, const QVector<bool>& section_ends, const Progress& progress = {});

// How often a long loop reports its progress (every candidate would cost more than the loop).
inline bool reports_progress(int k) { return (k & 1023) == 0; }
