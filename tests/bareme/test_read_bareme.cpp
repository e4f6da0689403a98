/*
 * Checks how a barême is loaded, either alone from its .brm file or through Correction::open,
 * which reconciles the correction database with the .brm file beside it. The fixture writes the
 * same example barême to both files in a temporary directory, so they agree until a test rewrites
 * only the file with change_file. open_correction passes each notice the correction collected to
 * inform, and the tests read these back from dialogs to see which warning or information was
 * shown. correction_rows reads the database directly, which tells whether the reconciliation wrote
 * to it or left it unchanged.
 */
#include "bareme/read_bareme.h"

#include "correction/correction.h"
#include "bareme/bareme_file.h"
#include "store/sqlite/correction_database.h"
#include "fixtures.h"
#include "scripted_dialogs.h"
#include "test_env.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

class ReadBaremeTest : public testing::Test {
protected:
    QTemporaryDir tmp;
    ScriptedDialogs dialogs;
    QString dir() const { return tmp.path() + "/june"; }
    QString brm() const { return dir() + "/maths.brm"; }
    QString mdb() const { return dir() + "/maths.mdb"; }

    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(dir()));
        // Both files come from one example, so a test that changes neither sees no difference and
        // gets no notice.
        Bareme bareme = example_bareme(dir());
        ASSERT_TRUE(write_bareme_file(bareme, brm()).ok());
        ASSERT_TRUE(create_correction_db(bareme, mdb()).ok());
    }

    // Rewrites the barême file with the example changed by `change`.
    void change_file(const std::function<void(QVector<BaremeQuestion>&)>& change)
    {
        Bareme bareme = example_bareme(dir());
        // Only the example's first two questions go to change, so any added or altered question is
        // compared against those two.
        QVector<BaremeQuestion> questions{bareme.get(0), bareme.get(1)};
        change(questions);
        bareme.load(questions);
        ASSERT_TRUE(write_bareme_file(bareme, brm()).ok());
    }

    QVector<BaremeQuestion> correction_rows()
    {
        auto db = open_correction_db(mdb());
        EXPECT_TRUE(db.ok());
        QVector<BaremeQuestion> rows;
        EXPECT_TRUE(read_bareme_table(**db, &rows).ok());
        return rows;
    }

    // What the reader loaded.
    Bareme read;
    QVector<BaremeQuestion> current() const
    {
        QVector<BaremeQuestion> list;
        for (int i = 0; i < read.count(); ++i)
            list << read.get(i);
        return list;
    }

    // Opens the correction, reconciled with the barême file beside it when there is one; what
    // it found is shown as the windows show it.
    std::unique_ptr<Correction> correction;
    Status open_correction()
    {
        auto opened = Correction::open(mdb());
        if (!opened)
            return opened.status();
        // Kept for opened() and question(); a failed open returns first and leaves the previous
        // correction in place.
        correction = std::move(opened).value();
        for (const Notice& notice : correction->notices())
            inform(notice.text, notice.icon, notice.title);
        return {};
    }

    // The correction's questions; its last one always ends a subtotal.
    QVector<BaremeQuestion> opened() const
    {
        QVector<BaremeQuestion> list;
        for (int i = 0; i < correction->question_count(); ++i)
            list << correction->question(i);
        return list;
    }
    static QVector<BaremeQuestion> last_subtotal_marked(QVector<BaremeQuestion> questions)
    {
        // Takes the list by value and marks its last question, matching what the correction
        // reports; the list must not be empty.
        questions.last().FinSection = true;
        return questions;
    }
};

TEST_F(ReadBaremeTest, EachModeLoadsTheSameBareme)
{
    const Bareme expected = example_bareme(dir());
    const QVector<BaremeQuestion> example{expected.get(0), expected.get(1)};
    // A stale question is loaded first. Equality with the two example questions afterwards shows
    // that read_bareme replaces the contents rather than appending to them, and modified() stays
    // false after the load.
    read.insert(make_question("stale", "1"));
    ASSERT_TRUE(read_bareme(read, brm()).ok());
    EXPECT_EQ(current(), example) << "file only";
    EXPECT_FALSE(read.modified());

    ASSERT_TRUE(open_correction().ok());
    EXPECT_EQ(opened(), last_subtotal_marked(example)) << "reconciled";
    // With the file moved aside the correction has nothing to reconcile against, which gives the
    // third mode.
    ASSERT_TRUE(QFile::rename(brm(), brm() + ".aside"));
    ASSERT_TRUE(open_correction().ok());
    EXPECT_EQ(opened(), last_subtotal_marked(example)) << "correction only";
    EXPECT_TRUE(dialogs.messages.empty());
}

// The reconciliation reads the file's questions only: its sections after them change nothing.
TEST_F(ReadBaremeTest, AFileWithSectionsReconcilesAsWithout)
{
    write_bytes(brm(), file_bytes(test_data("maths_sections.brm")));
    const Bareme expected = example_bareme(dir());
    ASSERT_TRUE(open_correction().ok());
    EXPECT_EQ(opened(), last_subtotal_marked({expected.get(0), expected.get(1)}));
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(ReadBaremeTest, NoPathIsError32767)
{
    const Status status = read_bareme(read, {});
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().number, 32767);
    EXPECT_EQ(status.error().source, QString::fromUtf8("Chargement du barême"));
    EXPECT_EQ(status.error().description, QString("aucun fichier fourni"));
}

