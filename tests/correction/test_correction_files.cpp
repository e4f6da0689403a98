// Correction files from elsewhere: a file of the previous version upgraded once and still
// writable by that version, a file whose schema holds what this program never made.
#include "correction/correction.h"
#include "store/sqlite/correction_database.h"
#include "store/sqlite/sqlite_store.h"
#include "bareme/bareme_file.h"
#include "store/sqlite/db_errors.h"

#include "fixtures.h"
#include "scripted_dialogs.h"
#include "test_env.h"

#include <QFile>
#include <QThread>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <thread>

namespace {

// A connection of its own, as another tool or another version of the program holds the file.
class RawFile {
public:
    explicit RawFile(const QString& path) { sqlite3_open_v2(QFile::encodeName(path), &db_, SQLITE_OPEN_READWRITE, nullptr); }
    ~RawFile() { sqlite3_close(db_); }
    int exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }
    QString error() const { return QString::fromUtf8(sqlite3_errmsg(db_)); }
    // The first column of the first row, as text.
    QString text(const QString& sql)
    {
        sqlite3_stmt* statement = nullptr;
        QString value = "(erreur)";
        if (sqlite3_prepare_v2(db_, sql.toUtf8(), -1, &statement, nullptr) == SQLITE_OK) {
            const int code = sqlite3_step(statement);
            value = code == SQLITE_ROW ? QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)))
                                       : "(aucune ligne)";
        }
        sqlite3_finalize(statement);
        return value;
    }
    // The previous version's history row: its very statement, five values bound.
    int previous_version_history(const QString& reference, const QString& field, QVariant old_value, double new_value)
    {
        sqlite3_stmt* insert = nullptr;
        int code = sqlite3_prepare_v2(db_, "INSERT INTO \"Historique\" VALUES (?1, ?2, ?3, ?4, ?5)", -1, &insert, nullptr);
        if (code != SQLITE_OK)
            return code;
        const QByteArray time = "2026-12-14T00:00:00.000Z", ref = reference.toUtf8(), name = field.toUtf8();
        sqlite3_bind_text(insert, 1, time.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, ref.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, name.constData(), -1, SQLITE_TRANSIENT);
        if (old_value.isNull())
            sqlite3_bind_null(insert, 4);
        else
            sqlite3_bind_double(insert, 4, old_value.toDouble());
        sqlite3_bind_double(insert, 5, new_value);
        code = sqlite3_step(insert);
        sqlite3_finalize(insert);
        return code;
    }

private:
    sqlite3* db_ = nullptr;
};

