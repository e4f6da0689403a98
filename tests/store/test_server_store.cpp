// What only a server has: logins with roles, a schema version, a network that fails.
#include "service_fixture.h"

#include "sheets/answer_sheets.h"
#include "store/server/server_store.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <csignal>

namespace {

class ServerStoreTest : public ServerExamTest {
protected:
    // A window whose store the test keeps a hand on.
    std::unique_ptr<Correction> open(const QString& user, ServerStore** store)
    {
        auto opened = ServerStore::open(exam.address(user), {});
        EXPECT_TRUE(opened.ok()) << opened.message().toStdString();
        *store = opened->get();
        auto correction = Correction::open(std::move(opened).value(), QString());
        EXPECT_TRUE(correction.ok()) << correction.message().toStdString();
        return std::move(correction).value();
    }
};

TEST(ServerAddressText, RoundTripsAndRefusals)
{
    const ServerAddress lycee{"db.lycee.fr", 5433, "notes", "m.durand", "Bac blanc 2026 / TS1"};
    EXPECT_EQ(lycee.url(), "postgresql://m.durand@db.lycee.fr:5433/notes?exam=Bac%20blanc%202026%20%2F%20TS1");
    EXPECT_EQ(ServerAddress::parse(lycee.url()), lycee);
    const ServerAddress socket{"/tmp/voxa-pg-1", 5432, "voxa", "prof_a", "Devoir é"};
    EXPECT_EQ(ServerAddress::parse(socket.url()), socket);
    for (const char* text : {"C:/notes/devoir.mdb", "postgresql://db:5432/notes", "postgresql://u@db:port/notes",
                             "postgresql://u@db:5432/"})
        EXPECT_FALSE(ServerAddress::parse(text).has_value()) << text;
}

TEST_F(ServerStoreTest, AMarkerMarksButTheServerRefusesItsCandidateChanges)
{
    ServerStore* store = nullptr;
    auto marker = open("prof_b", &store);
    ASSERT_TRUE(marker->select("A1"));
    ASSERT_OK(marker->write_mark(0, 2));
    ASSERT_OK(marker->write_penalty(1));

    auto renamed = marker->rename_current("A9");
    ASSERT_FALSE(renamed.ok());
    EXPECT_EQ(renamed.error().number, server_error::kNotAllowed);
    EXPECT_EQ(marker->add_candidate("Z1").error().number, server_error::kNotAllowed);
    // Straight at the tables, past the program: the grants refuse it too, and nobody writes
    // a history row of their own (with another author).
    for (const char* sql : {"UPDATE voxa.candidates SET reference = 'A9'",
                            "UPDATE voxa.candidates SET marks[1] = 20",
                            "INSERT INTO voxa.history (exam, revision, candidate, reference, field, author) "
                            "VALUES (1, 999, 1, 'A1', 1, 'prof_a')",
                            "DELETE FROM voxa.history"}) {
        auto direct = store->connection().exec(sql);
        ASSERT_FALSE(direct.ok()) << sql;
        EXPECT_EQ(direct.error().number, server_error::kNotAllowed) << sql;
    }
    auto owner = exam.open("prof_a");
    ASSERT_TRUE(owner->select("A1"));
    EXPECT_EQ(owner->mark(0), 2.0f);
    auto feed = exam.store()->changes_since(0);
    ASSERT_TRUE(feed.ok());
    EXPECT_EQ(feed->last().author, "prof_b");
    EXPECT_EQ(feed->size(), 4); // A1 and B2 added, the mark, the penalty
}

// Filing by hand or setting a page aside is an owner's word: the server refuses a marker's,
// through the program or straight at its functions, and the page stays as it was.
TEST_F(ServerStoreTest, AMarkerCannotFileOrDiscardAPage)
{
    auto owner = exam.store("prof_a");
    ScannedPage page;
    page.state = PageState::kUnrecognised;
    page.source_index = 1;
    page.source = "lot.pdf";
    page.hash = QByteArray(32, 'u');
    page.format = "PNG";
    page.bytes = QByteArray("\x89PNG\r\n\x1a\n", 8);
    auto stored = owner->store_scanned_page(page);
    ASSERT_OK(stored);

    ServerStore* store = nullptr;
    auto marker = open("prof_b", &store);
    for (const Status& write : {marker->file_scanned_page(stored->id, 1, 1, {1, 0, 0, 1, 0, 0}),
                                marker->discard_scanned_page(stored->id)}) {
        ASSERT_FALSE(write.ok());
        EXPECT_EQ(write.error().number, server_error::kNotAllowed);
        EXPECT_EQ(write.error().description, marker->rights().pages);
    }
    for (const char* sql : {"SELECT voxa.file_scanned_page(exam, id, 1, 1, '{1,0,0,1,0,0}') FROM voxa.pages",
                            "SELECT voxa.discard_scanned_page(exam, id) FROM voxa.pages"}) {
        auto direct = store->connection().exec(sql);
        ASSERT_FALSE(direct.ok()) << sql;
        EXPECT_EQ(direct.error().number, server_error::kNotAllowed) << sql;
    }
    const QVector<ScannedPage> kept = exam.store("prof_a")->scanned_pages().value();
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept[0].state, PageState::kUnrecognised);
    // The owner's word is taken.
    ASSERT_OK(owner->discard_scanned_page(stored->id));
    EXPECT_EQ(exam.store("prof_b")->scanned_pages().value()[0].state, PageState::kDiscarded);
}

