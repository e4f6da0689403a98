#pragma once
// The mark of a multiple-choice question from the state of its boxes, by the question's rule.
#include "bareme/qcm_question.h"

#include <optional>

// What a box holds: empty, ticked, filled (cancelled where the rule lets a filled box cancel, else
// ticked), or not decided yet.
enum class BoxState { Vide, Cochee, Noircie, Douteuse };

// The mark the question's rule gives to these boxes, one per choice in order, never below the
// floor. None while a box is doubtful (or the boxes are not one per choice, or the definition is
// not one the barême keeps), except for a neutralised question, which gives everyone b.
std::optional<double> qcm_mark(const QcmQuestion& question, const QVector<BoxState>& boxes);
