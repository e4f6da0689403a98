#pragma once
// The text forms of a multiple-choice definition as the barême file keeps them: choices "A;B;C;D",
// right ones "B" or "A;C", the rule "unique;b=2;m=-0,5;v=0;plancher=0;noircir=1" (numbers with a
// comma or a dot), box centres "412,1180;412,1260". A text that does not read is refused with why,
// in French.
#include "bareme/qcm_question.h"
#include "util/result.h"

QString choices_text(int choices);
Result<int> parse_choices(const QString& text);

QString right_text(uint16_t right);
Result<uint16_t> parse_right(const QString& text, int choices);

QString rule_text(const QcmRule& rule);
Result<QcmRule> parse_rule(const QString& text);

QString boxes_text(const QVector<QPoint>& boxes);
Result<QVector<QPoint>> parse_boxes(const QString& text);

// "-0,5": a number of points as the rule writes it, shortest form that reads back the same.
QString points_text(double value);
// "-0,5", "-0.5", "2": none for anything else (no exponent, no blank, no sign but minus).
std::optional<double> parse_points(const QString& text);
// A whole number: digits with an optional minus sign, within 32 bits.
std::optional<int32_t> parse_whole(const QString& text);
