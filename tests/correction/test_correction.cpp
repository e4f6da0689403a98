/*
 * Exercises Correction over its database: candidates, marks and penalty, totals, export, undo, and
 * replacing or removing the file. The fixture builds a three-question barême, creates the database
 * from it and opens it, so every test starts with no candidate. Candidate-level calls act on the
 * current candidate, which add_candidate or select sets. One test forks a child that writes marks
 * until it is killed, then checks the file directly through sqlite3.
 */
#include "correction/correction.h"
#include "store/sqlite/correction_database.h"

#include "fail_device.h"
#include "fixtures.h"
#include "scripted_dialogs.h"

#include <QBuffer>
#include <csignal>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>

namespace {

// Three questions, a subtotal after the second; a correction of them, opened.
class CorrectionTest : public testing::Test {
protected:
    QTemporaryDir tmp;
    ScriptedDialogs dialogs;
    std::unique_ptr<Correction> correction;

    QString path() const { return tmp.path() + "/devoir.mdb"; }

    void SetUp() override
    {
        Bareme bareme;
        bareme.load({make_question("1", "2"), make_question("2", "3", true), make_question("3", "1;5")});
        ASSERT_TRUE(create_correction_db(bareme, path()).ok());
        auto opened = Correction::open(path());
        ASSERT_TRUE(opened.ok()) << opened.message().toStdString();
        correction = std::move(opened).value();
    }

    QByteArray exported()
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(correction->export_to(buffer).ok());
        return buffer.data();
    }
};

TEST_F(CorrectionTest, CandidatesAreFoundWithoutRegardToCaseAndNeverTwice)
{
    ASSERT_TRUE(correction->add_candidate("D101").ok());
    ASSERT_TRUE(correction->add_candidate("O'Brien").ok());
    EXPECT_EQ(correction->references(), QStringList({"D101", "O'Brien"}));
    EXPECT_TRUE(correction->contains("d101"));
    EXPECT_TRUE(correction->contains("o'brien"));
    EXPECT_FALSE(correction->contains("D102"));

    ASSERT_TRUE(correction->select("D101"));
    // The new reference differs only in case from another one, so the rename is refused: the
    // dereferenced result is false rather than an error.
    EXPECT_FALSE(*correction->rename_current("O'BRIEN")) << "the reference is taken";
    EXPECT_TRUE(*correction->rename_current("D100"));
    EXPECT_EQ(correction->references(), QStringList({"D100", "O'Brien"}));

    ASSERT_TRUE(correction->delete_current().ok());
    EXPECT_EQ(correction->references(), QStringList({"O'Brien"}));
    EXPECT_TRUE(correction->has_current()) << "the last candidate becomes current";
}

TEST_F(CorrectionTest, NetTotalIsTheSumLessThePenaltyAndSurvivesReopening)
{
    ASSERT_TRUE(correction->add_candidate("A1").ok());
    ASSERT_TRUE(correction->write_mark(0, 2).ok());
    ASSERT_TRUE(correction->write_mark(1, 0).ok());
    ASSERT_TRUE(correction->write_mark(2, 5).ok());
    // 2 + 0 + 5 = 7 with no penalty, and 5.5 after a penalty of 1.5. The subtotals read 2 ; 5 ;
    // because the second question ends a subtotal at 2 + 0 and the last question ends the final
    // one at 5.
    EXPECT_EQ(correction->net_total(), 7) << "no penalty counts as 0";
    ASSERT_TRUE(correction->write_penalty(1.5f).ok());
    EXPECT_EQ(correction->sum().subtotals, QString("2 ; 5 ; "));
    EXPECT_EQ(correction->net_total(), 5.5f);
    ASSERT_TRUE(correction->write_mark(2, std::nullopt).ok());
    EXPECT_EQ(correction->mark(2), std::nullopt) << "a cleared mark is Null, not 0";

    correction.reset();
    auto reopened = Correction::open(path());
    ASSERT_TRUE(reopened.ok());
    ASSERT_TRUE((*reopened)->select("a1"));
    EXPECT_EQ((*reopened)->mark(1), 0.0f);
    // After reopening, the cleared third mark no longer counts: 2 + 0 - 1.5 = 0.5. The 0 written
    // for the second question reads back as 0, not Null.
    EXPECT_EQ((*reopened)->net_total(), 0.5f);
}

