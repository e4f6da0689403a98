#pragma once
// How an exam's marks are reported to the school: the total brought to a whole scale (20 unless
// the teacher chose another) and rounded to a step, to the nearest or always up. A property of
// the exam, kept with its marks in the file or on the server.
#include <QString>
#include <QStringList>
#include <optional>

enum class RoundingStep { Hundredth, Tenth, Quarter, Half, Point };

struct MarkScale {
    static constexpr int kMin = 1;
    static constexpr int kMax = 1000;
    static constexpr int kDefault = 20;
    static constexpr int kWordLength = 12;
    static constexpr float kLargestMaximum = 1e6f; // the largest mark a cell holds

    int scale = kDefault;
    RoundingStep step = RoundingStep::Hundredth;
    bool up = false;                            // always up; else to the nearest, a half going up
    QString incomplete = QStringLiteral("Inc"); // the gradebook's word for an incomplete copy
    // The exam's points the total is brought from, kept when the scale is chosen so every teacher
    // reports on the same maximum; 0 when a store kept none (the barême's own total is used).
    float maximum = 0;

    bool operator==(const MarkScale&) const = default;
    // Every field within its bounds.
    bool valid() const;
};

// The steps in the order the windows offer them, with their French names.
QStringList rounding_step_names();
// The step in hundredths of a point: 1, 10, 25, 50, 100.
int step_hundredths(RoundingStep step);
std::optional<RoundingStep> step_of_hundredths(int hundredths);
// 1 to 12 characters, neither blank nor a number, no tab nor line break: it is pasted as a cell.
bool valid_incomplete_word(const QString& word);

// A mark on the scale, exact: a whole number of hundredths.
struct ScaledMark {
    qint64 hundredths = 0;
    double value() const { return double(hundredths) / 100; }
    // "7,84", "7,8", "8": no trailing zero, the given decimal separator.
    QString text(QChar decimal_point) const;
    // With the user's decimal separator, as the windows show numbers.
    QString text() const;
    bool operator==(const ScaledMark&) const = default;
};

// total / max × scale, rounded in whole multiples of the step. The total and the barême's total
// are read to the ten-thousandth (what their Single sums mean) and the rest is done in integers,
// so a mark exactly on a step or a half step is never moved by binary fractions. A negative total
// gives 0: a school records no mark below zero. None when the barême's total is not positive.
std::optional<ScaledMark> scale_mark(float total, float max, const MarkScale& scale);
