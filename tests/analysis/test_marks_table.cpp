/*
 * Checks the MarksTable that a Correction loads from its file, and the edits made through it. The
 * fixture writes a barème and candidate rows with write_correction, opens the file and sorts by
 * reference, so row indices in each test follow that order. stored() and exec() each open a
 * separate connection to the file. The tests check what reached the file, or change the file
 * behind the open correction. Other tests cover null versus zero, single-row writes, a row deleted
 * elsewhere, cell_value parsing, and RawMarksModel's saved, refused and write_failed outcomes.
 */
#include "correction/correction.h"
#include "store/sqlite/correction_database.h"
#include "analysis/raw_marks_model.h"

#include "correction_fixture.h"
#include "fixtures.h"
#include "test_env.h"
#include "no_mark.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// The marks table of a correction as the analysis window shows it: rows in reference order.
class MarksTableTest : public testing::Test {
protected:
    QTemporaryDir tmp;
    QString mdb() const { return tmp.path() + "/classe.mdb"; }
    std::unique_ptr<Correction> correction;

    void open(const Bareme& bareme, const QVector<CandidateRow>& rows)
    {
        ASSERT_TRUE(write_correction(mdb(), bareme, rows).ok());
        auto opened = Correction::open(mdb());
        ASSERT_TRUE(opened.ok()) << opened.message().toStdString();
        correction = std::move(opened).value();
        // Sorting must come before any row index is used: row 1 later means the second reference
        // in sorted order, not the second one written.
        correction->sort_by_reference();
    }

    const MarksTable& read() { return correction->table(); }

    Status exec(const char* sql)
    {
        // If the connection fails to open, its status is returned in place of running the SQL.
        auto db = open_correction_db(mdb());
        return db ? (*db)->exec(QString::fromUtf8(sql)) : db.status();
    }

    // The value in the file, through a connection of its own.
    QVariant stored(const QString& reference, const QString& field)
    {
        auto other = open_correction_db(mdb());
        EXPECT_TRUE(other.ok());
        Recordset rows = std::move(Recordset::open(**other, kCandidatsTable)).value();
        EXPECT_TRUE(rows.FindFirst(kNumeroField, reference).ok());
        return rows.field(field);
    }
};

TEST_F(MarksTableTest, ReadsEveryRowInReferenceOrderWithNullApartFromZero)
{
    Bareme bareme;
    bareme.load({make_question("Q1", "1;2"), make_question("Q2", "2")});
    // Each row gives a reference, its question marks and a penalty. After sorting the order is a0,
    // A1, B1, b2. Column 0 is the reference, 1–2 the questions and 3 the penalty. number(3, 3) is
    // b2's penalty of 0.5, and A1's stored 0 must stay distinct from a0's empty Q1.
    open(bareme, {{"b2", {1.5f, kNone}, 0.5f}, {"A1", {0.0f, 2.0f}, kNone}, {"a0", {kNone, kNone}, 0.0f}, {"B1", {2.0f, 0.0f}, 1.0f}});
    const MarksTable& table = read();
    EXPECT_EQ(table.field_names, QStringList({"Numéro", "Q1", "Q2", "Minoration"}));
    ASSERT_EQ(table.row_count(), 4);
    QStringList order;
    for (int k = 0; k < 4; ++k)
        order << table.reference(k);
    EXPECT_EQ(order, QStringList({"a0", "A1", "B1", "b2"})) << "case is ignored, as in the marking window's list";
    EXPECT_EQ(table.number(1, 1), std::optional<float>(0.0f));
    EXPECT_EQ(table.number(0, 1), kNone);
    EXPECT_EQ(table.number(1, 3), kNone) << "an empty penalty stays empty";
    EXPECT_EQ(table.number(3, 1), std::optional<float>(1.5f));
    EXPECT_EQ(table.number(3, 3), std::optional<float>(0.5f));
}

TEST_F(MarksTableTest, SameOrderAsTheMarkingWindowsList)
{
    Bareme bareme;
    bareme.load({make_question("Q1", "1")});
    QVector<CandidateRow> rows;
    for (const char* reference : {"élise", "Zoé", "b10", "B2", "b2", "Émile", "a", "A", "10", "9", "_x", "ß"})
        rows << CandidateRow{QString::fromUtf8(reference), {1.0f}};
    open(bareme, rows);
    const MarksTable& table = read();
    auto db = open_correction_db(mdb());
    ASSERT_TRUE(db.ok());
    // The expected order comes from the database's own ordered read of the reference field. The
    // table must match it for accents, case, digits, "_" and "ß".
    Recordset list = std::move(Recordset::open_ordered(**db, kCandidatsTable, kNumeroField)).value();
    QStringList expected;
    for (Status s = list.MoveFirst(); s && !list.at_eof(); s = list.MoveNext())
        expected << list.field(0).toString();
    QStringList order;
    for (int k = 0; k < table.row_count(); ++k)
        order << table.reference(k);
    EXPECT_EQ(order, expected);
}

