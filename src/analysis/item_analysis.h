#pragma once
// Item analysis: how each question of a test behaved over the copies (facility, discrimination)
// and how reliable the test is as a whole. Plain numbers in, plain numbers out: whoever reads the
// marks feeds them one copy at a time.
#include "util/numbers.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>
#include <optional>
#include <span>
#include <vector>

struct ItemQuestion {
    QString name;
    double maximum = 0; // the largest mark its list allows
};

// The marks of a class. Only complete copies (every question marked) take part in the
// statistics; the others are only counted.
class ItemMarks {
public:
    explicit ItemMarks(QVector<ItemQuestion> questions, int expected_copies = 0);

    // One mark per question, in question order; NaN for a mark never given.
    void add_copy(const float* marks);
    // The same, an empty optional for a mark never given.
    void add_copy(std::span<const std::optional<float>> marks);

    const QVector<ItemQuestion>& questions() const { return questions_; }
    int question_count() const { return int(questions_.size()); }
    int complete() const { return int(complete_); }
    int incomplete() const { return incomplete_; }
    // The marks of question q over the complete copies, in the order they were added.
    std::span<const float> column(int q) const { return {columns_[size_t(q)].get(), complete_}; }

private:
    void grow();

    QVector<ItemQuestion> questions_;
    // Column by column, each allocated ahead of the copies and never filled beforehand: a
    // push_back per mark, or zeroing every column first, would cost a good part of the time the
    // statistics take.
    std::vector<std::unique_ptr<float[]>> columns_;
    size_t capacity_ = 0;
    size_t complete_ = 0;
    int incomplete_ = 0;
};

// Variances and covariances divide by n − 1. A value that cannot be worked out (nothing varies,
// a maximum that is not above 0) is absent, never a division by zero.
struct ItemStats {
    double mean = 0;
    double deviation = 0;
    std::optional<double> facility;       // mean ÷ maximum
    std::optional<double> discrimination; // correlation of the mark with the rest of the test
    std::optional<double> efficiency;     // covariance ÷ covariance of the two columns each sorted
    std::optional<double> upper_lower;    // (mean of the best 27 % − mean of the weakest) ÷ maximum
};

struct TestStats {
    double maximum = 0;
    double mean = 0;
    double deviation = 0;
    std::optional<double> facility;
    std::optional<double> alpha; // Cronbach's α; needs two questions and totals that vary
    std::optional<double> sem;   // standard error of measurement
};

constexpr int kFewestCopies = 3;     // fewer complete copies: no statistics
constexpr int kReliableCopies = 20;  // fewer: the values are indicative
constexpr double kTooEasy = 0.80;    // facility above
constexpr double kTooHard = 0.20;    // facility below
constexpr double kWeakDiscrimination = 0.20;
constexpr double kWeakReliability = 0.64;

struct ItemAnalysis {
    QVector<ItemQuestion> questions;
    int complete = 0;
    int incomplete = 0;
    bool analysed() const { return complete >= kFewestCopies; }
    QVector<ItemStats> items; // per question when analysed, else empty
    TestStats test;
};

ItemAnalysis analyse_items(const ItemMarks& marks);

// How strongly a row is flagged: a tint, and a stronger one for a negative discrimination.
enum class Tint { None, Flagged, Strong };
struct Flags {
    QStringList texts;
    Tint tint = Tint::None;
};
// Thresholds apply to the values as shown (two decimals), so what is flagged is what one reads.
Flags item_flags(const ItemStats& item);
Flags test_flags(const TestStats& test);

// The lines shown above the grid: how many copies were used and left out, and the warnings.
QStringList analysis_notes(const ItemAnalysis& analysis);

