#pragma once
// A multiple-choice question: its choices lettered from A, the right ones, the rule that gives its
// mark, and where its boxes are printed on the subject page. The barême keeps it under the name of
// the question it belongs to, which keeps its ordinary value (its maximum) for keyboard marking.
#include <QPoint>
#include <QString>
#include <QVector>
#include <cstdint>
#include <optional>

namespace qcm {
constexpr int kMinChoices = 2;
constexpr int kMaxChoices = 10; // A to J
// The printed side of a box, in hundredths of a millimetre: the squares the reader looks for.
constexpr int32_t kDefaultBoxSide = 450;
constexpr int32_t kMinBoxSide = 200;
constexpr int32_t kMaxBoxSide = 800;
// A box centre in subject-page pixels stays within the clamp of question areas.
constexpr int32_t kMaxCoordinate = 1 << 29;
// Points a rule gives or takes, like any mark the stores keep.
constexpr double kMaxPoints = 1e6;
} // namespace qcm

enum class QcmKind { Unique, Multiple };
enum class QcmMode { ToutOuRien, ParCase, Negatifs };

struct QcmRule {
    QcmKind kind = QcmKind::Unique;
    QcmMode mode = QcmMode::ToutOuRien; // multiple only
    double b = 1;                       // the right answer (parcase: all boxes handled right)
    double m = 0;                       // a wrong answer (negatifs: each wrong box ticked)
    double v = 0;                       // no box ticked
    std::optional<double> e;            // unique only, several ticked; none: as no box ticked
    double plancher = 0;                // the lowest mark the question can get
    bool noircir = true;                // a filled box cancels; else it counts as ticked
    bool neutralisee = false;           // everyone gets b

    bool operator==(const QcmRule&) const = default;
};

struct QcmQuestion {
    int choices = 4;
    uint16_t right = 0; // bit i: choice i is a right one
    QcmRule rule;
    // Box centres in the subject page's pixels, one per choice in order; none until placed.
    QVector<QPoint> boxes;
    int32_t box_side = qcm::kDefaultBoxSide;

    bool is_right(int choice) const { return (right >> choice) & 1; }
    int right_count() const;
    bool operator==(const QcmQuestion&) const = default;
};

// 'A' for choice 0.
QChar choice_letter(int choice);

// What makes a definition unusable, and in which of its fields.
enum class QcmField { Choices, Right, Rule, Boxes, BoxSide };
struct QcmFault {
    QcmField field;
    QString why; // French, lower case: it follows the question's name or a line number
};
std::optional<QcmFault> qcm_fault(const QcmQuestion& question);
