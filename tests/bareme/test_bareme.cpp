/*
 * Tests the Bareme container: insertion keeps labels ordered by character code, capacity grows in
 * steps of ten with one place kept free, removal, replacement and lookup set the modified flag,
 * and total() adds up a question list and can also fill a list of subtotals. The helper question()
 * builds one BaremeQuestion, and names() collects the labels of the occupied places in order.
 */
#include "bareme/bareme.h"


#include "test_env.h"

#include <gtest/gtest.h>

namespace {

BaremeQuestion question(const QString& name, const QString& marks = "1", bool end = false)
{
    BaremeQuestion q;
    q.Etiquette = name;
    q.Valeur = marks;
    q.FinSection = end;
    return q;
}

QStringList names(const Bareme& bareme)
{
    QStringList list;
    for (int i = 0; i < bareme.count(); ++i)
        list << bareme.get(i).Etiquette;
    return list;
}

TEST(Bareme, InsertionKeepsNamesInCodeOrder)
{
    Bareme bareme;
    EXPECT_EQ(bareme.insert(question("Q2")), 0);
    EXPECT_EQ(bareme.insert(question("Q10")), 0);
    EXPECT_EQ(bareme.insert(question("Q1")), 0);
    // Labels compare character by character by code. "Q1" < "Q10" < "Q2", and uppercase sorts
    // before lowercase, so "a" lands after the three "Q" labels at index 3 and "B" lands at index
    // 0.
    EXPECT_EQ(bareme.insert(question("a")), 3);
    EXPECT_EQ(bareme.insert(question("B")), 0);
    EXPECT_EQ(names(bareme), QStringList({"B", "Q1", "Q10", "Q2", "a"}));
    EXPECT_TRUE(bareme.modified());
}

TEST(Bareme, GrowsByTenPlacesKeepingOneFree)
{
    Bareme bareme;
    // An empty barême has eleven places: ten plus the one kept free. Ten insertions still fit, and
    // the eleventh uses up the free place, so capacity rises by ten to 21.
    EXPECT_EQ(bareme.capacity(), 11);
    for (int i = 0; i < 10; ++i)
        (void)bareme.insert(question(QString("Q%1").arg(i)));
    EXPECT_EQ(bareme.capacity(), 11);
    (void)bareme.insert(question("R"));
    EXPECT_EQ(bareme.count(), 11);
    EXPECT_EQ(bareme.capacity(), 21);
    // Asking for 25 exceeds 21, so capacity rises by one more step of ten, to 31.
    bareme.size_for(25);
    EXPECT_EQ(bareme.capacity(), 31);
}

TEST(Bareme, RemoveReplaceFind)
{
    Bareme bareme;
    for (const char* name : {"1", "2", "3"})
        (void)bareme.insert(question(name));
    bareme.set_modified(false);

    bareme.remove(2);
    EXPECT_EQ(bareme.count(), 2);
    // A removed place reads back as a free place with an empty label. get() is asked for index 2
    // even though count is now 2.
    EXPECT_TRUE(bareme.get(2).Etiquette.isEmpty());
    EXPECT_EQ(bareme.find_by_name("3"), -1);
    EXPECT_TRUE(bareme.modified());

    bareme.remove(0);
    EXPECT_EQ(names(bareme), QStringList({"2"}));

    BaremeQuestion changed = question("2", "2/4");
    bareme.set_modified(false);
    bareme.replace(changed, bareme.find(changed));
    EXPECT_EQ(bareme.get(0).Valeur, "2/4");
    EXPECT_TRUE(bareme.modified());

    EXPECT_EQ(bareme.find_by_name(""), -1); // free places have empty names
    EXPECT_EQ(bareme.find_by_name("2"), 0);

    bareme.reset();
    EXPECT_EQ(bareme.count(), 0);
    EXPECT_FALSE(bareme.modified());
    bareme.mark_last_subtotal(); // nothing to mark
    EXPECT_FALSE(bareme.get(0).FinSection);
}

TEST(Bareme, MarkLastSubtotalLeavesTheFlagAlone)
{
    Bareme bareme;
    // load() leaves modified false, and the test checks that marking the last subtotal keeps it
    // false.
    bareme.load({question("1"), question("2")});
    bareme.mark_last_subtotal();
    EXPECT_TRUE(bareme.get(1).FinSection);
    EXPECT_FALSE(bareme.get(0).FinSection);
    EXPECT_FALSE(bareme.modified());
}

TEST(Bareme, TotalAndSubtotals)
{
    const struct {
        const char* name;
        QVector<BaremeQuestion> questions;
        float total;
        // The list starts as {7, 7, 7}. total() overwrites it with one entry per question flagged
        // FinSection, then pads it with -1. In "example", Q1 gives 2 (its largest value) and "2/4"
        // gives 2, so the subtotal at Q2 is 4. Adding Q3's 1 gives the total of 5.
        QVector<float> subtotals; // from a list of three places
    } cases[] = {
        {"example", {question("1", "1;2"), question("2", "2/4", true), question("3", "0.5;1")}, 5, {4, -1, -1}},
        {"empty", {}, 0, {-1, -1, -1}},
        {"only the first ends a subtotal",
         {question("1", "3", true), question("2", "2"), question("3", "1")}, 6, {3, -1, -1}},
        {"rejected texts count by what they gave",
         {question("1", ""), question("2", "1;6;2"), question("3", "2/4;1")}, 3, {-1, -1, -1}},
        {"largest, not last", {question("1", "2;0.5", true)}, 2, {2, -1, -1}},
        {"list grows by five and stays terminated",
         {question("1", "1", true), question("2", "1", true), question("3", "1", true)}, 3,
         {1, 1, 1, -1, -1, -1, -1, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bareme bareme;
        bareme.load(c.questions);
        QVector<float> subtotals{7, 7, 7};
        EXPECT_EQ(bareme.total(0, 5, &subtotals), c.total);
        EXPECT_EQ(subtotals, c.subtotals);
        // Called without a list, total() must give the same sum.
        EXPECT_EQ(bareme.total(0, 5), c.total);
    }
}

} // namespace
