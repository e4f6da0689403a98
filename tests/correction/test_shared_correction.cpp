// One correction file opened twice, as two windows or two copies of the program do: every write
// is conditional on what its side last saw, and each side reads what the other committed.
#include "correction/correction.h"
#include "store/sqlite/correction_database.h"

#include "fixtures.h"
#include "scripted_dialogs.h"
#include "test_env.h"

#include <QBuffer>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// An empty optional: the value that mark() and table().number() give for a cell holding no usable
// mark.
const std::optional<float> kNone;

// On failure this records a non-fatal expectation and returns nullptr, so each caller must assert
// the pointer before using it.
std::unique_ptr<Correction> open_ok(const QString& path)
{
    auto opened = Correction::open(path);
    EXPECT_TRUE(opened.ok()) << opened.message().toStdString();
    return opened ? std::move(opened).value() : nullptr;
}

// Exports into an in-memory buffer and returns the bytes; a failed export is recorded, but
// whatever bytes were written are still returned.
QByteArray exported(const Correction& correction)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(correction.export_to(buffer).ok());
    return buffer.data();
}

// Runs SQL on the file through a connection of its own, as another tool would.
qint64 scalar(const QString& path, const QString& sql)
{
    // A fresh connection on each call, separate from the corrections under test, so it reads only
    // what has been committed to the file.
    auto db = open_correction_db(path);
    EXPECT_TRUE(db.ok());
    auto statement = (*db)->prepare(sql);
    EXPECT_TRUE(statement.ok()) << statement.message().toStdString();
    // 100 is SQLITE_ROW; a failed prepare or a query with no row both give -1, which no count or
    // mark checked here can equal.
    return statement && (*statement)->step() == 100 /* SQLITE_ROW */ ? (*statement)->column_int64(0) : -1;
}

// Two Correction objects on one file. SetUp adds N1 through the first before opening the second,
// so the second finds N1 already there and can select it.
class SharedCorrection : public testing::Test {
protected:
    QTemporaryDir tmp;
    ScriptedDialogs dialogs;
    // The French locale shapes the conflict message checked below, where 1.5 reads as "1,5".
    LocaleScope french{QLocale::French};
    std::unique_ptr<Correction> first, second;

    QString path() const { return tmp.path() + "/devoir.mdb"; }

    void SetUp() override
    {
        Bareme bareme;
        // Table columns run reference, questions 1 to 3, then Minoration, so a mark index i is
        // table column i + 1 and column 4 is the penalty.
        bareme.load({make_question("1", "0.5/2"), make_question("2", "3", true), make_question("3", "1;5")});
        ASSERT_TRUE(create_correction_db(bareme, path()).ok());
        first = open_ok(path());
        ASSERT_TRUE(first);
        ASSERT_TRUE(first->add_candidate("N1").ok());
        second = open_ok(path());
        ASSERT_TRUE(second);
        ASSERT_TRUE(second->select("N1"));
    }

    // History rows with what later versions note beside each.
    qint64 history(const QString& where)
    {
        // The join keeps only history rows that have a detail row (Ligne = rowid); the where
        // clause is pasted in as raw SQL text.
        return scalar(path(), "SELECT count(*) FROM \"Historique\" JOIN \"HistoriqueDétail\" ON \"Ligne\" = "
                              "\"Historique\".rowid WHERE " + where);
    }
};

