#pragma once
#include <QString>
#include <array>

// The places a caller gives to parse_mark_list: at most 10 marks and one end marker, which
// the caller writes into every place beforehand (0 or -1; a mark is always greater than 0).
using MarkList = std::array<float, 11>;
constexpr int kMaxMarks = 10;

// Checks a question's mark list ("0.5;1;2", "2/4") against [min, max] and, when `marks` is
// given, writes its values from place 0 as they are accepted. Values accepted before a refusal
// stay written. A text that would give more than kMaxMarks values is refused.
bool parse_mark_list(const QString& text, float min, float max, MarkList* marks = nullptr);

// A list filled with `marker`, ready for parse_mark_list.
MarkList empty_mark_list(float marker);

// The largest mark the list allows under [min, max]; a refused text counts by the marks it gave
// before the refusal; 0 when it gives none.
float largest_mark(const QString& text, float min, float max);
// The largest mark the list itself gives, whatever bounds a teacher's settings set: what the
// question is worth for everyone marking the exam.
float own_largest_mark(const QString& text);

// Whether two lists give the same marks however they are written ("0.5;1;1,5" and "0,5 ; 1;1.5",
// in any order); a text the parser refuses is the same only as an equal text.
bool same_marks(const QString& a, const QString& b);
