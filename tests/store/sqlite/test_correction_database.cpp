/*
 * Tests that creating and opening a correction file keep the file's rules: candidate columns
 * follow the bareme's question order, image paths inside the exam's folder are stored relative,
 * reserved or clashing question names refuse creation and leave no file, and any file that is not
 * a correction is refused without being touched. Writes are checked against a read-only file and
 * against a lock taken by another process. A mark is checked to survive an exit without cleanup.
 * fork_child runs the second SQLite connection in a child process and waits until that child
 * signals it.
 */
#include "store/sqlite/correction_database.h"
#include "store/sqlite/db_errors.h"

#include "fixtures.h"
#include "read_only_file.h"
#include "test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class CorrectionDbTest : public testing::Test {
protected:
    QTemporaryDir tmp;
    QString path() const { return tmp.path() + "/june/maths.mdb"; }
    // path() lies inside the june folder, so SetUp makes that folder before any test uses the
    // path.
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(tmp.path() + "/june")); }

    // Uses EXPECT rather than ASSERT so it can return nullptr; each caller then asserts the
    // pointer.
    std::unique_ptr<Database> create_and_open(const Bareme& bareme)
    {
        Status created = create_correction_db(bareme, path());
        EXPECT_TRUE(created.ok()) << created.message().toStdString();
        auto db = open_correction_db(path());
        EXPECT_TRUE(db.ok()) << db.message().toStdString();
        return db.ok() ? std::move(db).value() : nullptr;
    }

    Recordset add_candidate(Database& db, const QString& reference)
    {
        Recordset rows = std::move(Recordset::open(db, kCandidatsTable)).value();
        rows.AddNew();
        EXPECT_TRUE(rows.set_field(kNumeroField, reference).ok());
        EXPECT_TRUE(rows.Update().ok());
        // MoveLast leaves the returned Recordset on the last row, where the tests' later
        // write_field calls land.
        EXPECT_TRUE(rows.MoveLast().ok());
        return rows;
    }
};

TEST_F(CorrectionDbTest, TablesAndFieldOrder)
{
    Bareme bareme;
    bareme.load({make_question("1a", "1"), make_question("1b", "1"), make_question("2", "1")});
    auto db = create_and_open(bareme);
    ASSERT_TRUE(db);
    // The candidate table holds Numéro, then one column per question in bareme order, then
    // Minoration.
    EXPECT_EQ(*db->field_names(kCandidatsTable), QStringList({"Numéro", "1a", "1b", "2", "Minoration"}));
    EXPECT_EQ(*db->field_names(kBaremeTable),
              QStringList({"Etiquette", "Valeur", "FinSection", "Commentaire", "FichierGraphique", "xgq", "yhq",
                           "xdq", "ybq", "xgsq", "yhsq", "xdsq", "ybsq"}));
    EXPECT_EQ(*db->pragma_integer("user_version"), kCorrectionSchemaVersion);
}

