/*
 * Widget-free rules for the marking window. KeyHistory keeps one entry per key and rebuilds its
 * text from them on each call to text(). This lets follow rewrite an older key and still give the
 * same 19-character cut.
 */
#include "marking_rules.h"

#include "util/numbers.h"

#include <cmath>

int page_down_target(int current, const QVector<bool>& section_ends)
{
    const int count = int(section_ends.size());
    for (int j = current;; ++j) {
        // With no section end found, the target is current+5 or the last question, whichever comes
        // first. For example, with current 2 and section_ends[4] true, the target is 5.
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
        // The section end at current-1 is passed over, so a question that starts a section goes
        // back to the previous section's start. For example, with current 5 and ends at 4 and 1,
        // the target is 2.
        if (section_ends[j] && j != current - 1)
            return j + 1;
    }
}

QVector<int> penalty_choices(float sum, int mino_max)
{
    const float limit = sum * float(mino_max) / 100.0f;
    // With sum 13 and mino_max 50: limit 6.5, rounded half-even to 6, step 1, multiples 1 to 5,
    // then floor 6. The result is 0 to 6. The step is at least 1 even for a small limit.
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
        // value() gives false past the end, so a short section_ends just yields fewer subtotals.
        // Marks after the last section end count in sum only.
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
    // The cut keeps the last 19 characters, so an old bracketed mark may lose its opening bracket.
    return (history + added).right(kLength);
}

void KeyHistory::add(QChar symbol, const QString& mark_text, int question, std::optional<float> value)
{
    entries_.append({symbol, mark_text, question, value});
    // Every key takes a character at least: older ones could not show.
    if (entries_.size() > key_history::kLength)
        entries_.removeFirst();
}

bool KeyHistory::follow(int question, std::optional<float> now)
{
    // Only the newest key on the question is rewritten. When it already shows now, or no key gave
    // that question a mark, nothing changes.
    for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry) {
        if (entry->question != question)
            continue;
        if (entry->value == now)
            return false;
        *entry = now ? Entry{QChar(), general_text(*now), question, now} : Entry{key_history::kCleared, {}, question, now};
        return true;
    }
    return false;
}

QVector<int> KeyHistory::questions() const
{
    QVector<int> questions;
    for (const Entry& entry : entries_)
        if (entry.question >= 0 && !questions.contains(entry.question))
            questions << entry.question;
    return questions;
}

QString KeyHistory::text() const
{
    QString text;
    for (const Entry& entry : entries_)
        text = key_history::add(text, entry.symbol, entry.mark_text);
    return text;
}

bool colleague_change::unseen(qint64 since_ms) { return since_ms >= 0 && since_ms < kUnseenMs; }

bool colleague_change::tinted(qint64 since_ms) { return since_ms >= 0 && since_ms < kTintMs; }

QString unreachable_text(qint64 retry_in_ms)
{
    // Rounded up: 1001 ms gives 2 s, and 0 or less gives 1.
    const qint64 seconds = max_of<qint64>(1, (retry_in_ms + 999) / 1000);
    return QStringLiteral("Serveur injoignable — nouvel essai dans %1 s").arg(seconds);
}

QString copy_clock(qint64 elapsed_ms)
{
    const qint64 seconds = elapsed_ms / 1000;
    // 3,725,000 ms is 3725 s, which is 62 minutes; 62 % 60 gives "02:05".
    return QStringLiteral("%1:%2").arg((seconds / 60) % 60, 2, 10, QChar(u'0')).arg(seconds % 60, 2, 10, QChar(u'0'));
}

std::optional<std::pair<int, int>> next_in_question_order(int candidate, int question, int candidates, int questions)
{
    if (candidate + 1 < candidates)
        return std::pair{candidate + 1, question};
    // With candidates 30 and questions 6: (29, 2) gives (0, 3) and (29, 5) gives nothing. No
    // candidates gives nothing.
    if (question + 1 < questions && candidates > 0)
        return std::pair{0, question + 1};
    return std::nullopt;
}

QString progress_text(int marked, int questions, int complete, int candidates)
{
    return QStringLiteral("Copie %1/%2 questions · Classe %3/%4 copies complètes").arg(marked).arg(questions).arg(complete).arg(candidates);
}
