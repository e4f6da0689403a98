/*
 * Tests the Recordset cursor over a correction file's candidates table: moving through rows,
 * adding, writing, finding, deleting, bookmarks, clones, sorted opening, odd field names and
 * misuse errors. The fixture builds a scale from the given question names, then creates and opens
 * the correction file in a temporary directory. It fills the table by adding one row per reference
 * through AddNew, set_field and Update. Each test then opens new cursors through candidates(), so
 * it sees what the file actually kept rather than one cursor's own buffer.
 */
#include "store/sqlite/correction_database.h"
#include "store/sqlite/db_errors.h"

#include "fixtures.h"
#include "test_env.h"

#include <gtest/gtest.h>

namespace {

// A correction with the given question names and candidates.
class RecordsetTest : public testing::Test {
protected:
    QTemporaryDir tmp;
    // Declared after tmp, so the database is destroyed before the temporary directory that holds
    // its file is removed.
    std::unique_ptr<Database> db;

    // Every question gets the same "1;2" and picture path; only the names vary. A failing ASSERT
    // here returns from this helper only, not from the calling test.
    void open_with(const QStringList& questions, const QStringList& references)
    {
        QVector<BaremeQuestion> list;
        for (const QString& name : questions)
            list << make_question(name, "1;2", false, tmp.path() + "/p.jpg");
        Bareme bareme;
        bareme.load(list);
        const QString path = tmp.path() + "/c.mdb";
        ASSERT_TRUE(create_correction_db(bareme, path).ok());
        auto opened = open_correction_db(path);
        ASSERT_TRUE(opened.ok()) << opened.message().toStdString();
        db = std::move(opened).value();
        // Rows are added in the order given, and NavigationInTableOrder expects them back in that
        // order, not sorted.
        Recordset rows = candidates();
        for (const QString& ref : references) {
            rows.AddNew();
            ASSERT_TRUE(rows.set_field(kNumeroField, ref).ok());
            ASSERT_TRUE(rows.Update().ok());
        }
    }

    // Each call opens a new cursor on the table. EXPECT is used because gtest's fatal ASSERT
    // cannot appear in a function that returns a value.
    Recordset candidates()
    {
        auto rows = Recordset::open(*db, kCandidatsTable);
        EXPECT_TRUE(rows.ok()) << rows.message().toStdString();
        return std::move(rows).value();
    }

