// The copy for the school's gradebook, byte for byte.
#include "analysis/gradebook.h"
#include "no_mark.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

MarksTable three_questions(const QVector<std::pair<QString, QVector<float>>>& rows)
{
    MarksTable table;
    table.field_names = QStringList{"Numéro", "Q1", "Q2", "Q3", "Minoration"};
    qint64 id = 1;
    for (const auto& [reference, numbers] : rows)
        table.append_row(id++, reference, numbers.constData());
    return table;
}

const QVector<bool> kEnds{false, false, true};

// A class list of five: one absent, one incomplete copy, one copy the list does not name.
// A barême of 37 points on 20, to the hundredth.
TEST(Gradebook, TheClassInTheListsOrderThenTheCopiesItDoesNotName)
{
    const MarksTable rows = three_questions({{"LEROY Jean", {3, 2, 1, N}},          // 6: 3,24
                                             {"PETIT Zoé", {12, 8, 2, 1}},          // 21: 11,35
                                             {"Durand Paul", {10, 4, 0.5f, 0}},     // 14,5: 7,84
                                             {"MARTIN Léa", {5, N, 3, 0}},          // a question not marked
                                             {"BERNARD Tom", {10, 8, 0.5f, 0}}});   // 18,5: 10
    const QStringList list{"DURAND Paul", "Élie Anne", "martin Léa", "BERNARD Tom", "PETIT Zoé"};
    const QString text = gradebook_text(rows, kEnds, 37, MarkScale{}, list);
    const QByteArray expected = "DURAND Paul\t7,84\r\n"
                                "\xC3\x89lie Anne\tAbs\r\n"
                                "martin L\xC3\xA9" "a\tInc\r\n"
                                "BERNARD Tom\t10\r\n"
                                "PETIT Zo\xC3\xA9\t11,35\r\n"
                                "\r\n"
                                "LEROY Jean\t3,24";
    EXPECT_EQ(text.toUtf8(), expected);
}

TEST(Gradebook, WithoutAListEveryCopyInFrenchAlphabeticalOrder)
{
    const MarksTable rows = three_questions({{"Zoé", {1, 1, 1, 0}}, {"élodie", {2, 2, 2, 0}}, {"Emma", {3, 3, 3, 0}},
                                             {"eliane", {4, 4, 4, 0}}, {"Copie 10", {5, 5, 5, 0}},
                                             {"Copie 2", {6, 6, 6, N}}});
    MarkScale ten;
    ten.scale = 10;
    ten.step = RoundingStep::Half;
    ten.up = true;
    // 3, 6, 9, 12, 15 and 18 points of 18 on 10, always up to the half point.
    EXPECT_EQ(gradebook_text(rows, kEnds, 18, ten, {}),
              QString::fromUtf8("Copie 2\t10\r\nCopie 10\t8,5\r\neliane\t7\r\nélodie\t3,5\r\nEmma\t5\r\nZoé\t2"));
}

TEST(Gradebook, AListedPupilOnceAndTheTeachersWordForAnIncompleteCopy)
{
    const MarksTable rows = three_questions({{"A", {N, N, N, 0}}, {"B", {1, 1, 1, 0}}});
    MarkScale scale;
    scale.incomplete = QStringLiteral("NR");
    EXPECT_EQ(gradebook_text(rows, kEnds, 3, scale, {"A", "a", "B"}), QString("A\tNR\r\nB\t20"));
    // No copy of anybody listed: every line is Abs, with nothing after them.
    EXPECT_EQ(gradebook_text(three_questions({}), kEnds, 3, scale, {"X", "Y"}), QString("X\tAbs\r\nY\tAbs"));
    // A barême of no points gives no mark, but the line stays.
    EXPECT_EQ(gradebook_text(rows, kEnds, 0, scale, {"B"}), QString("B\t\r\n\r\nA\tNR"));
}

// Absent: no mark (a penalty of 0 is none, a penalty given is one) and no page scanned under the
// copy printed for the pupil; a page filed or a double counts, a discarded or unfiled one does not.
TEST(Gradebook, AbsentIsNoMarkAndNoScannedPage)
{
    // Ids 1 … 6 in row order.
    const MarksTable rows = three_questions({{"A", {N, N, N, N}},
                                             {"B", {N, N, N, 0}},
                                             {"C", {N, N, N, 1}},
                                             {"D", {N, 2, N, 0}},
                                             {"E", {N, N, N, 0}},
                                             {"F", {N, N, N, 0}}});
    const QVector<PrintedCopy> copies{{1, 5}, {2, 6}, {3, 1}, {4, 0}};
    QVector<ScannedPage> pages(4);
    pages[0].copy = 1, pages[0].state = PageState::kFiled;   // E's
    pages[1].copy = 2, pages[1].state = PageState::kDouble;  // F's
    pages[2].copy = 3, pages[2].state = PageState::kDiscarded; // set aside: A keeps none
    pages[3].copy = 4, pages[3].state = PageState::kFiled;   // a blank copy, nobody's
    const QSet<qint64> scanned = candidates_with_scans(copies, pages);
    EXPECT_EQ(scanned, (QSet<qint64>{5, 6}));
    EXPECT_EQ(absent_rows(rows, scanned), (QVector<bool>{true, true, false, false, false, false}));
    MarkScale scale;
    EXPECT_EQ(gradebook_text(rows, kEnds, 3, scale, {"A", "E"}, absent_rows(rows, scanned)),
              QString("A\tAbs\r\nE\tInc\r\n\r\nB\tAbs\r\nC\tInc\r\nD\tInc\r\nF\tInc"));
}

} // namespace
