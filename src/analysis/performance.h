#pragma once
// The "Performances globales" page: success counts by question and shares by subtotal.
#include "totals.h"
#include "chart/chart_table.h"

struct Perfs {
    QVector<int> juste; // per question: marks strictly above 0
    QVector<int> faux;  // per question: marks exactly 0 (Null and negative marks count in neither)
};

Perfs calc_perfs(const MarksTable& rows, int question_count, const Progress& progress = {});

// The first and last question of subtotal `s` (from 0).
std::pair<int, int> subtotal_questions(const QVector<bool>& section_ends, int s);

// "Juste" stacked under "Faux" for the questions of subtotal `s`, each headed "Q:" and its name.
ChartTable perfs_by_question(const Perfs& perfs, const QStringList& names, const QVector<bool>& section_ends, int s);

// Each subtotal's share of all the points obtained, rounded to four decimals; all 0 when no
// candidate obtained any point.
ChartTable perfs_by_section(const Totals& totals);