TEST_F(CorrectionTest, ExportIsWindows1252WhenEveryCharacterFitsOtherwiseUtf8WithBom)
{
    ASSERT_TRUE(correction->add_candidate(QString::fromUtf8("Zoé")).ok());
    // Every character fits Windows-1252, so the export is single-byte with no BOM; an empty mark
    // is written as a space and an unset penalty as Null.
    EXPECT_EQ(exported(), QByteArray("Num\xE9ro;1;2;3;Minoration\r\nZo\xE9; ; ; ;Null\r\n"));

    ASSERT_TRUE(correction->add_candidate(QString::fromUtf8("Łukasz")).ok());
    // One name outside Windows-1252 switches the whole export to UTF-8 with a BOM, including the
    // header and the earlier rows.
    EXPECT_EQ(exported(), QByteArray("\xEF\xBB\xBFNum\xC3\xA9ro;1;2;3;Minoration\r\nZo\xC3\xA9; ; ; ;Null\r\n"
                                     "\xC5\x81ukasz; ; ; ;Null\r\n"));
}

TEST_F(CorrectionTest, AnExportCutInTheMiddleIsAnErrorAndLeavesThePreviousFile)
{
    ASSERT_TRUE(correction->add_candidate("A1").ok());
    FailDevice full(20);
    const Status cut = correction->export_to(full);
    ASSERT_FALSE(cut.ok());
    EXPECT_EQ(cut.error().description, QString("Plus de place sur le disque"));

    const QString file = tmp.path() + "/export.txt";
    write_bytes(file, "previous");
    // Writing into a directory that does not exist fails; an existing file is overwritten with
    // exactly the bytes that export_to produces.
    EXPECT_FALSE(correction->export_file(tmp.path() + "/missing/export.txt").ok());
    ASSERT_TRUE(correction->export_file(file).ok());
    EXPECT_EQ(file_bytes(file), exported());
}

// A child marks as fast as it can and reports each acknowledged mark; it is killed in the middle.
// Every mark it acknowledged is in the file with its history row.
TEST_F(CorrectionTest, AnAcknowledgedMarkKeepsItsHistoryRowThroughAKill)
{
    ASSERT_TRUE(correction->add_candidate("K").ok());
    // The parent's connection is closed before forking, so the child opens the file with a
    // connection of its own.
    correction.reset();
    int acknowledged[2];
    ASSERT_EQ(pipe(acknowledged), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(acknowledged[0]);
        auto opened = Correction::open(path());
        // Every exit from the child uses _exit, so the forked copy of the test process runs no
        // gtest or static teardown.
        if (!opened || !(*opened)->select("K"))
            _exit(1);
        for (int i = 1;; ++i) {
            // Cycles through the three marks, alternating 0 and 1; i goes into the pipe only after
            // write_mark succeeds, so each number sent is an acknowledged write.
            if (!(*opened)->write_mark(i % 3, float(i % 2)).ok())
                _exit(2);
            (void)!write(acknowledged[1], &i, sizeof i);
        }
    }
    // Closing the parent's write end lets the drain loop below see end-of-file once the child is
    // dead, instead of blocking.
    close(acknowledged[1]);
    int last = 0, count = 0;
    while (count < 25 && read(acknowledged[0], &last, sizeof last) == sizeof last)
        ++count;
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    // Acknowledgements already in the pipe when the kill landed are counted too, and last ends up
    // holding the final one.
    while (read(acknowledged[0], &last, sizeof last) == sizeof last)
        ++count;
    close(acknowledged[0]);
    ASSERT_GE(count, 25);

    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path().toUtf8(), &raw), SQLITE_OK);
    sqlite3_stmt* check = nullptr;
    // History rows for the three mark fields, which are numbered from 1. There must be at least
    // one per acknowledgement, since the child may have written a further mark that it never
    // reported.
    sqlite3_prepare_v2(raw, "SELECT count(*) FROM Historique WHERE Champ IN ('1', '2', '3')", -1, &check, nullptr);
    ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
    EXPECT_GE(sqlite3_column_int(check, 0), count) << "one history row per acknowledged mark";
    sqlite3_finalize(check);
    sqlite3_prepare_v2(raw, "PRAGMA integrity_check", -1, &check, nullptr);
    ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
    sqlite3_finalize(check);
    sqlite3_close(raw);
    auto reopened = Correction::open(path());
    ASSERT_TRUE(reopened.ok());
    ASSERT_TRUE((*reopened)->select("K"));
    EXPECT_EQ((*reopened)->mark(last % 3), float(last % 2)) << "the last acknowledged mark is in the file";
}