TEST_F(SharedCorrection, AMarkWrittenByOneIsSeenByTheOtherAndAStaleWriteIsRefused)
{
    ASSERT_TRUE(first->write_mark(0, 1.5f).ok());
    // The second side has not refreshed, so it still holds the empty value it read at opening.
    EXPECT_EQ(second->mark(0), kNone) << "not read yet";

    // The stale side types over a mark it never saw: refused, reported, nothing written.
    const Status stale = second->write_mark(0, 2.0f);
    ASSERT_FALSE(stale.ok());
    // The write is compared against the value this side last saw (empty), the file holds 1.5, so
    // nothing is written and kConflict is returned.
    EXPECT_EQ(stale.error().number, store_error::kConflict);
    EXPECT_EQ(stale.error().description,
              QString("N1, question 1 : la valeur a été changée ailleurs (trouvée : 1,5 ; non écrite : 2)."));
    EXPECT_EQ(second->mark(0), std::optional<float>(1.5f)) << "the refused side now shows the file";
    auto reopened = open_ok(path());
    reopened->select("N1");
    EXPECT_EQ(reopened->mark(0), std::optional<float>(1.5f));

    // Read through the feed: the other side's marks, and nothing more to read after.
    ASSERT_TRUE(first->write_mark(1, 3.0f).ok());
    auto update = second->refresh();
    ASSERT_TRUE(update.ok());
    // One changed cell: row 0, column 2, which is mark index 1 plus one for the reference column.
    EXPECT_EQ(update->cells, (QVector<std::pair<int, int>>{{0, 2}}));
    EXPECT_EQ(second->mark(1), std::optional<float>(3.0f));
    // 1.5 for question 1 plus 3 for question 2; question 3 and the penalty are empty.
    EXPECT_EQ(second->net_total(), 4.5f);
    auto nothing = second->refresh();
    ASSERT_TRUE(nothing.ok());
    // The feed has already handed over the first side's write, so a second refresh has nothing
    // left to report.
    EXPECT_FALSE(nothing->any());

    // Once it has seen the value, the second side writes over it.
    EXPECT_TRUE(second->write_mark(0, 2.0f).ok());
    ASSERT_TRUE(first->refresh().ok());
    EXPECT_EQ(first->mark(0), std::optional<float>(2.0f));
}

TEST_F(SharedCorrection, NoReferenceIsAddedTwiceWhateverTheOrder)
{
    ASSERT_TRUE(first->add_candidate("N2").ok());
    // Lower-case "n2" clashes with "N2": references are compared ignoring case, as the count of
    // distinct upper() values below confirms.
    const Status again = second->add_candidate("n2");
    ASSERT_FALSE(again.ok()) << "the check is made against the file, inside the write";
    EXPECT_EQ(again.error().number, store_error::kConflict);
    EXPECT_TRUE(second->contains("N2")) << "the other side's candidate is shown instead";

    auto added = second->add_candidates({"N3", "N2", "N4"});
    ASSERT_TRUE(added.ok());
    // N2 already exists, so only N3 and N4 are added: 2 of the 3.
    EXPECT_EQ(*added, 2);
    auto from_first = first->add_candidates({"N4", "N5"});
    ASSERT_TRUE(from_first.ok());
    EXPECT_EQ(*from_first, 1) << "N4 was added by the other side meanwhile";
    EXPECT_EQ(scalar(path(), "SELECT count(*) FROM \"Candidats\""), 5);
    // Five rows and five distinct upper-cased references: N1 to N5, none duplicated by case.
    EXPECT_EQ(scalar(path(), "SELECT count(DISTINCT upper(\"Numéro\")) FROM \"Candidats\""), 5);
    ASSERT_TRUE(first->refresh().ok());
    ASSERT_TRUE(second->refresh().ok());
    EXPECT_EQ(first->references(), second->references());
}

TEST_F(SharedCorrection, APenaltySetElsewhereSurvivesTheFirstDisplay)
{
    // Column 4 is the penalty; the first side sets it to 2 with source "grille".
    ASSERT_TRUE(first->write_cell(0, 4, 2.0f, "grille").ok());
    // The other side still holds Null: its first display writes nothing and shows the 2.
    EXPECT_TRUE(second->write_first_penalty(0).ok());
    EXPECT_EQ(second->penalty(), std::optional<float>(2.0f));
    EXPECT_EQ(scalar(path(), "SELECT \"Minoration\" FROM \"Candidats\""), 2);
    // Only the grid's write is logged: a first display that finds a value in the file adds no
    // history row.
    EXPECT_EQ(history("\"Champ\" = 'Minoration'"), 1) << "only the grid's write";
    EXPECT_EQ(history("\"Source\" = 'grille' AND \"Nouvelle\" = 2"), 1);
}