    // Leaves the cursor at EOF. It returns early on an empty table because MoveFirst then fails
    // with kNoCurrentRecord, as EmptyTable shows. Field 0 is the reference field.
    static QStringList references(Recordset& rows)
    {
        QStringList list;
        if (rows.RecordCount() == 0)
            return list;
        EXPECT_TRUE(rows.MoveFirst().ok());
        while (!rows.at_eof()) {
            list << rows.field(0).toString();
            EXPECT_TRUE(rows.MoveNext().ok());
        }
        return list;
    }
};

// A new cursor starts on its first row, so it is not at BOF. AbsolutePosition counts from 0, so
// the last of 3 rows is 2.
TEST_F(RecordsetTest, NavigationInTableOrder)
{
    open_with({"1"}, {"C3", "A1", "B2"});
    Recordset rows = candidates();
    EXPECT_EQ(rows.RecordCount(), 3);
    EXPECT_FALSE(rows.at_bof());
    EXPECT_EQ(references(rows), QStringList({"C3", "A1", "B2"}));
    EXPECT_TRUE(rows.at_eof());
    EXPECT_EQ(rows.MoveNext().error().number, db_error::kNoCurrentRecord);
    ASSERT_TRUE(rows.MoveLast().ok());
    EXPECT_EQ(rows.AbsolutePosition(), 2);
    EXPECT_EQ(rows.field(kNumeroField).toString(), QString("B2"));
}

// With no rows, BOF and EOF are both true, and Edit fails because there is no current row.
TEST_F(RecordsetTest, EmptyTable)
{
    open_with({"1"}, {});
    Recordset rows = candidates();
    EXPECT_TRUE(rows.at_bof());
    EXPECT_TRUE(rows.at_eof());
    EXPECT_EQ(rows.MoveFirst().error().number, db_error::kNoCurrentRecord);
    EXPECT_FALSE(rows.Edit().ok());
}

// After Update the cursor stays on "A", the row current before AddNew. The cursor opened earlier
// still counts 1 row.
TEST_F(RecordsetTest, AddedRowsAppearAtTheEndAndTheCurrentRowStays)
{
    open_with({"1"}, {"A"});
    Recordset rows = candidates();
    Recordset other = candidates();
    rows.AddNew();
    ASSERT_TRUE(rows.set_field(0, "B").ok());
    ASSERT_TRUE(rows.Update().ok());
    EXPECT_EQ(rows.field(0).toString(), QString("A"));
    EXPECT_EQ(rows.RecordCount(), 2);
    EXPECT_EQ(references(rows), QStringList({"A", "B"}));
    EXPECT_EQ(other.RecordCount(), 1) << "a second cursor keeps its own rows";
    // A fresh row: every mark and the penalty Null.
    ASSERT_TRUE(rows.MoveLast().ok());
    // Field 0 is the reference; every later field, the question marks and then the penalty, starts
    // Null.
    for (int i = 1; i < rows.field_count(); ++i)
        EXPECT_TRUE(rows.field(i).isNull());
}

// With 3 questions, ordinals 1–3 are marks and 4 is the penalty. QVariant() writes Null.
// 0.3333333f checks that a float comes back bit-exact. Ordinal 1 is written twice, so the second
// value must replace the first.
TEST_F(RecordsetTest, MarksWrittenAndReadBackExactly)
{
    open_with({"1", "2", "3"}, {"A"});
    Recordset rows = candidates();
    const struct {
        int ordinal;
        QVariant value;
    } writes[] = {{1, 1.5f}, {2, 0.0f}, {3, QVariant()}, {4, 2.0f}, {1, 0.3333333f}};
    for (const auto& w : writes) {
        ASSERT_TRUE(rows.write_field(w.ordinal, w.value).ok());
        // The new cursor reads what the file holds, while rows.field checks the writing cursor's
        // own copy.
        Recordset fresh = candidates();
        EXPECT_EQ(fresh.field(w.ordinal), w.value) << "ordinal " << w.ordinal;
        EXPECT_EQ(rows.field(w.ordinal), w.value);
    }
    EXPECT_EQ(rows.field(1).typeId(), QMetaType::Float);
}

// FindFirst ignores case, including accented letters (ÉLÈVE finds élève). It matches quotes and
// SQL text literally and needs the whole value: "D12" and "D123 " miss. Expected positions follow
// insertion order: D123 0, odd 1, élève 2.
TEST_F(RecordsetTest, ReferencesWithQuotesAndCase)
{
    const QString odd = QString::fromUtf8("O'Brien \"le\"; DROP TABLE Candidats;--");
    open_with({"1"}, {"D123", odd, QString::fromUtf8("élève")});
    Recordset rows = candidates();
    const struct {
        QString sought;
        bool found;
        int position;
    } cases[] = {
        {"D123", true, 0}, {"d123", true, 0}, {odd, true, 1}, {odd.toUpper(), true, 1},
        {QString::fromUtf8("ÉLÈVE"), true, 2}, {"D12", false, -1}, {"D123 ", false, -1}, {"'", false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sought.toStdString());
        ASSERT_TRUE(rows.MoveFirst().ok());
        // Kept to check that a failed search leaves the cursor where it was.
        const qint64 saved = rows.Bookmark();
        ASSERT_TRUE(rows.FindFirst(kNumeroField, c.sought).ok());
        EXPECT_EQ(rows.NoMatch(), !c.found);
        if (c.found)
            EXPECT_EQ(rows.AbsolutePosition(), c.position);
        else
            EXPECT_EQ(rows.Bookmark(), saved);
    }
    // Rename then delete the odd reference.
    ASSERT_TRUE(rows.FindFirst(kNumeroField, odd).ok());
    const QString renamed = odd + "'";
    ASSERT_TRUE(rows.write_field(0, renamed).ok());
    ASSERT_TRUE(rows.FindFirst(kNumeroField, renamed).ok());
    ASSERT_FALSE(rows.NoMatch());
    ASSERT_TRUE(rows.Delete().ok());
    Recordset fresh = candidates();
    EXPECT_EQ(references(fresh), QStringList({"D123", QString::fromUtf8("élève")}));
}

// After Delete there is no current row and fields read Null. MoveNext then reaches the row that
// followed. Deleting "C", the last row, and moving on gives EOF, leaving only "A".
TEST_F(RecordsetTest, DeleteMovesOnToTheFollowingRow)
{
    open_with({"1"}, {"A", "B", "C"});
    Recordset rows = candidates();
    ASSERT_TRUE(rows.FindFirst(kNumeroField, "B").ok());
    ASSERT_TRUE(rows.Delete().ok());
    EXPECT_FALSE(rows.has_current());
    EXPECT_TRUE(rows.field(0).isNull());
    ASSERT_TRUE(rows.MoveNext().ok());
    EXPECT_EQ(rows.field(0).toString(), QString("C"));
    ASSERT_TRUE(rows.Delete().ok());
    ASSERT_TRUE(rows.MoveNext().ok());
    EXPECT_TRUE(rows.at_eof());
    EXPECT_EQ(rows.RecordCount(), 1);
}

// A clone moves independently of its source. A saved bookmark brings the cursor back to "C", and a
// bookmark that no row carries is refused.
TEST_F(RecordsetTest, BookmarksAndClones)
{
    open_with({"1"}, {"A", "B", "C"});
    Recordset rows = candidates();
    ASSERT_TRUE(rows.MoveLast().ok());
    const qint64 last = rows.Bookmark();
    Recordset clone = rows.Clone();
    ASSERT_TRUE(clone.MoveFirst().ok());
    EXPECT_EQ(rows.field(0).toString(), QString("C"));
    EXPECT_EQ(clone.field(0).toString(), QString("A"));
    ASSERT_TRUE(rows.MoveFirst().ok());
    ASSERT_TRUE(rows.SetBookmark(last).ok());
    EXPECT_EQ(rows.field(0).toString(), QString("C"));
    EXPECT_FALSE(rows.SetBookmark(9999).ok());
}

// Sorting ignores case, so a0, A1, B1, b2 come out in that order whatever order they were
// inserted.
TEST_F(RecordsetTest, OrderedByReferenceIgnoringCase)
{
    open_with({"1"}, {"b2", "A1", "a0", "B1"});
    auto ordered = Recordset::open_ordered(*db, kCandidatsTable, kNumeroField);
    ASSERT_TRUE(ordered.ok());
    Recordset rows = std::move(ordered).value();
    EXPECT_EQ(references(rows), QStringList({"a0", "A1", "B1", "b2"}));
}

// Names with quotes, brackets, spaces, an SQL keyword and rowid aliases must each become a
// separate column. The reference comes first and the penalty last, hence names + 2 fields. Each is
// read back by name from a new cursor.
TEST_F(RecordsetTest, AnyQuestionNameIsAField)
{
    const QStringList names = {"1a", "Q \"x\"", "[b]", "a b", "SELECT", "rowid", "_rowid_", "x'y", "é;--"};
    open_with(names, {"A"});
    Recordset rows = candidates();
    ASSERT_EQ(rows.field_count(), names.size() + 2);
    EXPECT_EQ(rows.field_name(0), kNumeroField);
    for (int i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i].toStdString());
        EXPECT_EQ(rows.field_name(i + 1), names[i]);
        ASSERT_TRUE(rows.write_field(i + 1, float(i + 1)).ok());
    }
    EXPECT_EQ(rows.field_name(names.size() + 1), kMinorationField);
    Recordset fresh = candidates();
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(fresh.field(names[i]).toFloat(), float(i + 1));
    ASSERT_TRUE(fresh.FindFirst(kNumeroField, "A").ok());
    EXPECT_FALSE(fresh.NoMatch());
}

// set_field and Update before Edit or AddNew give kUpdateWithoutEdit. An unknown name gives
// kFieldNotFound, and FindFirst on it fails.
TEST_F(RecordsetTest, MisuseIsReported)
{
    open_with({"1"}, {"A"});
    Recordset rows = candidates();
    EXPECT_EQ(rows.set_field(1, 1.0f).error().number, db_error::kUpdateWithoutEdit);
    EXPECT_EQ(rows.Update().error().number, db_error::kUpdateWithoutEdit);
    ASSERT_TRUE(rows.Edit().ok());
    EXPECT_EQ(rows.set_field("absent", 1.0f).error().number, db_error::kFieldNotFound);
    EXPECT_FALSE(rows.FindFirst("absent", "A").ok());
    // An empty reference is refused by the file, and the row keeps what it had.
    EXPECT_FALSE(rows.write_field(0, QString("")).ok());
    EXPECT_EQ(rows.field(0).toString(), QString("A"));
}

} // namespace
