/*
 * Checks that a multiple-choice definition is usable. qcm_fault tests the fields in a fixed order
 * (choices, right answers, rule, boxes, box side) and returns only the first fault found, along
 * with the field it lies in; rule_fault covers the rule's own constraints.
 */
#include "bareme/qcm_question.h"

#include <bit>
#include <cmath>

namespace {

bool points_allowed(double value) { return std::isfinite(value) && std::abs(value) <= qcm::kMaxPoints; }

std::optional<QString> rule_fault(const QcmQuestion& question)
{
    const QcmRule& rule = question.rule;
    // An absent e counts as 0, which always passes.
    for (double value : {rule.b, rule.m, rule.v, rule.plancher, rule.e.value_or(0)})
        if (!points_allowed(value))
            return QStringLiteral("un nombre de points dépasse %L1 en valeur absolue").arg(qcm::kMaxPoints, 0, 'f', 0);
    if (rule.plancher > rule.b)
        return QStringLiteral("le plancher dépasse la note de la bonne réponse");
    // A unique rule needs exactly one right letter; a multiple rule accepts one or more.
    if (rule.kind == QcmKind::Unique && question.right_count() != 1)
        return QStringLiteral("une question à réponse unique a une seule bonne réponse");
    if (rule.kind == QcmKind::Multiple && rule.e)
        return QStringLiteral("la clé e ne vaut que pour une question à réponse unique");
    return std::nullopt;
}

} // namespace

// Counts the set bits: right 0b101 (A and C) gives 2.
int QcmQuestion::right_count() const { return std::popcount(unsigned(right)); }

// Choices 0 to 9 give 'A' to 'J'.
QChar choice_letter(int choice) { return QChar(u'A' + choice); }

std::optional<QcmFault> qcm_fault(const QcmQuestion& question)
{
    if (question.choices < qcm::kMinChoices || question.choices > qcm::kMaxChoices)
        return QcmFault{QcmField::Choices, QStringLiteral("une question a de %1 à %2 choix").arg(qcm::kMinChoices).arg(qcm::kMaxChoices)};
    // A bit at or past choices names a letter that does not exist: with 4 choices, right 0b10000
    // (E) shifts to 1 and is refused; right 0 has no right answer at all.
    if (question.right == 0 || question.right >> question.choices)
        return QcmFault{QcmField::Right, QStringLiteral("les bonnes réponses sont une ou plusieurs lettres des choix")};
    if (auto why = rule_fault(question))
        return QcmFault{QcmField::Rule, *why};
    // Boxes may be absent until placed; once placed there must be exactly one per choice.
    if (!question.boxes.isEmpty() && question.boxes.size() != question.choices)
        return QcmFault{QcmField::Boxes, QStringLiteral("il faut une case par choix (%1), ou aucune").arg(question.choices)};
    for (const QPoint& box : question.boxes)
        if (box.x() < 0 || box.y() < 0 || box.x() > qcm::kMaxCoordinate || box.y() > qcm::kMaxCoordinate)
            return QcmFault{QcmField::Boxes, QStringLiteral("une case est hors de la page")};
    if (question.box_side < qcm::kMinBoxSide || question.box_side > qcm::kMaxBoxSide)
        return QcmFault{QcmField::BoxSide, QStringLiteral("le côté d'une case va de %1 à %2 centièmes de millimètre")
                                                .arg(qcm::kMinBoxSide)
                                                .arg(qcm::kMaxBoxSide)};
    return std::nullopt;
}
