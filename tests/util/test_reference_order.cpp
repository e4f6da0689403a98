/*
 * Checks ReferenceOrder, the order used for candidate references. Case and accents are ignored
 * except to break a tie, a ligature counts as its letters, and letters sort before digits. Each
 * comparison is checked in both directions, so compare must give opposite signs when swapped.
 * sorted_positions returns indices into the stored list and keeps equal references in their stored
 * order.
 */
#include "util/reference_order.h"

#include "test_env.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Reduces compare's result to -1, 0 or 1, since only its sign is specified.
int sign(int value) { return (value > 0) - (value < 0); }

struct OrderCase {
    const char* a;
    const char* b;
    int expected; // -1: a first, 0: equal, 1: b first
};

TEST(ReferenceOrder, AsFrenchReadersSortNames)
{
    const OrderCase cases[] = {
        {"Ébrard Noémie", "Zidane Yanis", -1},           // an accent is its base letter
        {"Œuvray Léa", "Zidane Yanis", -1},              // a ligature is its letters
        {"Œuvray Léa", "Ouvrard Paul", -1},              // Oe… before Ou…
        {"Ébrard", "Eberhardt", 1},                      // Ebr… after Ebe…
        {"éloïse", "Éloïse", 0},                         // case ignored
        {"DE LA TOUR D'AUVERGNE Éloïse", "de la tour d'auvergne éloïse", 0},
        {"a001", "D123", -1},                            // case ignored, letters first
        {"d123", "D123", 0},
        {"Çelik", "Cyrus", -1},
        {"Dupont", "Durand", -1},
        {"Zoé", "zoe", 1},                               // an accent only breaks a tie
        {"Émile", "Eric", -1},
    };
    const ReferenceOrder order;
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(sign(order.compare(QString::fromUtf8(c.a), QString::fromUtf8(c.b))), c.expected);
        EXPECT_EQ(sign(order.compare(QString::fromUtf8(c.b), QString::fromUtf8(c.a))), -c.expected);
    }
}

TEST(ReferenceOrder, SortedPositionsKeepEqualReferencesInTheirOrder)
{
    // "b2" and "B2" compare equal, so they must come out in stored order: "b2" first.
    const QStringList stored = {"Zidane Yanis", "Œuvray Léa", "b2", "Ébrard Noémie", "B2", "dupont", "Durand"};
    const std::vector<int> positions = ReferenceOrder().sorted_positions(stored);
    QStringList shown;
    for (int p : positions)
        shown << stored[p];
    EXPECT_EQ(shown, QStringList({"b2", "B2", "dupont", "Durand", "Ébrard Noémie", "Œuvray Léa", "Zidane Yanis"}));
    EXPECT_TRUE(ReferenceOrder().sorted_positions({}).empty());
}

} // namespace