TEST_F(SharedCorrection, UndoOverAMarkChangedElsewhereIsRefused)
{
    ASSERT_TRUE(first->select("N1"));
    ASSERT_TRUE(first->write_mark(0, 1.0f).ok());
    ASSERT_TRUE(second->refresh().ok());
    ASSERT_TRUE(second->write_cell(0, 1, 1.5f, "grille").ok());
    // The undo would set question 1 back to empty over the 1.0 it wrote, but the file now holds
    // 1.5 from the other side, so it is refused.
    auto undone = first->undo();
    ASSERT_FALSE(undone.ok());
    EXPECT_EQ(undone.error().number, store_error::kConflict);
    EXPECT_EQ(first->mark(0), std::optional<float>(1.5f));
    // Multiplied by 10 because scalar() reads an integer column; 1.5 shows as 15.
    EXPECT_EQ(scalar(path(), "SELECT \"1\" * 10 FROM \"Candidats\""), 15) << "the 1,5 stays";
    auto nothing_left = first->undo();
    ASSERT_TRUE(nothing_left.ok());
    // ok() with no value: the refused entry was dropped from the undo stack, so there is nothing
    // left to undo.
    EXPECT_FALSE(nothing_left->has_value()) << "a refused undo is not tried again";

    // After a refresh the same holds: this side's own write is what an undo takes back, no other.
    ASSERT_TRUE(first->write_mark(1, 3.0f).ok());
    ASSERT_TRUE(second->refresh().ok());
    // Column 2 is mark index 1, the same cell the first side just set to 3.
    ASSERT_TRUE(second->write_cell(0, 2, 2.0f, "grille").ok());
    ASSERT_TRUE(first->refresh().ok());
    // Refreshing shows the other side's 2, but the undo still targets this side's own 3 and is
    // refused, not applied to the new value.
    EXPECT_FALSE(first->undo().ok());
    EXPECT_EQ(scalar(path(), "SELECT \"2\" FROM \"Candidats\""), 2);
}

TEST_F(SharedCorrection, TheExportHoldsTheFilesValues)
{
    ASSERT_TRUE(second->write_mark(2, 5.0f).ok());
    // The first side never refreshed, yet its export shows the 5 written by the second, so the
    // export reads the file. Empty cells come out as a space, the empty penalty as Null, and é as
    // the single byte 0xE9.
    EXPECT_EQ(exported(*first), QByteArray("Numéro;1;2;3;Minoration\r\nN1; ; ; 5 ;Null\r\n").replace("é", "\xE9"));
}

TEST_F(SharedCorrection, EveryWriteHasItsHistoryRowWithSourceAndAuthor)
{
    ASSERT_TRUE(first->write_mark(0, 1.0f).ok());
    ASSERT_TRUE(second->refresh().ok());
    ASSERT_TRUE(second->write_cell(0, 2, 3.0f, "grille").ok());
    ASSERT_TRUE(first->refresh().ok());
    // Accepted because the second side wrote only question 2; the undo takes question 1 from 1
    // back to empty and is logged with source "annulation".
    ASSERT_TRUE(first->undo().ok());
    ASSERT_TRUE(first->rename_current("N9").ok());
    EXPECT_EQ(history("\"Source\" = 'clavier' AND \"Champ\" = '1'"), 1);
    EXPECT_EQ(history("\"Source\" = 'grille' AND \"Champ\" = '2'"), 1);
    EXPECT_EQ(history("\"Source\" = 'annulation' AND \"Ancienne\" = 1 AND \"Nouvelle\" IS NULL"), 1);
    // The candidate added in SetUp is logged as a change of Numéro from NULL to N1.
    EXPECT_EQ(history("\"Champ\" = 'Numéro' AND \"Ancienne\" IS NULL AND \"Nouvelle\" = 'N1'"), 1) << "the addition";
    EXPECT_EQ(history("\"Champ\" = 'Numéro' AND \"Ancienne\" = 'N1' AND \"Nouvelle\" = 'N9'"), 1);
    // Every logged row carries an author and a candidate beside it.
    EXPECT_EQ(history("\"Auteur\" IS NULL OR \"Candidat\" IS NULL"), 0);
    ASSERT_TRUE(second->refresh().ok());
    EXPECT_EQ(second->references(), QStringList({"N9"}));
}