TEST_F(MarksTableTest, OneCellIsWrittenToItsRowAlone)
{
    Bareme bareme;
    // Names that must be quoted, and one that hides SQLite's row id.
    bareme.load({make_question("rowid", "1;2"), make_question("Q \"2\"", "2")});
    open(bareme, {{"A1", {1.0f, 2.0f}}, {"A2", {1.0f, 2.0f}}});
    // Row 1 is A2 and column 1 is the field named rowid. A1 keeps 1 and 2, which shows that no
    // other row was written.
    ASSERT_TRUE(correction->write_cell(1, 1, 2.0f, "grille").ok());
    ASSERT_TRUE(correction->write_cell(1, 2, kNone, "grille").ok());
    EXPECT_EQ(stored("A2", "rowid"), QVariant(2.0f));
    EXPECT_TRUE(stored("A2", "Q \"2\"").isNull());
    EXPECT_EQ(stored("A1", "rowid"), QVariant(1.0f));
    EXPECT_EQ(stored("A1", "Q \"2\""), QVariant(2.0f));
    EXPECT_EQ(read().number(1, 1), std::optional<float>(2.0f));
}

TEST_F(MarksTableTest, AWriteToARowDeletedElsewhereIsAnError)
{
    Bareme bareme;
    bareme.load({make_question("Q1", "1")});
    open(bareme, {{"A1", {1.0f}}});
    // With A1 deleted behind the correction, the write fails with kCandidateGone, and the
    // in-memory row is dropped as well.
    ASSERT_TRUE(exec("DELETE FROM \"Candidats\"").ok());
    const Status written = correction->write_cell(0, 1, 0.0f, "grille");
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().number, store_error::kCandidateGone);
    EXPECT_EQ(read().row_count(), 0) << "the row is gone from the table too";
}

TEST(CellValue, TextsOfACell)
{
    LocaleScope french(QLocale::French);
    struct Case {
        const char* text;
        bool accepted;
        std::optional<float> value;
    } cases[] = {
        {"", true, kNone},     {"  ", true, kNone},      {"2", true, 2.0f},     {"2,5", true, 2.5f}, {"2.5", true, 2.5f},
        {" -1 ", true, -1.0f}, {"1e3", true, 1000.0f},   {"abc", false, kNone}, {"2x", false, kNone},
        {"1e39", false, kNone}, {"1 000", false, kNone}, {"nan", false, kNone}, {"inf", false, kNone},
    };
    // The outer optional says whether the text is accepted, the inner one holds its value. Blank
    // text is accepted as no mark. "1e39" is refused because it exceeds the float range (about
    // 3.4e38), and "1 000", "nan" and "inf" are refused too.
    for (const Case& c : cases) {
        const auto value = cell_value(QString::fromUtf8(c.text));
        EXPECT_EQ(value.has_value(), c.accepted) << c.text;
        if (value && c.accepted) {
            EXPECT_EQ(*value, c.value) << c.text;
        }
    }
}

TEST_F(MarksTableTest, RawGridEditsAreStoredOrRefused)
{
    LocaleScope french(QLocale::French);
    Bareme bareme;
    bareme.load({make_question("Q1", "1;2"), make_question("Q2", "2")});
    open(bareme, {{"A1", {1.0f, 2.0f}, 0.5f}, {"A2", {kNone, 0.0f}, kNone}});
    RawMarksModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.set_correction(correction.get());
    QSignalSpy saved(&model, &RawMarksModel::saved);
    QSignalSpy refused(&model, &RawMarksModel::refused);
    QSignalSpy failed(&model, &RawMarksModel::write_failed);

    EXPECT_EQ(model.headerData(3, Qt::Horizontal).toString(), QString("Minoration"));
    EXPECT_EQ(model.data(model.index(0, 3)).toString(), QString("0,5"));
    // A2's Q1 has no mark, so the cell is empty. A2's Q2 is a stored 0, which shows as "0".
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), QString()) << "never marked";
    EXPECT_EQ(model.data(model.index(1, 2)).toString(), QString("0"));
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);

    // Column 1 of row 0 is A1's Q1, and the new value is written through to the file at once.
    EXPECT_TRUE(model.setData(model.index(0, 1), "2"));
    EXPECT_EQ(stored("A1", "Q1"), QVariant(2.0f));
    EXPECT_TRUE(model.setData(model.index(0, 2), ""));
    EXPECT_TRUE(stored("A1", "Q2").isNull()) << "an emptied cell stores Null, not 0";
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), QString());
    EXPECT_EQ(saved.count(), 2);

    // Unparsable text is refused before any write: the file and the shown cell keep 0,5.
    EXPECT_FALSE(model.setData(model.index(0, 3), "beaucoup"));
    EXPECT_EQ(refused.count(), 1);
    EXPECT_EQ(stored("A1", "Minoration"), QVariant(0.5f));
    EXPECT_EQ(model.data(model.index(0, 3)).toString(), QString("0,5"));

    // The file changed under the grid: the write is refused and the cell shows what the file holds.
    ASSERT_TRUE(exec("UPDATE \"Candidats\" SET \"Q2\" = 1.5 WHERE \"Numéro\" = 'A2'").ok());
    // The model still holds 0 for A2's Q2 while the file holds 1.5, so the write fails. The cell
    // reloads 1,5 and saved stays at 2.
    EXPECT_FALSE(model.setData(model.index(1, 2), "1"));
    EXPECT_EQ(failed.count(), 1);
    EXPECT_EQ(model.data(model.index(1, 2)).toString(), QString("1,5"));
    EXPECT_EQ(stored("A2", "Q2"), QVariant(1.5f));
    EXPECT_EQ(saved.count(), 2);
}

} // namespace