// Only the first seven characters of the first line are looked at; the reader shows nothing.
TEST_F(ReadBaremeTest, AFileOfAnotherKindIsRefusedWithTheWholeMessage)
{
    // This first line differs from an accepted one within its first seven characters; the refusal
    // leaves read empty, and the message names the path.
    write_bytes(brm(), "## VOXB\r\nNombreQuestions=\r\n0\r\n");
    const Status refused = read_bareme(read, brm());
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().number, file_error::kNotABareme);
    EXPECT_EQ(refused.error().description, brm() + " : Format de fichier incorrect.");
    EXPECT_EQ(read.count(), 0);

    // The same first seven characters with extra text after them, and zero questions: the file is
    // accepted, and the reader shows no dialog itself.
    write_bytes(brm(), "## VOXA anything\r\nNombreQuestions=\r\n0\r\n");
    ASSERT_TRUE(read_bareme(read, brm()).ok());
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(ReadBaremeTest, AFailedReadKeepsWhatWasRead)
{
    QByteArray bytes = file_bytes(brm());
    // Keeps the bytes before the first question's header, then appends a question whose subtotal
    // field holds maybe, so the read fails part way.
    write_bytes(brm(), bytes.left(bytes.indexOf("#Question n\xB0 :  1")) + "#Question\r\nSousTotal=\r\nmaybe\r\n");
    const Status status = read_bareme(read, brm());
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().source, brm()) << "the error names its file";
    EXPECT_EQ(read.count(), 2) << "the count read from the file";
    EXPECT_EQ(read.get(0).Etiquette, QString("1a"));
}

TEST_F(ReadBaremeTest, OneMoreQuestionInTheFile)
{
    // A third question in the file against two in the database: the warning says the correction's
    // data is used, and neither the opened questions nor the stored rows change.
    change_file([&](QVector<BaremeQuestion>& q) { q << make_question("3", "1", false, dir() + "/page1.jpg"); });
    const QVector<BaremeQuestion> before = correction_rows();
    ASSERT_TRUE(open_correction().ok());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.texts()[0], QString::fromUtf8("Nombre de questions différent\r\ndans les fichiers barême et correction.\r\n"
                                                    "Les informations du fichier de correction seront utilisées"));
    EXPECT_EQ(dialogs.messages[0].icon, UserDialogs::Icon::Warning);
    EXPECT_EQ(opened(), last_subtotal_marked(before));
    EXPECT_EQ(correction_rows(), before);
}

TEST_F(ReadBaremeTest, ChangedMarksThenARenamedQuestion)
{
    change_file([](QVector<BaremeQuestion>& q) {
        q[0].Valeur = "1;2";
        q[1].Etiquette = "2bis";
    });
    const QVector<BaremeQuestion> before = correction_rows();
    ASSERT_TRUE(open_correction().ok());
    // Both notices appear in order, the changed mark first. The renamed question makes the file
    // incompatible, so the stored rows stay as they were despite the new marks.
    EXPECT_EQ(dialogs.texts(),
              QStringList({QString::fromUtf8("La note pour la question 1aa été changée.\r\nCela ne modifie pas les copies déjà corrigées !"),
                           QString::fromUtf8("Fichier barême incompatible :\r\ndes noms de question ont été changés.\r\n"
                                             "Les informations du fichier de correction seront utilisées")}));
    EXPECT_EQ(opened(), last_subtotal_marked(before));
    EXPECT_EQ(correction_rows(), before);
}

TEST_F(ReadBaremeTest, AMovedRectangleUpdatesTheCorrection)
{
    // A changed rectangle position is taken from the file: one information notice, and the new
    // value reaches both the open correction and the database.
    change_file([](QVector<BaremeQuestion>& q) { q[1].ybq = 420; });
    ASSERT_TRUE(open_correction().ok());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.texts()[0], QString::fromUtf8("la correction a été mise à jour à partir du fichier barême."));
    EXPECT_EQ(dialogs.messages[0].icon, UserDialogs::Icon::Information);
    EXPECT_EQ(correction->question(1).ybq, 420);
    EXPECT_EQ(correction_rows()[1].ybq, 420);
}

TEST_F(ReadBaremeTest, AChangedMarkListIsAnnouncedThenUpdated)
{
    change_file([](QVector<BaremeQuestion>& q) { q[1].Valeur = "3"; });
    ASSERT_TRUE(open_correction().ok());
    // A changed mark list gives two messages, the first announcing the change, and afterwards the
    // database holds the new list.
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_TRUE(dialogs.texts()[0].startsWith("La note pour la question 2a"));
    EXPECT_EQ(correction_rows()[1].Valeur, QString("3"));
}

TEST_F(ReadBaremeTest, AnEmptyCorrectionBaremeFailsAtItsFirstRow)
{
    QFile::remove(mdb());
    // A database made from an empty barême has no first row to reconcile, so opening fails with
    // the database path as the error's source.
    ASSERT_TRUE(create_correction_db(Bareme(), mdb()).ok());
    const Status status = open_correction();
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().source, mdb());
}

} // namespace