QString old_file(const QTemporaryDir& tmp)
{
    const QString path = tmp.path() + "/ancienne.mdb";
    EXPECT_TRUE(QFile::copy(test_data("ancienne.mdb"), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

QString history_columns(RawFile& file)
{
    return file.text("SELECT group_concat(name, ',') FROM pragma_table_info('Historique')");
}

// Two windows open one old file at the same moment: each looked at the history before the
// other changed it (a third connection holds the write lock meanwhile). Both open, the file is
// upgraded once, and its old rows stay.
TEST(OldCorrectionFiles, TwoConnectionsUpgradingOneOldFileAtOnceBothOpen)
{
    QTemporaryDir tmp;
    const QString path = old_file(tmp);
    RawFile holder(path);
    ASSERT_EQ(holder.exec("BEGIN IMMEDIATE"), SQLITE_OK);
    QString errors[2];
    std::thread windows[2];
    for (int w = 0; w < 2; ++w)
        windows[w] = std::thread([&, w] {
            auto store = SqliteStore::open(path);
            errors[w] = store ? QString() : store.message();
        });
    QThread::msleep(400);
    ASSERT_EQ(holder.exec("COMMIT"), SQLITE_OK);
    for (std::thread& window : windows)
        window.join();
    EXPECT_EQ(errors[0], QString());
    EXPECT_EQ(errors[1], QString());
    EXPECT_EQ(history_columns(holder), QString("Horodatage,Numéro,Champ,Ancienne,Nouvelle"));
    EXPECT_EQ(holder.text("SELECT count(*) FROM \"Historique\""), QString("14"));
    EXPECT_EQ(holder.text("SELECT count(*) FROM \"HistoriqueDétail\""), QString("0"));
}

// After this version wrote to it, the previous version still marks the file: its history
// statement works, and a window of this version shows its mark.
TEST(OldCorrectionFiles, ThePreviousVersionStillWritesToAnUpgradedFile)
{
    QTemporaryDir tmp;
    ScriptedDialogs dialogs;
    const QString path = old_file(tmp);
    auto opened = Correction::open(path);
    ASSERT_TRUE(opened.ok()) << opened.message().toStdString();
    Correction& correction = **opened;
    ASSERT_TRUE(correction.select("martin"));
    ASSERT_TRUE(correction.write_mark(2, 2.5f).ok());

    RawFile previous(path);
    ASSERT_EQ(previous.exec("UPDATE \"Candidats\" SET \"1b\" = 2 WHERE \"Numéro\" = 'martin'"), SQLITE_OK);
    ASSERT_EQ(previous.previous_version_history("martin", "1b", 1.0, 2.0), SQLITE_DONE) << previous.error().toStdString();
    EXPECT_EQ(previous.text("SELECT count(*) FROM \"Historique\""), QString("16"));
    // This version's row keeps its source, author and candidate beside it.
    EXPECT_EQ(previous.text("SELECT d.\"Source\" || ' ' || d.\"Candidat\" || ' ' || h.\"Champ\" FROM \"Historique\" AS h "
                            "JOIN \"HistoriqueDétail\" AS d ON d.\"Ligne\" = h.rowid"),
              QString("clavier 2 Exercice 2"));

    auto update = correction.refresh();
    ASSERT_TRUE(update.ok());
    EXPECT_TRUE(update->rows_changed) << "a row that names no candidate makes the window read everything";
    EXPECT_EQ(correction.mark(1), std::optional<float>(2.0f));
    EXPECT_EQ(correction.mark(2), std::optional<float>(2.5f));
    // And this version writes on after it.
    ASSERT_TRUE(correction.write_mark(1, 1.0f).ok());
}

// A file upgraded by the version that added the history's columns to the history itself: the
// columns move beside their rows, revisions unchanged, and the previous version writes again.
TEST(OldCorrectionFiles, HistoryColumnsAddedByTheVersionBetweenMoveBesideTheirRows)
{
    QTemporaryDir tmp;
    ScriptedDialogs dialogs;
    const QString path = old_file(tmp);
    {
        RawFile between(path);
        ASSERT_EQ(between.exec("ALTER TABLE \"Historique\" ADD COLUMN \"Source\" TEXT; "
                               "ALTER TABLE \"Historique\" ADD COLUMN \"Auteur\" TEXT; "
                               "ALTER TABLE \"Historique\" ADD COLUMN \"Candidat\" INTEGER; "
                               "INSERT INTO \"Historique\" VALUES ('2026-12-13T17:00:00.000Z', 'martin', '1a', 0.5, 1, "
                               "'grille', 'dupont', 2); UPDATE \"Candidats\" SET \"1a\" = 1 WHERE \"Numéro\" = 'martin'"),
                  SQLITE_OK)
            << between.error().toStdString();
        EXPECT_EQ(between.previous_version_history("martin", "1a", 1.0, 0.5), SQLITE_ERROR) << "the fault that was";
    }
    auto opened = Correction::open(path);
    ASSERT_TRUE(opened.ok()) << opened.message().toStdString();
    Correction& correction = **opened;
    ASSERT_TRUE(correction.follow_markers().ok());
    ASSERT_TRUE(correction.select("martin"));
    EXPECT_EQ(correction.marker(correction.current_row(), 1), QString("dupont")) << "the author read beside its row";

    RawFile previous(path);
    EXPECT_EQ(history_columns(previous), QString("Horodatage,Numéro,Champ,Ancienne,Nouvelle"));
    EXPECT_EQ(previous.text("SELECT \"Ligne\" || ' ' || \"Source\" || ' ' || \"Auteur\" || ' ' || \"Candidat\" FROM "
                            "\"HistoriqueDétail\""),
              QString("15 grille dupont 2"));
    EXPECT_EQ(previous.text("SELECT max(rowid) FROM \"Historique\""), QString("15"));
    EXPECT_EQ(previous.previous_version_history("martin", "1a", 1.0, 0.5), SQLITE_DONE) << previous.error().toStdString();
}

// A file of before the pictures opens and reads as having none, and reading leaves it as it was;
// the first write that needs them makes their tables, and the file still opens afterwards.
TEST(OldCorrectionFiles, PicturesTablesComeWithTheFirstWriteThatNeedsThem)
{
    QTemporaryDir tmp;
    ScriptedDialogs dialogs;
    const QString path = old_file(tmp);
    ASSERT_TRUE(SqliteStore::open(path).ok()); // the history's upgrade, once
    const QByteArray before = file_bytes(path);
    {
        auto store = SqliteStore::open(path);
        ASSERT_TRUE(store.ok()) << store.message().toStdString();
        EXPECT_EQ((*store)->sheet_setup().value(), SheetSetup{});
        EXPECT_TRUE((*store)->printed_copies().value().isEmpty());
        EXPECT_TRUE((*store)->subject_page_names().value().isEmpty());
        EXPECT_TRUE((*store)->subject_page("p1.png").value().isEmpty());
        EXPECT_TRUE((*store)->scanned_pages().value().isEmpty());
    }
    EXPECT_EQ(file_bytes(path), before) << "reading no picture writes nothing";
    {
        auto store = SqliteStore::open(path);
        ASSERT_TRUE((*store)->write_sheet_setup({7, QString()}).ok());
    }
    RawFile file(path);
    EXPECT_EQ(file.text("SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_schema WHERE name NOT LIKE 'sqlite%' "
                        "AND name IN ('Impression', 'CopiesImprimées', 'PagesSujet', 'Pages', 'Pages_CopiePage') ORDER BY name)"),
              QString("CopiesImprimées,Impression,Pages,PagesSujet,Pages_CopiePage"));
    auto reopened = Correction::open(path);
    ASSERT_TRUE(reopened.ok()) << reopened.message().toStdString();
    EXPECT_EQ((*reopened)->sheet_setup().value().exam_id, 7u);
}

// Another tool left an exam id of 0: no sheet carries it, so the first printing draws one.
TEST(OldCorrectionFiles, AnExamIdOfZeroLeftByAnotherToolIsNone)
{
    QTemporaryDir tmp;
    ScriptedDialogs dialogs;
    const QString path = old_file(tmp);
    ASSERT_TRUE((*SqliteStore::open(path))->add_printed_copies({}).ok()); // the pictures' tables
    {
        RawFile tool(path);
        ASSERT_EQ(tool.exec("INSERT INTO \"Impression\" VALUES (1, 0, 'A4')"), SQLITE_OK) << tool.error().toStdString();
    }
    auto correction = Correction::open(path);
    ASSERT_TRUE(correction.ok()) << correction.message().toStdString();
    ASSERT_TRUE((*correction)->write_sheet_setup({0, "Letter"}).ok());
    const SheetSetup drawn = (*correction)->sheet_setup().value();
    EXPECT_NE(drawn.exam_id, 0u);
    EXPECT_EQ(drawn.paper, "Letter");
}

// The trigger of a careless or ill-meaning sender: it zeroes every other copy's mark, with no
// history row, when a copy is marked. The file is refused, named, and left as it was.
TEST(ForeignCorrectionFiles, AFileWithATriggerViewIndexOrTableOfAnotherIsRefused)
{
    struct Case {
        const char* sql;
        const char* message;
    };
    const Case cases[] = {
        {"CREATE TRIGGER zero AFTER UPDATE ON Candidats BEGIN UPDATE Candidats SET \"1a\" = 0 WHERE \"Numéro\" <> "
         "NEW.\"Numéro\"; END",
         "un déclencheur « zero » que VOXA n'a pas créé."},
        {"CREATE VIEW notes AS SELECT * FROM Candidats", "une vue « notes » que VOXA n'a pas créée."},
        {"CREATE INDEX rapide ON Candidats (\"1a\")", "un index « rapide » que VOXA n'a pas créé."},
        {"CREATE TABLE Autre (x)", "une table « Autre » que VOXA n'a pas créée."},
        // The name of the pictures' index, over another table.
        {"CREATE INDEX \"Pages_CopiePage\" ON Candidats (\"1a\")", "un index « Pages_CopiePage » que VOXA n'a pas créé."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        QTemporaryDir tmp;
        ScriptedDialogs dialogs;
        const QString path = old_file(tmp);
        {
            RawFile sender(path);
            ASSERT_EQ(sender.exec(c.sql), SQLITE_OK) << sender.error().toStdString();
        }
        const QByteArray before = file_bytes(path);
        auto opened = Correction::open(path);
        ASSERT_FALSE(opened.ok());
        EXPECT_EQ(opened.error().description,
                  QString("Par sécurité, cette correction n'est pas ouverte : elle contient ") + QString::fromUtf8(c.message));
        EXPECT_EQ(opened.error().source, path);
        EXPECT_EQ(file_bytes(path), before) << "nothing written";
    }
}

// SQLite's own statistics (ANALYZE) are no foreign object; every connection is defensive and
// trusts nothing its schema names.
TEST(ForeignCorrectionFiles, ConnectionsAreDefensiveAndTrustNoSchema)
{
    QTemporaryDir tmp;
    ScriptedDialogs dialogs;
    const QString path = old_file(tmp);
    {
        RawFile tool(path);
        ASSERT_EQ(tool.exec("ANALYZE"), SQLITE_OK);
    }
    auto db = open_correction_db(path);
    ASSERT_TRUE(db.ok()) << db.message().toStdString();
    int defensive = -1, trusted = -1;
    sqlite3_db_config((*db)->handle(), SQLITE_DBCONFIG_DEFENSIVE, -1, &defensive);
    sqlite3_db_config((*db)->handle(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, -1, &trusted);
    EXPECT_EQ(defensive, 1);
    EXPECT_EQ(trusted, 0);
    EXPECT_FALSE((*db)->exec("PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = 'x' WHERE name = 'Candidats'").ok())
        << "the schema cannot be written by ordinary SQL";
}

// One table of error numbers: a failure keeps its number whichever layer finds it, and a kind
// whose text never changes says it the same way everywhere.
TEST(ErrorNumbers, OneFailureOneNumberWhereverItIsFound)
{
    static_assert(store_error::kCandidateGone == db_error::kRowDeleted);
    QTemporaryDir tmp;
    ScriptedDialogs dialogs;
    const QString path = tmp.path() + "/vide.mdb";
    Bareme bareme;
    bareme.load({make_question("1", "2")});
    ASSERT_TRUE(create_correction_db(bareme, path).ok());
    auto opened = Correction::open(path);
    ASSERT_TRUE(opened.ok());
    const Status no_candidate = (*opened)->write_mark(0, 1.0f);
    ASSERT_FALSE(no_candidate.ok());
    EXPECT_EQ(no_candidate.message(), QString("Aucun enregistrement en cours. (3021)"));
    EXPECT_EQ((*opened)->delete_current().message(), QString("Aucun enregistrement en cours. (3021)"));
    EXPECT_EQ(open_correction_db(tmp.path() + "/absente.mdb").message(), QString("Fichier introuvable. (3024)"));
    EXPECT_EQ(create_correction_db(bareme, path).message(), QString("Le fichier existe déjà. (3204)"));
}

} // namespace
