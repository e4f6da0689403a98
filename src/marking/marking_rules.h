#pragma once
// The rules of the marking window, free of widgets: section jumps, penalty choices, sums and
// subtotals, the key history, the copy clock.
#include <QString>
#include <QVector>
#include <optional>

// Page Down: the first question after the end of the current section, at most five questions on.
int page_down_target(int current, const QVector<bool>& section_ends);
// Page Up: the first question of the current section (or of the previous one when the current
// question starts a section), at most five questions back.
int page_up_target(int current, const QVector<bool>& section_ends);

// Penalty choices in whole points up to `mino_max` percent of `sum`: 0, then up to five
// multiples of a step, then the whole part of the limit when it is above the last multiple.
QVector<int> penalty_choices(float sum, int mino_max);
// The position of `penalty` among the choices; 0 (no penalty) when it is not one of them.
int penalty_position(const QVector<int>& choices, std::optional<float> penalty);

struct MarkSum {
    float sum = 0;
    QString subtotals; // "5 ; 3,5 ; 12 ; "
};
// Sums the given marks (Null left out), with a subtotal after every question that ends a section.
MarkSum sum_marks(const QVector<std::optional<float>>& marks, const QVector<bool>& section_ends);

// The last keys of the copy: a symbol per key, or a bracketed mark; never more than 19 characters.
namespace key_history {
constexpr QChar kZero(0x2193);    // ↓ zero mark
constexpr QChar kCleared(0x2022); // • mark cleared
constexpr QChar kMoved(0x22C5);   // ⋅ question changed
constexpr int kLength = 19;
QString add(const QString& history, QChar symbol, const QString& mark_text = {});
} // namespace key_history

// The key history of the copy on screen, each key with the question whose mark it gave, so that a
// mark a colleague replaced since shows its new value where the teacher looks for it.
class KeyHistory {
public:
    void clear() { entries_.clear(); }
    // A key: a symbol, or a bracketed mark when `mark_text` is given; `question` -1 for a move.
    void add(QChar symbol, const QString& mark_text = {}, int question = -1, std::optional<float> value = {});
    // The latest key on `question` shows `now` when it gave another value: the value bracketed,
    // or the cleared symbol. Whether it changed.
    bool follow(int question, std::optional<float> now);
    // The questions that keys gave a mark to.
    QVector<int> questions() const;
    QString text() const;

private:
    struct Entry {
        QChar symbol;
        QString mark_text;
        int question;
        std::optional<float> value;
    };
    QVector<Entry> entries_;
};

// A colleague's change of a cell, timed from the moment it reached this window.
namespace colleague_change {
constexpr qint64 kUnseenMs = 1000; // a key on the cell before that is taken as typed before the change
constexpr qint64 kTintMs = 3000;   // the cell shows that it changed that long
bool unseen(qint64 since_ms);
bool tinted(qint64 since_ms);
} // namespace colleague_change

// The status line while the server cannot be reached: the next try, in whole seconds, at least 1.
QString unreachable_text(qint64 retry_in_ms);

// Marking question by question: the same question of the next candidate; after the last
// candidate, the first one and the next question. Empty after the last question of the last.
std::optional<std::pair<int, int>> next_in_question_order(int candidate, int question, int candidates, int questions);

// "Copie 5/6 questions · Classe 12/30 copies complètes"
QString progress_text(int marked, int questions, int complete, int candidates);

// "nn:ss": minutes and seconds of the time spent, hours left out.
QString copy_clock(qint64 elapsed_ms);