TEST_F(CorrectionDbTest, BaremeRowsKeepRelativeImagePaths)
{
    const QString dir = tmp.path() + "/june";
    Bareme bareme = example_bareme(dir);
    // Keeps the bareme's first two questions and gives a third whose image lies outside the exam's
    // folder, so it must be stored as given.
    bareme.load({bareme.get(0), bareme.get(1), make_question("3", "1", false, "D:\\autre\\p.jpg")});
    auto db = create_and_open(bareme);
    ASSERT_TRUE(db);
    Recordset rows = std::move(Recordset::open(*db, kBaremeTable)).value();
    QStringList stored;
    ASSERT_TRUE(rows.MoveFirst().ok());
    while (!rows.at_eof()) {
        stored << rows.field("FichierGraphique").toString();
        ASSERT_TRUE(rows.MoveNext().ok());
    }
    EXPECT_EQ(stored, QStringList({"page1.jpg", "scans\\page2.jpg", "D:\\autre\\p.jpg"}));

    QVector<BaremeQuestion> questions;
    // Reading the table back must give questions equal to the bareme's, so the relative form
    // stored above is undone on read.
    ASSERT_TRUE(read_bareme_table(*db, &questions).ok());
    ASSERT_EQ(questions.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(questions[i], bareme.get(i));
}

// Every case must fail with a message ending in the last question, the one that clashes: for {"a",
// "A"} the message ends with "A", because names differing only in case count as the same.
TEST_F(CorrectionDbTest, QuestionNamesTheFileCannotHold)
{
    const struct {
        const char* name;
        QStringList questions;
    } cases[] = {
        {"Numéro", {"1", "Numéro"}},
        {"Minoration", {"Minoration"}},
        {"twice the same name", {"1", "1"}},
        {"same name but for case", {"a", "A"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QVector<BaremeQuestion> list;
        for (const QString& q : c.questions)
            list << make_question(q, "1", false, "p.jpg");
        Bareme bareme;
        bareme.load(list);
        // Removing the file first keeps a leftover from the previous case from causing a
        // database-exists error instead.
        QFile::remove(path());
        const Status status = create_correction_db(bareme, path());
        ASSERT_FALSE(status.ok());
        EXPECT_EQ(status.error().description,
                  QString::fromUtf8("Nom de question réservé ou déjà utilisé : ") + c.questions.last());
        EXPECT_FALSE(QFile::exists(path())) << "a failed creation leaves no file";
    }
    // An existing file is refused even for an empty bareme, and its single byte stays as it was.
    write_bytes(path(), "x");
    EXPECT_EQ(create_correction_db(Bareme(), path()).error().number, db_error::kDatabaseExists);
    EXPECT_EQ(file_bytes(path()), QByteArray("x"));
}

TEST_F(CorrectionDbTest, FilesThatAreNotCorrectionsAreRefusedUntouched)
{
    const QString other_db = tmp.path() + "/other.sqlite";
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(other_db.toUtf8(), &raw), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(raw, "CREATE TABLE Candidats(x); CREATE TABLE \"Barême\"(y)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(raw);
    }
    const QString no_tables = tmp.path() + "/no_tables.mdb";
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(no_tables.toUtf8(), &raw), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(raw, "PRAGMA application_id = 1448040513; CREATE TABLE t(x)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(raw);
    }
    // A whole correction, then the same bytes one short (the last page's end held nothing).
    (void)create_and_open(numbered_bareme(3, tmp.path()));
    // one_short receives every byte of the whole correction but its last.
    const QByteArray whole = file_bytes(path());
    const QString one_short = tmp.path() + "/one_short.mdb";
    write_bytes(one_short, whole.left(whole.size() - 1));
    QByteArray jet("\x00\x01\x00\x00Standard Jet DB\x00", 20);
    // jet is 20 header bytes padded with 4076 zeros, 4096 bytes in all.
    jet.append(4076, '\0');
    const struct {
        const char* name;
        QString file;
        QByteArray bytes; // written first when not empty
    } cases[] = {
        {"text file", tmp.path() + "/notes.mdb", "Numéro;1;2\r\nD123;1;2\r\n"},
        {"empty file", tmp.path() + "/empty.mdb", {}},
        {"image", tmp.path() + "/page.mdb", QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10) + QByteArray(200, 'x')},
        {"another engine's file", tmp.path() + "/jet.mdb", jet},
        {"another program's SQLite file", other_db, {}},
        {"a correction without its tables", no_tables, {}},
        {"a truncated correction", tmp.path() + "/truncated.mdb", QByteArray("SQLite format 3\0", 16) + QByteArray(84, '\0')},
        {"a correction one byte short", one_short, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // other_db, no_tables and one_short already exist, so only the other cases get their bytes
        // written here.
        if (!QFile::exists(c.file))
            write_bytes(c.file, c.bytes);
        const QByteArray before = file_bytes(c.file);
        const QDateTime modified = QFileInfo(c.file).lastModified();
        // The pause means any write during the open would leave a modification time later than the
        // one just read.
        QThread::msleep(10);
        auto db = open_correction_db(c.file);
        ASSERT_FALSE(db.ok());
        EXPECT_FALSE(db.error().description.isEmpty());
        EXPECT_EQ(file_bytes(c.file), before);
        EXPECT_EQ(QFileInfo(c.file).lastModified(), modified);
        // Not even a rollback journal may be left beside a refused file.
        EXPECT_FALSE(QFile::exists(c.file + "-journal"));
    }
    EXPECT_EQ(open_correction_db(tmp.path() + "/absent.mdb").error().number, db_error::kDatabaseNotFound);
    EXPECT_FALSE(QFile::exists(tmp.path() + "/absent.mdb")) << "opening never creates a file";
}

TEST_F(CorrectionDbTest, AReadOnlyCorrectionRefusesMarks)
{
    auto db = create_and_open(numbered_bareme(3, tmp.path()));
    ASSERT_TRUE(db);
    (void)add_candidate(*db, "A");
    // The writing connection is closed before the file is made read-only and opened again.
    db.reset();
    ReadOnlyFile read_only(path());
    if (!read_only.held())
        GTEST_SKIP() << "this file system cannot make a file read-only";
    auto opened = open_correction_db(path());
    ASSERT_TRUE(opened.ok());
    EXPECT_TRUE((*opened)->read_only());
    Recordset rows = std::move(Recordset::open(**opened, kCandidatsTable)).value();
    const Status status = rows.write_field(1, 2.0f);
    ASSERT_FALSE(status.ok());
    // Masking with 0xff keeps SQLite's primary result code and drops the extended bits.
    EXPECT_EQ(status.error().number & 0xff, SQLITE_READONLY);
    EXPECT_TRUE(rows.field(1).isNull()) << "the row shows what the file holds";
}

// Runs `child` in a separate process; returns its pid. The child writes one byte to `ready`.
pid_t fork_child(const std::function<void(int ready)>& child)
{
    int pipe_fds[2];
    // A failed pipe returns -1 at once; after a failed fork the parent's read sees end of file,
    // since no process holds the write end, and -1 is returned.
    if (pipe(pipe_fds) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipe_fds[0]);
        child(pipe_fds[1]);
        // _exit ends the child without running the parent's exit handlers or destructors on its
        // copied state.
        _exit(0);
    }
    close(pipe_fds[1]);
    char byte;
    (void)!read(pipe_fds[0], &byte, 1);
    close(pipe_fds[0]);
    return pid;
}

TEST_F(CorrectionDbTest, AFileLockedByAnotherWriterRefusesMarks)
{
    auto db = create_and_open(numbered_bareme(3, tmp.path()));
    ASSERT_TRUE(db);
    Recordset rows = add_candidate(*db, "A");
    const QByteArray file = path().toUtf8();
    const pid_t writer = fork_child([&](int ready) {
        sqlite3* raw = nullptr;
        sqlite3_open(file.constData(), &raw);
        // The transaction is never committed, so the child keeps its exclusive lock for as long as
        // it sleeps.
        sqlite3_exec(raw, "BEGIN EXCLUSIVE; UPDATE Candidats SET Minoration = 1", nullptr, nullptr, nullptr);
        (void)!write(ready, "x", 1);
        sleep(5);
    });
    ASSERT_GT(writer, 0);
    const Status status = rows.write_field(1, 2.0f);
    // The child is killed and reaped before any assertion, so a failing check never leaves it
    // running.
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().number & 0xff, SQLITE_BUSY);
    EXPECT_TRUE(status.error().description.contains("verrouillé"));
    // The writer died inside its transaction: its change is rolled back, ours can go in.
    ASSERT_TRUE(rows.write_field(1, 2.0f).ok());
    // Minoration stays null because the killed child's update was rolled back.
    EXPECT_TRUE(rows.field(kMinorationField).isNull());
}

TEST_F(CorrectionDbTest, AWrittenMarkSurvivesACrash)
{
    auto db = create_and_open(numbered_bareme(3, tmp.path()));
    ASSERT_TRUE(db);
    (void)add_candidate(*db, "A");
    db.reset();
    const QString file = path();
    // The child writes a mark and exits straight away; the parent then checks that the mark is on
    // disk.
    const pid_t marker = fork_child([&](int ready) {
        auto opened = open_correction_db(file);
        Recordset rows = std::move(Recordset::open(**opened, kCandidatsTable)).value();
        const bool ok = rows.write_field(2, 1.5f).ok();
        (void)!write(ready, ok ? "y" : "n", 1);
        _exit(ok ? 0 : 1); // no close, no flush: a crash right after the key
    });
    int status = 0;
    waitpid(marker, &status, 0);
    // A zero exit status means the child's write_field reported success.
    ASSERT_EQ(WEXITSTATUS(status), 0);
    // No journal left behind shows the write was already complete when the child exited.
    EXPECT_FALSE(QFile::exists(file + "-journal"));
    auto reopened = open_correction_db(file);
    ASSERT_TRUE(reopened.ok());
    Recordset rows = std::move(Recordset::open(**reopened, kCandidatsTable)).value();
    EXPECT_EQ(rows.field(2).toFloat(), 1.5f);
}

} // namespace