TEST_F(SharedCorrection, ACandidateDeletedElsewhereIsNotWrittenTo)
{
    ASSERT_TRUE(first->delete_current().ok());
    const Status status = second->write_mark(0, 1.0f);
    ASSERT_FALSE(status.ok());
    // The row vanished under the second side: the write fails with kCandidateGone, and that side
    // drops the candidate from its own list.
    EXPECT_EQ(status.error().number, store_error::kCandidateGone);
    EXPECT_EQ(second->candidate_count(), 0);
    EXPECT_EQ(scalar(path(), "SELECT count(*) FROM \"Candidats\""), 0);
}

// Each file keeps its own barême; totals are 2 + 3 = 5 for maths and 10 for French.
TEST(Correction, TwoExamsOpenInOneProcess)
{
    QTemporaryDir tmp;
    ScriptedDialogs dialogs;
    Bareme maths, french;
    maths.load({make_question("1a", "2"), make_question("1b", "3")});
    french.load({make_question("Dictée", "10")});
    ASSERT_TRUE(create_correction_db(maths, tmp.path() + "/maths.mdb").ok());
    ASSERT_TRUE(create_correction_db(french, tmp.path() + "/francais.mdb").ok());
    auto a = open_ok(tmp.path() + "/maths.mdb");
    auto b = open_ok(tmp.path() + "/francais.mdb");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->question_count(), 2);
    EXPECT_EQ(b->question_count(), 1);
    EXPECT_EQ(b->question(0).Etiquette, QString("Dictée"));
    ASSERT_TRUE(a->add_candidate("A").ok());
    ASSERT_TRUE(b->add_candidate("B").ok());
    ASSERT_TRUE(a->write_mark(1, 3.0f).ok());
    ASSERT_TRUE(b->write_mark(0, 10.0f).ok());
    EXPECT_EQ(a->net_total(), 3.0f);
    EXPECT_EQ(b->net_total(), 10.0f);
    EXPECT_EQ(a->bareme().total(0, 100), 5.0f);
    EXPECT_EQ(b->bareme().total(0, 100), 10.0f);
}

// A correction made by the previous version: it opens, marks and exports as before, and gets
// the history's details table once opened for writing.
TEST(Correction, AFileOfThePreviousVersionOpensMarksAndExportsAsBefore)
{
    QTemporaryDir tmp;
    ScriptedDialogs dialogs;
    // The C locale is the locale the stored export files were written with.
    LocaleScope c_locale(QLocale::C);
    const QString path = tmp.path() + "/ancienne.mdb";
    ASSERT_TRUE(QFile::copy(test_data("ancienne.mdb"), path));
    // The copied test file may arrive read-only; the correction must be able to write to it.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    auto correction = open_ok(path);
    ASSERT_TRUE(correction);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_TRUE(correction->notices().isEmpty());
    EXPECT_EQ(exported(*correction), file_bytes(test_data("ancienne_export.txt")));
    ASSERT_TRUE(correction->select("martin"));
    ASSERT_TRUE(correction->write_mark(2, 2.5f).ok());
    EXPECT_EQ(exported(*correction), file_bytes(test_data("ancienne_export_apres.txt")));
    // The 14 rows from the previous version have no detail row and stay as they were.
    EXPECT_EQ(scalar(path, "SELECT count(*) FROM \"Historique\" WHERE rowid NOT IN (SELECT \"Ligne\" FROM \"HistoriqueDétail\")"), 14)
        << "the old rows stay";
    // The new write is logged under the question's label "Exercice 2" with source "clavier".
    EXPECT_EQ(scalar(path, "SELECT count(*) FROM \"Historique\" JOIN \"HistoriqueDétail\" ON \"Ligne\" = \"Historique\".rowid "
                           "WHERE \"Source\" = 'clavier' AND \"Champ\" = 'Exercice 2'"),
              1);
}