// The pictures are read by every member; written by the exam's owners only, the server refusing a
// marker's attempt whether it comes through the program (an import of scanned sheets among them)
// or straight at the tables.
TEST_F(ServerStoreTest, AMarkerReadsThePicturesButTheServerRefusesItsWrites)
{
    auto owner = exam.store("prof_a");
    ASSERT_OK(owner->write_sheet_setup({0xF000'0000'0000'0001ULL, "A4"}));
    const QByteArray image("\xff\xd8\xff image", 9);
    ASSERT_OK(owner->write_subject_pages({{"p1.png", image}}));
    ScannedPage page;
    page.copy = page.page = page.source_index = 1;
    page.source = "lot.pdf";
    page.hash = QByteArray(32, 'h');
    page.format = "JPEG";
    page.bytes = QByteArray("\xff\xd8\xff", 3);
    ASSERT_OK(owner->store_scanned_page(page));

    ServerStore* store = nullptr;
    auto marker = open("prof_b", &store);
    EXPECT_EQ(marker->rights().pages, "Seuls les propriétaires de l'examen peuvent imprimer les copies-réponses, importer "
                                      "les copies scannées, classer les pages non reconnues et changer les pages du sujet.");
    EXPECT_TRUE(exam.open("prof_a")->rights().pages.isEmpty());
    EXPECT_EQ(marker->sheet_setup().value().exam_id, 0xF000'0000'0000'0001ULL);
    EXPECT_EQ(marker->subject_page("p1.png").value(), image);
    ASSERT_EQ(marker->scanned_pages().value().size(), 1);

    ScannedPage other = page;
    other.hash = QByteArray(32, 'o');
    // A copier's page the codes do not file: the owner's import would keep it as unrecognised.
    QTemporaryDir pile;
    QImage sheet(1654, 2339, QImage::Format_Grayscale8); // A4 at 200 dpi
    sheet.fill(255);
    QPainter(&sheet).fillRect(400, 800, 800, 400, Qt::black);
    ASSERT_TRUE(sheet.save(pile.filePath("page1.png")));
    const Status refused[] = {marker->write_sheet_setup({0xF000'0000'0000'0001ULL, "Letter"}),
                              marker->add_printed_copies({{1, 0}}), store->write_subject_pages({{"p2.png", "x"}}),
                              sheets::import_scans(*marker, pile.filePath("page1.png")).status(),
                              marker->store_scanned_page(other).status(),
                              marker->give_copy_candidate(1, QStringLiteral("Copie 1")).status()};
    for (const Status& write : refused) {
        ASSERT_FALSE(write.ok());
        EXPECT_EQ(write.error().number, server_error::kNotAllowed);
        EXPECT_EQ(write.error().description, marker->rights().pages);
    }
    for (const char* sql : {"UPDATE voxa.sheet_setups SET paper = 'Letter'", "INSERT INTO voxa.printed_copies VALUES (1, 1, 0)",
                            "DELETE FROM voxa.subject_pages", "UPDATE voxa.pages SET copy = 2", "DELETE FROM voxa.pages"}) {
        auto direct = store->connection().exec(sql);
        ASSERT_FALSE(direct.ok()) << sql;
        EXPECT_EQ(direct.error().number, server_error::kNotAllowed) << sql;
    }
    auto kept = exam.store("prof_a");
    EXPECT_EQ(kept->sheet_setup().value().paper, "A4");
    EXPECT_TRUE(kept->printed_copies().value().isEmpty());
    EXPECT_EQ(kept->subject_page_names().value(), QStringList{"p1.png"});
    EXPECT_EQ(kept->scanned_pages().value().size(), 1);
    // The owner's import of the same page keeps it.
    const auto imported = sheets::import_scans(*exam.open("prof_a"), pile.filePath("page1.png"));
    ASSERT_OK(imported);
    EXPECT_EQ(imported->unrecognised, 1);
    EXPECT_EQ(kept->scanned_pages().value().size(), 2);
}

TEST_F(ServerStoreTest, OnlyTheOwnerChangesTheMarkScale)
{
    auto marker = exam.open("prof_b");
    MarkScale ten;
    ten.scale = 10;
    const Status refused = marker->set_mark_scale(ten);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().number, server_error::kNotAllowed);
    EXPECT_EQ(refused.error().description, "Seul le propriétaire de l'examen peut changer l'échelle des notes.");
    EXPECT_FALSE(marker->mark_scale_chosen());
    // Past the program: the table is read-only to the roles.
    ServerStore* store = nullptr;
    auto window = open("prof_b", &store);
    auto direct = store->connection().exec("INSERT INTO voxa.mark_scales VALUES (1, 10, 1, false, 'Inc')");
    ASSERT_FALSE(direct.ok());
    EXPECT_EQ(direct.error().number, server_error::kNotAllowed);
    EXPECT_FALSE(exam.open("prof_a")->mark_scale_chosen());
}

// A database installed before the scales were kept: exams open as before, a scale is refused
// with a message, and the schema's last block, run alone by the administrator, adds them.
TEST_F(ServerStoreTest, ADatabaseInstalledBeforeTheScalesOpensAndTakesTheirBlockAlone)
{
    QFile schema(qEnvironmentVariable("VOXA_TEST_DATA") + QStringLiteral("/../../src/store/server/schema.sql"));
    ASSERT_TRUE(schema.open(QIODevice::ReadOnly));
    const QByteArray text = schema.readAll();
    const qsizetype block = text.indexOf("-- How each exam's marks are reported to the school");
    ASSERT_GT(block, 0);
    ASSERT_OK(cluster->admin("DROP FUNCTION voxa.write_mark_scale(int, int, int, boolean, text)"));
    ASSERT_OK(cluster->admin("DROP TABLE voxa.mark_scales"));
    auto old = exam.open("prof_a");
    MarkScale ten;
    ten.scale = 10;
    const Status refused = old ? old->set_mark_scale(ten) : Status();
    auto admin = PgConnection::connect(cluster->address(QStringLiteral("voxa_admin")), {});
    ASSERT_TRUE(admin.ok());
    // As the file runs it: after its SET ROLE, so what the block makes is voxa_keeper's.
    ASSERT_OK((*admin)->run_script("SET ROLE voxa_keeper;\n" + text.mid(block)));
    ASSERT_TRUE(old);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().description, "Ce serveur ne peut pas encore garder l'échelle des notes : demandez à "
                                           "l'administrateur d'y installer la dernière version des tables de VOXA.");
    ASSERT_OK(exam.open("prof_a")->set_mark_scale(ten));
    EXPECT_EQ(exam.open("prof_b")->mark_scale().scale, 10);
    // Run again, the block changes nothing.
    ASSERT_OK((*admin)->run_script("SET ROLE voxa_keeper;\n" + text.mid(block)));
    EXPECT_EQ(exam.open("prof_b")->mark_scale().scale, 10);
}

TEST_F(ServerStoreTest, ANewerSchemaIsRefusedWithAMessage)
{
    ASSERT_OK(cluster->admin("UPDATE voxa.schema_version SET version = 4"));
    auto opened = ServerStore::open(exam.address("prof_a"), {});
    auto listed = ServerStore::list_exams(exam.address("prof_a"), {});
    ASSERT_OK(cluster->admin("UPDATE voxa.schema_version SET version = 2"));
    auto older = ServerStore::open(exam.address("prof_a"), {});
    ASSERT_OK(cluster->admin("UPDATE voxa.schema_version SET version = 3"));
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().number, server_error::kNewerSchema);
    EXPECT_EQ(opened.error().description,
              "Les examens de ce serveur ont été enregistrés par une version plus récente de VOXA (schéma 4) ; "
              "mettez le programme à jour pour les ouvrir.");
    EXPECT_FALSE(listed.ok());
    // Tables of version 2 notify where this program does not listen: the administrator runs schema.sql again.
    ASSERT_FALSE(older.ok());
    EXPECT_EQ(older.error().description, "Les tables de VOXA sur ce serveur sont d'une version antérieure (schéma 2) : "
                                         "demandez à l'administrateur de les mettre à jour (schema.sql).");
}

TEST_F(ServerStoreTest, AServerDownOrAnUnknownExamOpensNothingAndNamesNoPassword)
{
    ServerAddress down = exam.address("prof_a");
    down.host = "/tmp/voxa-no-server-here";
    auto opened = ServerStore::open(down, QString("s3cret-pw"));
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().number, server_error::kUnreachable);
    EXPECT_EQ(opened.error().description, "Le serveur /tmp/voxa-no-server-here refuse la connexion sur le port 5432 : "
                                          "PostgreSQL n'y est pas démarré, ou ce n'est pas le bon port.");
    EXPECT_FALSE(opened.message().contains("s3cret"));
    EXPECT_FALSE(opened.error().details.contains("s3cret"));

    ServerAddress missing = exam.address("prof_a");
    missing.exam = "Pas publié";
    auto absent = ServerStore::open(missing, {});
    ASSERT_FALSE(absent.ok());
    EXPECT_EQ(absent.error().description, "L'examen « Pas publié » n'existe pas sur ce serveur, ou votre compte n'en est pas membre.");
}

TEST_F(ServerStoreTest, TheListNamesEachExamWithItsCopiesAndCompleteCopies)
{
    auto a = exam.open("prof_a");
    ASSERT_TRUE(a->select("B2"));
    for (int question = 0; question < 3; ++question)
        ASSERT_OK(a->write_mark(question, 1));
    auto listed = ServerStore::list_exams(exam.address("prof_c"), {});
    ASSERT_TRUE(listed.ok()) << listed.message().toStdString();
    const auto found = std::find_if(listed->begin(), listed->end(),
                                    [&](const ServerExam& e) { return e.name == exam.address("prof_a").exam; });
    ASSERT_NE(found, listed->end());
    EXPECT_EQ(found->owner, "prof_a");
    EXPECT_EQ(found->copies, 2);
    EXPECT_EQ(found->complete, 1); // the penalty is not needed for a copy to be complete
}

// The server process of this client stops answering (hung; the same as a network that drops
// packets silently): the key is given back with the French message once the reply is overdue,
// never held for as long as the server hangs, and the screen keeps what the server holds.
TEST_F(ServerStoreTest, AServerThatStopsAnsweringDoesNotHoldTheKey)
{
    ServerStore* store = nullptr;
    auto a = open("prof_a", &store);
    ASSERT_TRUE(a->select("A1"));
    ASSERT_OK(a->write_mark(0, 1));
    store->connection().set_reply_timeout(300);
    const int hung = store->connection().backend_pid();
    ASSERT_EQ(::kill(hung, SIGSTOP), 0);
    QElapsedTimer clock;
    clock.start();
    const Status written = a->write_mark(0, 2);
    const qint64 waited = clock.elapsed();
    ::kill(hung, SIGCONT);
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().number, server_error::kUnreachable) << written.message().toStdString();
    EXPECT_LT(waited, 8000) << "the key was held for as long as the server hung";
    auto check = exam.store("prof_c");
    const qint64 a1 = a->table().id(a->current_row());
    EXPECT_EQ(a->mark(0), check->read_mark(a1, 1).value());
    ASSERT_OK(a->write_mark(0, 2)); // connected again by itself
    EXPECT_EQ(check->read_mark(a1, 1).value(), 2.0f);
}

// The socket is shut once the write is sent: the server has the statement and commits it while
// its session ends. The look-up of the request on a new session waits for that session to end:
// it acknowledges the write (before, it could find nothing yet and report a stored mark as not
// written). The feed, read after the reconnection, brings a colleague's mark.
TEST_F(ServerStoreTest, AWriteWhoseReplyIsLostIsAcknowledgedWhenTheServerStoredIt)
{
    ServerStore* store = nullptr;
    auto a = open("prof_a", &store);
    auto b = exam.open("prof_b");
    ASSERT_TRUE(a->select("A1") && b->select("A1"));
    ASSERT_OK(b->write_mark(1, 3));
    auto check = exam.store("prof_c");
    auto before = check->changes_since(0);
    ASSERT_TRUE(before.ok());
    store->connection().drop_after(1);
    ASSERT_OK(a->write_mark(0, 2));
    EXPECT_EQ(a->mark(0), 2.0f);
    const qint64 a1 = a->table().id(a->current_row());
    EXPECT_EQ(check->read_mark(a1, 1).value(), 2.0f);
    auto after = check->changes_since(before->last().revision);
    ASSERT_TRUE(after.ok());
    EXPECT_EQ(after->size(), 1);
    EXPECT_TRUE(refresh_until(*a, [&] { return a->mark(1) == 3.0f; }));
}

// pg_ctl stop then start, as a school's server restarted during a sitting: the writes while it is
// down are reported and not shown; after it both clients come back by themselves.
TEST_F(ServerStoreTest, AServerRestartedDuringASittingReportsTheWritesWhileDownThenComesBackByItself)
{
    auto a = exam.open("prof_a"), b = exam.open("prof_b");
    ASSERT_TRUE(a->select("A1") && b->select("A1"));
    ASSERT_OK(a->write_mark(0, 1));
    ASSERT_OK(cluster->stop_server());
    const Status first = a->write_mark(0, 2);  // the session's end is read here
    const Status second = a->write_mark(2, 5); // no connection to try
    ASSERT_OK(cluster->start_server());
    for (const Status& down : {first, second}) {
        ASSERT_FALSE(down.ok());
        EXPECT_EQ(down.error().number, server_error::kUnreachable);
        EXPECT_TRUE(down.error().description.startsWith("La connexion au serveur est perdue ou impossible."))
            << down.message().toStdString();
    }
    EXPECT_EQ(a->mark(0), 1.0f);
    EXPECT_EQ(a->mark(2), std::nullopt);

    ASSERT_OK(b->write_mark(1, 3)); // while a has not connected again yet
    ASSERT_OK(a->write_mark(0, 2));
    EXPECT_TRUE(refresh_until(*a, [&] { return a->mark(1) == 3.0f; }));
    auto check = exam.store("prof_c");
    const qint64 a1 = a->table().id(a->current_row());
    for (const auto& [field, value] : {std::pair{1, 2.0f}, {2, 3.0f}})
        EXPECT_EQ(check->read_mark(a1, field).value(), value) << field;
    EXPECT_EQ(check->read_mark(a1, 3).value(), std::nullopt);
}

TEST_F(ServerStoreTest, TakenQuestionsAreRefusedToOthersAndPassedByTheirF3)
{
    auto b = exam.open("prof_b"), c = exam.open("prof_c");
    ASSERT_OK(b->take_questions(0, 1));
    const Status clash = c->take_questions(1, 2);
    ASSERT_FALSE(clash.ok());
    EXPECT_EQ(clash.error().description, "Ces questions sont déjà prises par prof_b.");
    EXPECT_TRUE(refresh_until(*c, [&] { return c->takers() == QStringList{"prof_b", "prof_b", ""}; }));
    ASSERT_TRUE(b->select("B2") && c->select("B2"));
    // From B2, the next copy lacking a mark is A1: its first question for b, the third for c.
    EXPECT_EQ(b->next_incomplete(false), (std::pair{0, 0}));
    EXPECT_EQ(c->next_incomplete(false), (std::pair{0, 2}));
    ASSERT_OK(b->take_questions(1, 0)); // given back
    ASSERT_OK(c->take_questions(1, 2));
    EXPECT_EQ(c->takers(), (QStringList{"", "prof_c", "prof_c"}));
}

// The socket is shut after a few round trips, again and again, some of them between sending a
// write and reading its reply, or the server ends the session before a write: each write is
// either acknowledged and stored, or reported with the window showing what the server holds.
TEST_F(ServerStoreTest, InjectedConnectionDropsNeverLoseAnAcknowledgedWriteNorShowAnUnstoredOne)
{
    ServerStore* store = nullptr;
    auto a = open("prof_a", &store);
    auto check = exam.store("prof_a");
    QRandomGenerator random(23);
    int acknowledged = 0, reported = 0;
    auto before = check->changes_since(0);
    ASSERT_TRUE(before.ok());
    for (int i = 0; i < 60; ++i) {
        if (i % 3 == 2)
            ASSERT_OK(cluster->admin(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(store->connection().backend_pid())));
        else
            store->connection().drop_after(1 + int(random.bounded(3)));
        ASSERT_TRUE(a->select(random.bounded(2) ? "A1" : "B2"));
        const int question = int(random.bounded(3));
        const float value = float(i % 5) / 2;
        const Status written = a->write_mark(question, value);
        auto held = check->read_mark(a->table().id(a->current_row()), question + 1);
        ASSERT_TRUE(held.ok()) << held.message().toStdString();
        if (written.ok()) {
            ++acknowledged;
            EXPECT_EQ(*held, value) << "write " << i;
        } else {
            ++reported;
            EXPECT_EQ(written.error().number, server_error::kUnreachable) << written.message().toStdString();
            EXPECT_EQ(a->mark(question), *held) << "write " << i;
        }
    }
    store->connection().drop_after(0);
    EXPECT_GT(acknowledged, 0);
    EXPECT_GT(reported, 0);
    auto after = check->changes_since(before->isEmpty() ? 0 : before->last().revision);
    ASSERT_TRUE(after.ok());
    EXPECT_EQ(after->size(), acknowledged); // one history row per acknowledged write, none for another
}

} // namespace