TEST_F(CorrectionTest, UndoTakesBackMarksAndChosenPenaltiesOnly)
{
    ASSERT_TRUE(correction->add_candidate("A").ok());
    // Written without the second argument, this penalty is not something undo takes back, as the
    // third undo shows.
    ASSERT_TRUE(correction->write_penalty(0).ok()); // written by a first display
    ASSERT_TRUE(correction->write_mark(0, 2).ok());
    ASSERT_TRUE(correction->write_penalty(1, true).ok());
    auto undone = correction->undo();
    ASSERT_TRUE(undone.ok() && *undone);
    EXPECT_TRUE(correction->is_penalty_field((*undone)->field));
    EXPECT_EQ(correction->penalty(), 0.0f);
    undone = correction->undo();
    ASSERT_TRUE(undone.ok() && *undone);
    // Mark fields are numbered from 1, so the mark of question 0 comes back as field 1.
    EXPECT_EQ((*undone)->field, 1);
    EXPECT_EQ(correction->mark(0), std::nullopt);
    undone = correction->undo();
    ASSERT_TRUE(undone.ok());
    EXPECT_FALSE(*undone) << "the first display's penalty stays";
    EXPECT_EQ(correction->penalty(), 0.0f);
}

// A new correction in place of one with marks: a barême refused (no question, a reserved name)
// leaves the old file whole; an accepted one replaces it, the old journal gone with it.
TEST_F(CorrectionTest, ReplacingACorrectionKeepsTheOldOneUntilTheNewOneIsMade)
{
    ASSERT_TRUE(correction->add_candidate("DUPONT Anne").ok());
    correction.reset();
    Bareme reserved;
    reserved.load({make_question("minoration", "2")});
    // Replace refuses two barêmes: one with no question and one whose only question takes the
    // reserved name. Each time the old file still opens with its one candidate, and no .nouvelle
    // file is left beside it.
    for (const Bareme& refused : {Bareme(), reserved}) {
        EXPECT_FALSE(Correction::replace(refused, path()).ok());
        auto reopened = Correction::open(path());
        ASSERT_TRUE(reopened.ok()) << reopened.message().toStdString();
        EXPECT_EQ((*reopened)->candidate_count(), 1);
        EXPECT_FALSE(QFile::exists(path() + ".nouvelle"));
    }
    // A stray journal beside the old file must be removed with it when the replacement succeeds.
    write_bytes(path() + "-journal", "j");
    Bareme two;
    two.load({make_question("A", "4"), make_question("B", "6")});
    ASSERT_TRUE(Correction::replace(two, path()).ok());
    EXPECT_FALSE(QFile::exists(path() + "-journal"));
    auto fresh = Correction::open(path());
    ASSERT_TRUE(fresh.ok()) << fresh.message().toStdString();
    EXPECT_EQ((*fresh)->candidate_count(), 0);
    EXPECT_EQ((*fresh)->bareme().count(), 2);
}

TEST(CorrectionFiles, RemovingACorrectionTakesItsJournalAndReportsAFailure)
{
    QTemporaryDir tmp;
    const QString path = tmp.path() + "/old.mdb";
    write_bytes(path, "x");
    write_bytes(path + "-journal", "j");
    ASSERT_TRUE(Correction::remove_file(path).ok());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(QFile::exists(path + "-journal"));
    EXPECT_FALSE(Correction::remove_file(path).ok());
    // The correction's path is the barême's path in the same directory, with .brm replaced by
    // .mdb.
    EXPECT_EQ(Correction::path_for_bareme("/cours/juin/maths.brm"), QString("/cours/juin/maths.mdb"));
}

} // namespace