TEST(Correction, CellsThatHoldNoMarkAreListedAndReadAsEmpty)
{
    QTemporaryDir tmp;
    ScriptedDialogs dialogs;
    LocaleScope french(QLocale::French);
    const QString path = tmp.path() + "/abimee.mdb";
    Bareme bareme;
    bareme.load({make_question("1", "2"), make_question("2", "3")});
    ASSERT_TRUE(create_correction_db(bareme, path).ok());
    // Opening once adds the history before the bytes are taken, so only the check at opening is
    // compared.
    ASSERT_TRUE(open_ok(path)) << "once opened, the file has its history";
    {
        auto db = open_correction_db(path);
        ASSERT_TRUE(db.ok());
        // Values that hold no mark: text, a blob, ±1e999 which read as infinities, and 1e39, which
        // is beyond float range. Row C holds only valid values.
        ASSERT_TRUE((*db)->exec("INSERT INTO \"Candidats\" VALUES ('A', 'abc', 2, 1e999), ('B', x'0102', -1e999, 1e39), "
                                "('C', 1, 2, 0)").ok());
    }
    const QByteArray before = file_bytes(path);
    auto correction = open_ok(path);
    ASSERT_TRUE(correction);
    ASSERT_EQ(correction->notices().size(), 1);
    EXPECT_EQ(correction->notices()[0].text,
              QString("Ces cases de la correction ne contiennent pas une note ; elles sont comptées comme vides :\r\n"
                      "A, question 1 : abc\r\nA, Minoration : inf\r\nB, question 1 : (données binaires)\r\n"
                      "B, question 2 : -inf\r\nB, Minoration : 1e+39"));
    const MarksTable& table = correction->table();
    // Row A, column 1 holds "abc", read as empty; column 2 holds 2 and reads as such; row B,
    // column 3 is the out-of-range penalty.
    EXPECT_EQ(table.number(0, 1), kNone);
    EXPECT_EQ(table.number(0, 2), std::optional<float>(2.0f));
    EXPECT_EQ(table.number(1, 3), kNone);
    EXPECT_EQ(correction->complete_count(), 1) << "only C";
    EXPECT_EQ(file_bytes(path), before) << "nothing is written at opening";
    // A mark typed over such a cell is written.
    ASSERT_TRUE(correction->select("A"));
    ASSERT_TRUE(correction->write_mark(0, 1.0f).ok());
    EXPECT_EQ(scalar(path, "SELECT \"1\" FROM \"Candidats\" WHERE \"Numéro\" = 'A'"), 1);
}

TEST(Correction, ABaremeTooLargeForACorrectionIsRefusedBeforeAnyFile)
{
    QTemporaryDir tmp;
    ScriptedDialogs dialogs;
    // 1998 questions is one over the 1997 that a correction can hold; the check runs before any
    // file is made.
    const Bareme bareme = numbered_bareme(1998, tmp.path());
    const QString path = tmp.path() + "/grand.mdb";
    const Status status = create_correction_db(bareme, path);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().description,
              QString("Le barême compte 1998 questions : une correction en contient au plus 1997."));
    EXPECT_FALSE(QFile::exists(path));
    ASSERT_TRUE(create_correction_db(numbered_bareme(1997, tmp.path()), path).ok());
    auto largest = open_ok(path);
    ASSERT_TRUE(largest);
    EXPECT_EQ(largest->question_count(), 1997);
}

} // namespace
