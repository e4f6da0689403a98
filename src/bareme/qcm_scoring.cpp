/*
 * Computes a multiple-choice mark from box states. qcm_mark rejects unusable definitions and
 * undecided boxes, then counts ticked boxes as right or wrong. It hands those counts to
 * unique_mark or multiple_mark according to the rule's kind and raises the result to the floor.
 */
#include "bareme/qcm_scoring.h"

#include <algorithm>

namespace {

// The boxes counted as ticked, by right and wrong.
struct Ticks {
    int right = 0;
    int wrong = 0;
    int total() const { return right + wrong; }
};

double unique_mark(const QcmRule& rule, Ticks ticks)
{
    if (ticks.total() == 0)
        return rule.v;
    // More than one tick gives e when the rule has one; otherwise it is treated as no box ticked.
    if (ticks.total() > 1)
        return rule.e.value_or(rule.v);
    return ticks.right == 1 ? rule.b : rule.m;
}

double multiple_mark(const QcmQuestion& question, Ticks ticks)
{
    const QcmRule& rule = question.rule;
    const int right_boxes = question.right_count();
    if (ticks.total() == 0)
        return rule.v;
    switch (rule.mode) {
    case QcmMode::ToutOuRien:
        return ticks.right == right_boxes && ticks.wrong == 0 ? rule.b : rule.m;
    case QcmMode::ParCase: {
        // A right box handled right is ticked, a wrong one left.
        const int handled_right = ticks.right + (question.choices - right_boxes - ticks.wrong);
        const int handled_wrong = question.choices - handled_right;
        return (rule.b * handled_right + rule.m * handled_wrong) / question.choices;
    }
    case QcmMode::Negatifs:
        // right_boxes is at least 1 because qcm_fault refuses right 0. With b=2, m=−0.5, right A
        // and C, and A and B ticked: 2·1/2 − 0.5 = 0.5.
        return rule.b * ticks.right / right_boxes + rule.m * ticks.wrong;
    }
    return rule.v;
}

} // namespace

std::optional<double> qcm_mark(const QcmQuestion& question, const QVector<BoxState>& boxes)
{
    const QcmRule& rule = question.rule;
    if (qcm_fault(question))
        return std::nullopt;
    // Checked before the box count, so a neutralised question gets b even with no boxes read.
    if (rule.neutralisee)
        return rule.b;
    if (boxes.size() != question.choices)
        return std::nullopt;
    Ticks ticks;
    for (int i = 0; i < question.choices; ++i) {
        const BoxState box = boxes[i];
        if (box == BoxState::Douteuse)
            return std::nullopt;
        // A filled box counts as ticked only when the rule's noircir is off.
        const bool ticked = box == BoxState::Cochee || (box == BoxState::Noircie && !rule.noircir);
        if (ticked)
            ++(question.is_right(i) ? ticks.right : ticks.wrong);
    }
    const double mark = rule.kind == QcmKind::Unique ? unique_mark(rule, ticks) : multiple_mark(question, ticks);
    return std::max(mark, rule.plancher);
}
