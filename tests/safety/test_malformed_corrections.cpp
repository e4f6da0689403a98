// Damaged and foreign files given as corrections: each is refused with its message, before a
// byte of it is written and without a journal left beside it.
#include "safety_support.h"

#include "correction/correction.h"
#include "store/sqlite/correction_database.h"
#include "fixtures.h"
#include "scripted_dialogs.h"
#include "test_env.h"

#include <QFile>
#include <QtEndian>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

const QString kNotRecognised = QStringLiteral("Format de base de données non reconnu.");
const QString kOtherProgram = QStringLiteral("Ce fichier n'est pas une correction (base d'un autre programme)");
const QString kNoTables = QStringLiteral("Ce fichier n'est pas une correction (tables Barême et Candidats absentes)");
const QString kWrongSize = QStringLiteral("Le fichier de correction est endommagé (taille incorrecte).");
const QString kNotADatabase = QStringLiteral("Le fichier est endommagé ou n'est pas une correction.");
// A file cut short or whose header lies is refused by the first check that reads the damage:
// SQLite's own, the quick check or the size check.
const QString kAnyDamage = QStringLiteral("(any damage)");
// The descriptions accepted for a case marked kAnyDamage; the check that catches a cut or a lying
// page count may be any of these three.
const QStringList kDamageMessages = {kNotADatabase, QStringLiteral("Le fichier de correction est endommagé."), kWrongSize};

// One refusal case: the bytes written in place of the correction file and the description its
// refusal must carry.
struct Damage {
    std::string name;
    QByteArray bytes;
    QString message; // the description shown
};

// Runs `sql` on `path` through SQLite directly, not through Correction; a failed open stops this
// helper at once, while a failed statement is reported with SQLite's message.
void exec(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// `bytes` is taken by value, so the sound file the cases are built from stays whole.
QByteArray with_byte(QByteArray bytes, int offset, char value)
{
    bytes[offset] = value;
    return bytes;
}

// Writes the page count into the four big-endian header bytes at offset 28, the database size in
// pages that SQLite keeps in its header.
QByteArray with_page_count(QByteArray bytes, quint32 pages)
{
    qToBigEndian(pages, bytes.data() + 28);
    return bytes;
}

class MalformedCorrections : public testing::Test {
protected:
    QTemporaryDir tmp;
    ScriptedDialogs dialogs;
    QByteArray sound;
    // Read from the sound file's header in SetUp; the page-count and cut cases are counted in
    // these pages.
    int page_size = 0;

    void SetUp() override
    {
        // A few pages: the candidates fill more than one.
        const QString path = tmp.filePath("sain.mdb");
        Bareme bareme;
        bareme.load({make_question("1", "2"), make_question("2", "0.5;1", true)});
        ASSERT_TRUE(create_correction_db(bareme, path).ok());
        // 300 candidates, so the file spans at least four pages and there are several page
        // boundaries to cut at.
        exec(path, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                   "INSERT INTO Candidats (\"Numéro\", \"1\") SELECT 'candidat ' || i, i % 3 FROM n");
        sound = file_bytes(path);
        // The page size sits big-endian at bytes 16–17 of the header; a sound file is a whole
        // number of pages.
        page_size = qFromBigEndian<quint16>(sound.constData() + 16);
        ASSERT_EQ(sound.size() % page_size, 0);
        ASSERT_GE(sound.size() / page_size, 4);
    }

    // Each foreign database starts from an empty file, since the previous one is removed first.
    QByteArray database(const char* sql)
    {
        const QString path = tmp.filePath("autre.db");
        QFile::remove(path);
        exec(path, sql);
        return file_bytes(path);
    }

    std::vector<Damage> damages()
    {
        const quint32 pages = quint32(sound.size() / page_size);
        std::vector<Damage> table = {
            {"text", "Numéro;1;2\r\nD101;1;2\r\n", kNotRecognised},
            {"empty", {}, kNotRecognised},
            {"header only", sound.left(16), kNotADatabase},
            {"other schema", database("CREATE TABLE notes (eleve TEXT, note REAL)"), kOtherProgram},
            {"our id, other tables",
             database("PRAGMA application_id = 1448040513; CREATE TABLE Candidats (x); CREATE TABLE autre (y)"), kNoTables},
            {"one byte short", sound.left(sound.size() - 1), kWrongSize},
            {"one byte more", sound + 'x', kWrongSize},
            {"magic flipped", with_byte(sound, 0, 's'), kNotRecognised},
            {"page size not a power of two", with_byte(sound, 17, 0x01), kNotADatabase},
            {"read version unknown", with_byte(sound, 19, 9), kNotADatabase},
            {"payload fraction", with_byte(sound, 21, 63), kNotADatabase},
            {"application id flipped", with_byte(sound, 68, char(sound[68] ^ 0x01)), kOtherProgram},
            {"page count one more", with_page_count(sound, pages + 1), kAnyDamage},
            {"page count one less", with_page_count(sound, pages - 1), kAnyDamage},
        };
        // One case per page boundary short of the whole file: with 4 pages, cuts after pages 1, 2
        // and 3.
        for (quint32 kept = 1; kept < pages; ++kept)
            table.push_back({"cut after page " + std::to_string(kept), sound.left(kept * page_size), kAnyDamage});
        return table;
    }
};

TEST_F(MalformedCorrections, AreRefusedWithTheirMessageAndLeftByteIdentical)
{
    const QString path = tmp.filePath("devoir.mdb");
    // The sound bytes open first, so each refusal below comes from its damage alone.
    write_bytes(path, sound);
    ASSERT_TRUE(Correction::open(path).ok()) << "the sound file opens";

    for (const Damage& damage : damages()) {
        SCOPED_TRACE(damage.name);
        // Clears the previous case's file and any journal beside it, so each case is judged on its
        // own bytes.
        remove_with_journal(path);
        write_bytes(path, damage.bytes);
        auto opened = Correction::open(path);
        ASSERT_FALSE(opened.ok());
        if (damage.message == kAnyDamage) {
            EXPECT_TRUE(kDamageMessages.contains(opened.error().description)) << opened.message().toStdString();
        } else {
            EXPECT_EQ(opened.error().description, damage.message);
        }
        // Byte-identical and no journal: the refusal came before anything was written.
        EXPECT_EQ(file_bytes(path), damage.bytes);
        EXPECT_FALSE(QFile::exists(path + "-journal"));
    }
    // Refusals come back only through the result, never as a dialog.
    EXPECT_TRUE(dialogs.messages.empty());
}

} // namespace
