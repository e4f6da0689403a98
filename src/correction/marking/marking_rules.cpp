/*
 * Stateless helpers for the marking window; each computes its answer only from the indices and
 * lists passed in. Several take section_ends, one flag per question that is true where a section
 * ends. Page jumps use it to stop at section bounds, at most five steps away, and the sum uses it
 * to cut subtotals. penalty_choices builds the penalty list, and penalty_position finds a stored
 * penalty in that same list.
 */
#include "marking_rules.h"

#include "util/numbers.h"

#include <cmath>

int page_down_target(int current, const QVector<bool>& section_ends)
{
    const int count = int(section_ends.size());
    // Stops on the first section end and lands on the question after it, clamped to the last. With
    // count 10, current 2 and an end at 4, it returns 5; with no end, it returns 7.
    for (int j = current;; ++j) {
        if (j == count || j > current + 5)
            return j - 1;
        if (section_ends[j])
            return min_of(j + 1, count - 1);
    }
}

int page_up_target(int current, const QVector<bool>& section_ends)
{
    for (int j = current - 1;; --j) {
        if (j == -1 || j < current - 5)
            return j + 1;
        // An end just before current is skipped, so the jump goes past the section start already
        // reached: current 5 with ends at 4 and 1 returns 2.
        if (section_ends[j] && j != current - 1)
            return j + 1;
    }
}

QVector<int> penalty_choices(float sum, int mino_max)
{
    // limit is mino_max percent of the sum. Sum 20 with mino_max 50 gives limit 10 and step 2. The
    // loop adds 2, 4, 6 and 8 while they stay under the limit, then the floor 10 is added.
    const float limit = sum * float(mino_max) / 100.0f;
    const int step = max_of(1, int(round_half_even(limit)) / 5);
    QVector<int> choices{0};
    int last = 0;
    for (int i = 1; i <= 5 && float(step * i) < limit; ++i) {
        last = step * i;
        choices << last;
    }
    const int whole = int(std::floor(limit));
    if (whole > last)
        choices << whole;
    return choices;
}

int penalty_position(const QVector<int>& choices, std::optional<float> penalty)
{
    const float value = penalty.value_or(0);
    for (int i = 0; i < choices.size(); ++i)
        if (float(choices[i]) == value)
            return i;
    return 0;
}

MarkSum sum_marks(const QVector<std::optional<float>>& marks, const QVector<bool>& section_ends)
{
    MarkSum result;
    float running = 0;
    for (int i = 0; i < marks.size(); ++i) {
        if (marks[i]) {
            result.sum += *marks[i];
            running += *marks[i];
        }
        // value() gives false past the end, so section_ends may be shorter than marks; an unmarked
        // question still closes its section.
        if (section_ends.value(i)) {
            result.subtotals += general_text(running) + QStringLiteral(" ; ");
            running = 0;
        }
    }
    return result;
}

QString key_history::add(const QString& history, QChar symbol, const QString& mark_text)
{
    const QString added = mark_text.isEmpty() ? QString(symbol) : u'[' + mark_text + u']';
    // Only the last kLength characters are kept, so an old bracketed mark can lose its start.
    return (history + added).right(kLength);
}

QString copy_clock(qint64 elapsed_ms)
{
    const qint64 seconds = elapsed_ms / 1000;
    // Minutes wrap at 60 and hours are dropped, so 3725000 ms gives 02:05.
    return QStringLiteral("%1:%2").arg((seconds / 60) % 60, 2, 10, QChar(u'0')).arg(seconds % 60, 2, 10, QChar(u'0'));
}

std::optional<std::pair<int, int>> next_in_question_order(int candidate, int question, int candidates, int questions)
{
    if (candidate + 1 < candidates)
        return std::pair{candidate + 1, question};
    // Moves to the next candidate on the same question, else to the first candidate on the next
    // question. There is no next cell after the last one or when there are no candidates.
    if (question + 1 < questions && candidates > 0)
        return std::pair{0, question + 1};
    return std::nullopt;
}

QString progress_text(int marked, int questions, int complete, int candidates)
{
    return QStringLiteral("Copie %1/%2 questions · Classe %3/%4 copies complètes").arg(marked).arg(questions).arg(complete).arg(candidates);
}
