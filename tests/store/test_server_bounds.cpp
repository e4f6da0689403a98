// What the server takes from its own members: an open transaction cannot hold colleagues for
// long, only the publisher replaces an exam (which keeps its members and pictures), each
// function bounds its arguments, each exam notifies on a channel only its members know, and
// the functions run as a role no one logs in as.
#include "service_fixture.h"

#include "store/server/server_store.h"
#include "test_env.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <poll.h>
#include <thread>

namespace {

// Connects as the given login through the shared test cluster, optionally to another database. A
// failed connection is recorded as a non-fatal expectation and gives nullptr, so each caller
// follows with its own ASSERT_TRUE or dereferences at its own risk.
std::unique_ptr<PgConnection> login_connection(const QString& login, const QString& database = {})
{
    ServerAddress address = TestCluster::shared()->address(login);
    // An empty name keeps the database the cluster's address already names for that login.
    if (!database.isEmpty())
        address.database = database;
    auto pg = PgConnection::connect(address, {});
    EXPECT_TRUE(pg.ok()) << pg.message().toStdString();
    // The connection is moved out of the result only on success; on failure nothing is moved and
    // nullptr is returned.
    return pg ? std::move(pg).value() : nullptr;
}

// One cell of a statement's first row, or the error's text.
QString cell(PgConnection& pg, const char* sql, const QVector<PgParam>& params = {})
{
    // On an error the message text is returned in place of a value, so an EXPECT_EQ against the
    // expected cell fails while showing the server's reason.
    auto rows = pg.exec(sql, params);
    if (!rows)
        return rows.message();
    // A statement with no row gives an empty string. Only row 0, column 0 is read; further rows
    // and columns are ignored.
    return rows->rows() ? rows->text(0, 0) : QString();
}

// Image bytes given to subject and scanned pages; the explicit length of 8 takes only the first 8
// bytes of the literal.
const QByteArray kJpeg("\xff\xd8\xff\xe0 page", 8);

// A mark written from the keyboard.
Change mark_change(qint64 candidate, int field, float value)
{
    // Built for ExamStore::write_mark. The source "clavier" is a value the server accepts; the
    // hostile cases below show an empty source, one of 41 characters and one ending in a newline
    // refused.
    Change change;
    change.candidate = candidate;
    change.field = field;
    change.new_value = value;
    change.source = QStringLiteral("clavier");
    return change;
}

// Linear scan over the table's references. On a miss it records a non-fatal failure and returns
// row 0, so the test carries on without indexing out of range.
int row_named(const MarksTable& table, const QString& reference)
{
    for (int row = 0; row < table.row_count(); ++row)
        if (table.reference(row) == reference)
            return row;
    ADD_FAILURE() << "no row " << reference.toStdString();
    return 0;
}

// Adds to ServerExamTest an administrator connection that reads the voxa tables directly, and the
// exam's id as text. The id is passed as $1 and cast with ::int where a column is compared.
class ServerBoundsTest : public ServerExamTest {
protected:
    void SetUp() override
    {
        // The base fixture may already have failed fatally; nothing below can run without its
        // cluster and exam.
        ServerExamTest::SetUp();
        if (HasFatalFailure())
            return;
        // prof_d is created as a login with the voxa_owner role but is not made a member of this
        // exam here. It stays an outsider unless a test calls set_member for it.
        ASSERT_OK(cluster->add_login("prof_d", "voxa_owner"));
        admin = login_connection("voxa_admin");
        ASSERT_TRUE(admin);
        // Looked up by the name under which prof_a reaches the exam. An empty result means either
        // no row or an error text that did not parse as a number.
        id = cell(*admin, "SELECT id FROM voxa.exams WHERE name = $1", {exam.address("prof_a").exam});
        ASSERT_FALSE(id.isEmpty());
    }

    // Every row of the exam and of its pictures, as text: what a refused call must leave alone.
    QString rows_of_exam()
    {
        // Snapshot for before/after comparison. concat_ws joins the exam row, every candidate, the
        // history row count, takers, members, sheet setup, printed copies, subject pages (name
        // plus md5 of the image) and scanned pages. Each list is ordered, so two equal states give
        // equal text. concat_ws skips NULL arguments, so an empty table adds nothing.
        return cell(*admin,
                    "SELECT concat_ws(' | ', (SELECT row(name, owner, field_names, questions, revision, channel)::text "
                    "FROM voxa.exams WHERE id = $1::int), "
                    "(SELECT string_agg(row(c.*)::text, ',' ORDER BY id) FROM voxa.candidates c WHERE exam = $1::int), "
                    "(SELECT count(*) FROM voxa.history WHERE exam = $1::int), "
                    "(SELECT string_agg(row(t.*)::text, ',' ORDER BY question) FROM voxa.takers t WHERE exam = $1::int), "
                    "(SELECT string_agg(row(m.*)::text, ',' ORDER BY login) FROM voxa.exam_members m WHERE exam = $1::int), "
                    "(SELECT row(s.*)::text FROM voxa.sheet_setups s WHERE exam = $1::int), "
                    "(SELECT string_agg(row(p.*)::text, ',' ORDER BY copy) FROM voxa.printed_copies p WHERE exam = $1::int), "
                    "(SELECT string_agg(name || md5(image), ',' ORDER BY position) FROM voxa.subject_pages WHERE exam = $1::int), "
                    "(SELECT string_agg(concat_ws(';', id, state, copy, page, transform, md5(image)), ',' ORDER BY id) "
                    "FROM voxa.pages WHERE exam = $1::int))",
                    {id});
    }

    // Connection as voxa_admin, used to read the tables directly and bypass the functions the
    // tests call.
    std::unique_ptr<PgConnection> admin;
    QString id;
};

// A marker opens a transaction, writes a mark and leaves it open: a colleague's key, and his taking
// of questions, are refused as busy within 3 s (the function's own lock_timeout, which the
// colleague's session lowering its own does not change), on a connection still up; once the
// transaction ends, the same key is written.
TEST_F(ServerBoundsTest, AColleaguesOpenTransactionMakesAKeyBusyWithinThreeSeconds)
{
    // Raw connection as prof_b, not a store, so the test controls BEGIN and ROLLBACK itself.
    auto holder = login_connection("prof_b");
    auto window = exam.open("prof_c");
    ASSERT_TRUE(window->select("A1"));
    // The candidate's database id, taken from the window's selected row, is what write_mark
    // receives as its second argument.
    const QString a1 = QString::number(window->table().id(window->current_row()));
    // The mark is written inside a transaction that stays open. Whatever locks write_mark takes
    // are held until the ROLLBACK below.
    ASSERT_TRUE(holder->exec("BEGIN").ok());
    auto held = holder->exec("SELECT outcome FROM voxa.write_mark($1, $2, 1, NULL, 1, 'clavier', NULL)", {id, a1});
    ASSERT_TRUE(held.ok()) << held.message().toStdString();

    // A second, separate session for prof_c, so its own session settings can be changed without
    // touching the window's.
    auto other = exam.store("prof_c");
    auto& server = static_cast<ServerStore&>(*other);
    // In PostgreSQL a lock_timeout of 0 means no limit for the session. The third write below must
    // still give up, which only the function's own setting can cause.
    ASSERT_TRUE(server.connection().exec("SET lock_timeout = 0").ok()); // a session's own setting
    // Three ways of writing that must all meet the held transaction: the window's mark, the
    // window's taking of questions, and a raw store call on the session without a limit.
    const struct {
        const char* what;
        std::function<Status()> write;
    } writes[] = {
        {"a mark", [&] { return window->write_mark(1, 2); }},
        {"questions taken", [&] { return window->take_questions(0, 1); }},
        {"a mark through a session without lock timeout",
         [&] { return other->write_mark(mark_change(a1.toLongLong(), 2, 3.0f)).status(); }},
    };
    for (const auto& w : writes) {
        SCOPED_TRACE(w.what);
        QElapsedTimer clock;
        clock.start();
        // Timed alone, so the measure covers one attempt. A slow connect before the loop does not
        // count.
        const Status written = w.write();
        const qint64 waited = clock.elapsed();
        // Each attempt must be refused, not left waiting. The bounds check that 1500 <= waited <
        // 3000 ms, which brackets the 2 s lock_timeout that TheFunctionsRunAsARoleNoOneLogsInAs
        // requires of every writing function.
        ASSERT_FALSE(written.ok());
        // The busy code, not a connection error, is what lets the window keep its connection and
        // ask the user to retry.
        EXPECT_EQ(written.error().number, server_error::kExamBusy);
        EXPECT_EQ(written.error().description, "L'examen est occupé par un autre correcteur, réessayez.");
        EXPECT_LT(waited, 3000);
        EXPECT_GE(waited, 1500); // it did wait for the lock a moment
    }
    // The refused writes leave the window without a value, and the holder's uncommitted mark is
    // not visible to it either.
    EXPECT_EQ(window->mark(1), std::nullopt);
    // A busy refusal must not start the reconnect countdown that a lost connection would.
    EXPECT_FALSE(window->reconnect_in_ms().has_value()) << "a busy exam is no lost connection";

    // Ending the holder's transaction releases its locks and discards its uncommitted mark.
    ASSERT_TRUE(holder->exec("ROLLBACK").ok());
    ASSERT_OK(window->write_mark(1, 2));
    // Read through another login's store, so the value is the committed one in the database, not
    // the window's cached one.
    EXPECT_EQ(exam.store("prof_b")->read_mark(a1.toLongLong(), 2).value(), 2.0f);
}

// A transaction left open by a VOXA login ends by itself: the database sets the idle timeout for
// every session of it.
TEST_F(ServerBoundsTest, ASessionIdleInATransactionIsEndedByTheServer)
{
    auto marker = login_connection("prof_b");
    // No session setting was made by this connection, so 30s is the value the database gives every
    // session of this login.
    EXPECT_EQ(cell(*marker, "SHOW idle_in_transaction_session_timeout"), "30s");
    // Lowered only to keep the test short; the session is ended by the same server rule.
    ASSERT_TRUE(marker->exec("SET idle_in_transaction_session_timeout = '200ms'").ok()); // the same rule, sooner
    ASSERT_TRUE(marker->exec("BEGIN").ok());
    // Inside the open transaction, take_questions adds a takers row that is only kept if the
    // transaction commits.
    ASSERT_TRUE(marker->exec("SELECT voxa.take_questions($1, 1, 1)", {id}).ok());
    // 600 ms idle is three times the 200 ms limit, leaving the server time to end the session.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    // The server has closed the session, so any statement on this connection now fails.
    EXPECT_FALSE(marker->exec("SELECT 1").ok());
    // Ending the session rolled its transaction back, so no taker row remains.
    EXPECT_EQ(cell(*admin, "SELECT count(*) FROM voxa.takers WHERE exam = $1::int", {id}), "0");
}

// prof_d, co-owner, publishes again "with replace": refused, nothing changed. prof_a, who published
// it, replaces it: the candidates and marks are the file's, while its members, mark scale,
// printed copies (naming the new row of their candidate) and pages stay, and prof_a stays owner.
TEST_F(ServerBoundsTest, OnlyThePublisherReplacesAnExamAndItKeepsMembersAndPictures)
{
    // Opened as prof_a, the login that published the exam in the fixture.
    auto owner = ServerStore::open(exam.address("prof_a"), {});
    ASSERT_TRUE(owner.ok()) << owner.message().toStdString();
    ExamStore& store = **owner;
    // Adding prof_d with true makes it a co-owner: the member list below reads prof_d:owner.
    ASSERT_OK(store.set_member("prof_d", true));
    auto stored = store.read_all();
    ASSERT_TRUE(stored.ok());
    // The candidate's id in the current exam, used to tie printed copy 1 to A1.
    const qint64 a1 = stored->marks.id(row_named(stored->marks, "A1"));
    // RoundingStep::Half is stored as step 50, checked after the replace as (40,50,t).
    ASSERT_OK(store.write_mark_scale(MarkScale{40, RoundingStep::Half, true, "Inc"}));
    ASSERT_OK(store.write_sheet_setup({77, "A4"}));
    // Copy 1 names A1 and copy 2 names candidate 0. After the replace, copy 1 must name A1's new
    // id while copy 2 keeps 0.
    ASSERT_OK(store.add_printed_copies({{1, a1}, {2, 0}}));
    ASSERT_OK(store.write_subject_pages({{"p1.jpg", kJpeg}}));
    // A scanned page for copy 1, page 1, with a transform that must survive the replace unchanged.
    ScannedPage page;
    page.copy = page.page = page.source_index = 1;
    page.source = "lot.pdf";
    page.hash = QByteArray(32, 'r');
    page.format = "JPEG";
    page.bytes = kJpeg;
    page.transform = {0.36, 0, 0, 0.36, 5, 7};
    ASSERT_OK(store.store_scanned_page(page));
    // Snapshot taken after every picture is stored, so the refused publish is compared against a
    // full exam.
    const QString before = rows_of_exam();

    // The last argument true asks to replace the existing exam of the same name. prof_d owns the
    // exam but did not publish it, so the server refuses with kNotAllowed.
    const Status refused = ServerStore::publish(exam.address("prof_d"), {}, *stored, {}, true);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().number, server_error::kNotAllowed);
    EXPECT_EQ(refused.error().description,
              "Le serveur a refusé l'opération : seul le compte « prof_a », qui a publié l'examen, peut le remplacer.");
    EXPECT_EQ(rows_of_exam(), before);

    // The file differs from the database by one mark, so the test can tell that marks come from
    // the file after the replace.
    StoredExam file = *stored;
    file.marks.set_number(row_named(file.marks, "A1"), 1, 4.5f);
    ASSERT_OK(ServerStore::publish(exam.address("prof_a"), {}, file, {}, true));
    // The replace creates a new exam row under the same name: the old id has no row left, and the
    // new one is looked up again by name.
    const QString now = cell(*admin, "SELECT id FROM voxa.exams WHERE name = $1", {exam.address("prof_a").exam});
    EXPECT_EQ(cell(*admin, "SELECT count(*) FROM voxa.exams WHERE id = $1::int", {id}), "0");
    EXPECT_EQ(cell(*admin, "SELECT owner FROM voxa.exams WHERE id = $1::int", {now}), "prof_a");
    // Members are carried to the new row with their roles, prof_d included as owner, although the
    // file holds no member list.
    EXPECT_EQ(cell(*admin, "SELECT string_agg(login || ':' || role, ',' ORDER BY login) FROM voxa.exam_members WHERE exam = $1::int",
                   {now}),
              "prof_a:owner,prof_b:marker,prof_c:marker,prof_d:owner");
    // Candidates are recreated from the file, so A1 gets a new id. The printed copies are
    // rewritten to point at it.
    const QString new_a1 = cell(*admin, "SELECT id FROM voxa.candidates WHERE exam = $1::int AND reference = 'A1'", {now});
    EXPECT_NE(new_a1, QString::number(a1));
    EXPECT_EQ(cell(*admin, "SELECT string_agg(copy || ':' || candidate, ',' ORDER BY copy) FROM voxa.printed_copies WHERE exam = $1::int",
                   {now}),
              "1:" + new_a1 + ",2:0");
    EXPECT_EQ(cell(*admin, "SELECT row(exam_id, paper)::text FROM voxa.sheet_setups WHERE exam = $1::int", {now}), "(77,A4)");
    EXPECT_EQ(cell(*admin, "SELECT row(scale, step, up)::text FROM voxa.mark_scales WHERE exam = $1::int", {now}), "(40,50,t)");
    EXPECT_EQ(cell(*admin, "SELECT string_agg(name, ',') FROM voxa.subject_pages WHERE exam = $1::int", {now}), "p1.jpg");
    EXPECT_EQ(cell(*admin, "SELECT concat_ws(';', copy, page, transform) FROM voxa.pages WHERE exam = $1::int", {now}),
              "1;1;{0.36,0,0,0.36,5,7}");
    // prof_b, a marker, still has access to the new row and sees the file's 4.5 for A1.
    auto reopened = exam.open("prof_b");
    ASSERT_NE(reopened, nullptr);
    ASSERT_TRUE(reopened->select("A1"));
    EXPECT_EQ(reopened->mark(0), 4.5f);
    // The file's own copy 1 is the sheet printed there: publishing it again adds no copy.
    ExamPictures pictures;
    // Copy 1 names the A1 id held in the file, from the old exam, and copy 3 is new. Only copy 3
    // is added, so with copy 2 carried over the list reads 1,2,3.
    pictures.copies = {{1, file.marks.id(row_named(file.marks, "A1"))}, {3, 0}};
    ASSERT_OK(ServerStore::publish(exam.address("prof_a"), {}, file, {}, true, pictures));
    const QString last = cell(*admin, "SELECT id FROM voxa.exams WHERE name = $1", {exam.address("prof_a").exam});
    EXPECT_EQ(cell(*admin, "SELECT string_agg(copy::text, ',' ORDER BY copy) FROM voxa.printed_copies WHERE exam = $1::int", {last}),
              "1,2,3");
}

// One refused call: the function's name is printed when a call is wrongly accepted.
struct Hostile {
    const char* function;
    const char* sql; // $1: the exam's id, $2: the candidate A1's
};

// The exam's owner calls each function with values no window sends: each is refused with the
// server's French reason, and the exam and its pictures are left as they were.
TEST_F(ServerBoundsTest, EveryFunctionRefusesHostileArgumentsAndChangesNothing)
{
    // prof_a owns the exam, so a refusal below can come only from the arguments, not from
    // membership.
    auto owner = ServerStore::open(exam.address("prof_a"), {});
    ASSERT_TRUE(owner.ok());
    ExamStore& store = **owner;
    // Printed copy 1 exists, so the cases that file a page to copy 1 meet an existing copy.
    ASSERT_OK(store.add_printed_copies({{1, 0}}));
    ScannedPage page;
    // An unrecognised page with no copy or page number. Its id becomes $3 for the
    // file_scanned_page cases.
    page.state = PageState::kUnrecognised;
    page.source_index = 1;
    page.source = "lot.pdf";
    page.hash = QByteArray(32, 'u');
    page.format = "JPEG";
    page.bytes = kJpeg;
    ASSERT_OK(store.store_scanned_page(page));
    const QString a1 = cell(*admin, "SELECT id FROM voxa.candidates WHERE exam = $1::int AND reference = 'A1'", {id});
    const QString page_id = cell(*admin, "SELECT id FROM voxa.pages WHERE exam = $1::int", {id});
    // Snapshot after the setup pages and copies, so every refused case is compared against them.
    const QString before = rows_of_exam();

// Arguments in order: exam, state, copy, page, source name, source index 2, a 32-byte hash (64 hex
// digits decoded), format, transform, false, image bytes. Only the quoted SQL fragments vary
// between cases.
#define PAGE(state, copy, page, format, transform, image)                                                                   \
    "SELECT * FROM voxa.store_scanned_page($1, " state ", " copy ", " page ", 'lot.pdf', 2, decode(repeat('ab', 32), 'hex'), " \
    format ", " transform ", false, " image ")"
// Everything valid except the transform: state 0, copy 1, page 1, format JPEG and an image
// starting with the bytes JPEG pages carry elsewhere.
#define GOOD_PAGE(transform) PAGE("0", "1", "1", "'JPEG'", transform, "'\\xffd8ffe0'")
    // Most statements end with WHERE $2::bigint > 0 (publish with $1::int > 0 too), so each
    // statement uses the parameters the loop always binds. A1's id is positive, so the condition
    // holds and the function runs.
    const Hostile cases[] = {
        {"write_mark", "SELECT * FROM voxa.write_mark($1, $2, 1, NULL, 5, '', NULL)"},
        {"write_mark", "SELECT * FROM voxa.write_mark($1, $2, 1, NULL, 5, repeat('c', 41), NULL)"},
        {"write_mark", "SELECT * FROM voxa.write_mark($1, $2, 1, NULL, 5, E'clavier\\n', NULL)"},
        {"add_candidates", "SELECT voxa.add_candidates($1, ARRAY[''], 'clavier') WHERE $2::bigint > 0"},
        {"add_candidates", "SELECT voxa.add_candidates($1, ARRAY['   '], 'clavier') WHERE $2::bigint > 0"},
        {"add_candidates", "SELECT voxa.add_candidates($1, ARRAY[repeat('x', 256)], 'clavier') WHERE $2::bigint > 0"},
        {"add_candidates", "SELECT voxa.add_candidates($1, ARRAY['Z1', E'Z\\t2'], 'clavier') WHERE $2::bigint > 0"},
        {"add_candidates", "SELECT voxa.add_candidates($1, ARRAY['Z1', NULL], 'clavier') WHERE $2::bigint > 0"},
        {"add_candidates", "SELECT voxa.add_candidates($1, NULL, 'clavier') WHERE $2::bigint > 0"},
        {"add_candidates", "SELECT voxa.add_candidates($1, ARRAY['Z1'], repeat('s', 41)) WHERE $2::bigint > 0"},
        {"add_candidates", "SELECT voxa.add_candidates($1, ARRAY(SELECT 'Z' || i FROM generate_series(1, 100001) i), 'liste') "
                           "WHERE $2::bigint > 0"},
        {"rename_candidate", "SELECT * FROM voxa.rename_candidate($1, $2, 'A1', '')"},
        {"rename_candidate", "SELECT * FROM voxa.rename_candidate($1, $2, 'A1', repeat('y', 256))"},
        {"rename_candidate", "SELECT * FROM voxa.rename_candidate($1, $2, 'A1', NULL)"},
        {"take_questions", "SELECT voxa.take_questions($1, NULL, 2) WHERE $2::bigint > 0"},
        {"take_questions", "SELECT voxa.take_questions($1, 1, NULL) WHERE $2::bigint > 0"},
        {"write_questions", "SELECT voxa.write_questions($1, '[]') WHERE $2::bigint > 0"},
        {"write_questions", "SELECT voxa.write_questions($1, NULL) WHERE $2::bigint > 0"},
        {"write_questions", "SELECT voxa.write_questions($1, '{\"Etiquette\": \"1\"}') WHERE $2::bigint > 0"},
        {"write_questions", "SELECT voxa.write_questions($1, '[{\"Etiquette\": \"1\"}, {\"Etiquette\": \"2\"}]') WHERE $2::bigint > 0"},
        {"write_questions", "SELECT voxa.write_questions($1, '[{\"Etiquette\": \"1\"}, {\"Etiquette\": \"2\"}, {\"Etiquette\": \"4\"}]') "
                            "WHERE $2::bigint > 0"},
        {"write_questions", "SELECT voxa.write_questions($1, '[{\"Etiquette\": \"1\", \"Valeur\": 2}, {\"Etiquette\": \"2\"}, "
                            "{\"Etiquette\": \"3\"}]') WHERE $2::bigint > 0"},
        {"write_questions", "SELECT voxa.write_questions($1, '[{\"Etiquette\": \"1\", \"xgq\": 1e12}, {\"Etiquette\": \"2\"}, "
                            "{\"Etiquette\": \"3\"}]') WHERE $2::bigint > 0"},
        {"set_member", "SELECT voxa.set_member($1, NULL, 'marker') WHERE $2::bigint > 0"},
        {"write_mark_scale", "SELECT voxa.write_mark_scale($1, 0, 50, false, 'Inc') WHERE $2::bigint > 0"},
        {"write_mark_scale", "SELECT voxa.write_mark_scale($1, 20, 50, false, repeat('i', 13)) WHERE $2::bigint > 0"},
        {"write_sheet_setup", "SELECT voxa.write_sheet_setup($1, 0, 'A4') WHERE $2::bigint > 0"},
        {"write_sheet_setup", "SELECT voxa.write_sheet_setup($1, 5, 'A3') WHERE $2::bigint > 0"},
        {"write_sheet_setup", "SELECT voxa.write_sheet_setup($1, NULL, 'A4') WHERE $2::bigint > 0"},
        {"add_printed_copies", "SELECT voxa.add_printed_copies($1, '{2147483647}', '{0}') WHERE $2::bigint > 0"},
        {"add_printed_copies", "SELECT voxa.add_printed_copies($1, '{100000}', '{0}') WHERE $2::bigint > 0"},
        {"add_printed_copies", "SELECT voxa.add_printed_copies($1, '{0}', '{0}') WHERE $2::bigint > 0"},
        {"add_printed_copies", "SELECT voxa.add_printed_copies($1, '{-3}', '{0}') WHERE $2::bigint > 0"},
        {"add_printed_copies", "SELECT voxa.add_printed_copies($1, '{5,5}', '{0,0}') WHERE $2::bigint > 0"},
        {"add_printed_copies", "SELECT voxa.add_printed_copies($1, '{5}', '{-1}') WHERE $2::bigint > 0"},
        {"add_printed_copies", "SELECT voxa.add_printed_copies($1, '{5,6}', '{0}') WHERE $2::bigint > 0"},
        {"add_printed_copies", "SELECT voxa.add_printed_copies($1, '{5,NULL}', '{0,0}') WHERE $2::bigint > 0"},
        {"write_subject_pages", "SELECT voxa.write_subject_pages($1, '{\"\"}', ARRAY['\\xffd8ff'::bytea]) WHERE $2::bigint > 0"},
        {"write_subject_pages", "SELECT voxa.write_subject_pages($1, '{\"../p1.jpg\"}', ARRAY['\\xffd8ff'::bytea]) WHERE $2::bigint > 0"},
        {"write_subject_pages", "SELECT voxa.write_subject_pages($1, '{p1.jpg}', ARRAY['\\x01'::bytea]) WHERE $2::bigint > 0"},
        {"write_subject_pages", "SELECT voxa.write_subject_pages($1, '{p1.jpg}', ARRAY[''::bytea]) WHERE $2::bigint > 0"},
        {"write_subject_pages", "SELECT voxa.write_subject_pages($1, '{p1.jpg}', ARRAY[NULL::bytea]) WHERE $2::bigint > 0"},
        {"write_subject_pages", "SELECT voxa.write_subject_pages($1, '{p1.jpg,p1.jpg}', ARRAY['\\xffd8ff'::bytea, '\\xffd8ff'::bytea]) "
                                "WHERE $2::bigint > 0"},
        // A transform of scale 1e-4 or 1e-2 (a window cutting gigabytes), 30, NaN, ±Infinity, 1e-300,
        // flat, not six numbers; then copy and page numbers, texts, formats and sizes.
        {"store_scanned_page", GOOD_PAGE("'{1e-4,0,0,1e-4,0,0}'") " WHERE $2::bigint > 0"},
        {"store_scanned_page", GOOD_PAGE("'{1e-2,0,0,1e-2,0,0}'") " WHERE $2::bigint > 0"},
        {"store_scanned_page", GOOD_PAGE("'{30,0,0,30,0,0}'") " WHERE $2::bigint > 0"},
        {"store_scanned_page", GOOD_PAGE("'{NaN,0,0,1,0,0}'") " WHERE $2::bigint > 0"},
        {"store_scanned_page", GOOD_PAGE("'{1,0,0,1,Infinity,0}'") " WHERE $2::bigint > 0"},
        {"store_scanned_page", GOOD_PAGE("'{1,0,0,1,0,-Infinity}'") " WHERE $2::bigint > 0"},
        {"store_scanned_page", GOOD_PAGE("'{1e-300,0,0,1e-300,0,0}'") " WHERE $2::bigint > 0"},
        {"store_scanned_page", GOOD_PAGE("'{1,2,2,4,0,0}'") " WHERE $2::bigint > 0"},
        {"store_scanned_page", GOOD_PAGE("'{0.36,0,0,0.01,0,0}'") " WHERE $2::bigint > 0"},
        {"store_scanned_page", GOOD_PAGE("'{0.36,0.35,0.35,0.36,0,0}'") " WHERE $2::bigint > 0"},
        {"store_scanned_page", GOOD_PAGE("'{1,0,0,1,0}'") " WHERE $2::bigint > 0"},
        {"store_scanned_page", GOOD_PAGE("'{{1,0,0},{1,0,0}}'") " WHERE $2::bigint > 0"},
        {"store_scanned_page", GOOD_PAGE("NULL") " WHERE $2::bigint > 0"},
        {"store_scanned_page", PAGE("0", "2147483647", "1", "'JPEG'", "'{1,0,0,1,0,0}'", "'\\xffd8ffe0'") " WHERE $2::bigint > 0"},
        {"store_scanned_page", PAGE("0", "100000", "1", "'JPEG'", "'{1,0,0,1,0,0}'", "'\\xffd8ffe0'") " WHERE $2::bigint > 0"},
        {"store_scanned_page", PAGE("0", "1", "100", "'JPEG'", "'{1,0,0,1,0,0}'", "'\\xffd8ffe0'") " WHERE $2::bigint > 0"},
        {"store_scanned_page", PAGE("0", "0", "1", "'JPEG'", "'{1,0,0,1,0,0}'", "'\\xffd8ffe0'") " WHERE $2::bigint > 0"},
        {"store_scanned_page", PAGE("2", "-1", "0", "'JPEG'", "'{1,0,0,1,0,0}'", "'\\xffd8ffe0'") " WHERE $2::bigint > 0"},
        {"store_scanned_page", PAGE("4", "0", "0", "'JPEG'", "'{1,0,0,1,0,0}'", "'\\xffd8ffe0'") " WHERE $2::bigint > 0"},
        {"store_scanned_page", PAGE("0", "1", "1", "'PNG'", "'{1,0,0,1,0,0}'", "'\\xffd8ffe0'") " WHERE $2::bigint > 0"},
        {"store_scanned_page", PAGE("0", "1", "1", "'GIF'", "'{1,0,0,1,0,0}'", "'GIF89a'::bytea") " WHERE $2::bigint > 0"},
        {"store_scanned_page", PAGE("0", "1", "1", "'JPEG'", "'{1,0,0,1,0,0}'", "'not an image'::bytea") " WHERE $2::bigint > 0"},
        {"store_scanned_page", PAGE("0", "1", "1", "'JPEG'", "'{1,0,0,1,0,0}'",
                                    "'\\xffd8ff'::bytea || convert_to(repeat('x', 16 * 1024 * 1024), 'SQL_ASCII')") " WHERE $2::bigint > 0"},
        {"store_scanned_page", "SELECT * FROM voxa.store_scanned_page($1, 0, 1, 1, '', 2, decode(repeat('ab', 32), 'hex'), 'JPEG', "
                               "'{1,0,0,1,0,0}', false, '\\xffd8ff') WHERE $2::bigint > 0"},
        {"store_scanned_page", "SELECT * FROM voxa.store_scanned_page($1, 0, 1, 1, 'lot.pdf', 0, decode(repeat('ab', 32), 'hex'), "
                               "'JPEG', '{1,0,0,1,0,0}', false, '\\xffd8ff') WHERE $2::bigint > 0"},
        {"store_scanned_page", "SELECT * FROM voxa.store_scanned_page($1, 0, 1, 1, 'lot.pdf', 2, '\\x01', 'JPEG', "
                               "'{1,0,0,1,0,0}', false, '\\xffd8ff') WHERE $2::bigint > 0"},
        {"file_scanned_page", "SELECT voxa.file_scanned_page($1, $3, 0, 1, '{1,0,0,1,0,0}') WHERE $2::bigint > 0"},
        {"file_scanned_page", "SELECT voxa.file_scanned_page($1, $3, 2147483647, 1, '{1,0,0,1,0,0}') WHERE $2::bigint > 0"},
        {"file_scanned_page", "SELECT voxa.file_scanned_page($1, $3, 1, 100, '{1,0,0,1,0,0}') WHERE $2::bigint > 0"},
        {"file_scanned_page", "SELECT voxa.file_scanned_page($1, $3, 1, 1, '{1e-4,0,0,1e-4,0,0}') WHERE $2::bigint > 0"},
        {"file_scanned_page", "SELECT voxa.file_scanned_page($1, $3, 1, 1, '{NaN,0,0,1,0,0}') WHERE $2::bigint > 0"},
        {"give_copy_candidate", "SELECT * FROM voxa.give_copy_candidate($1, 1, '') WHERE $2::bigint > 0"},
#define PUBLISH(name, fields, questions, candidates, history)                                                                  \
    "SELECT voxa.publish(" name ", " fields ", " questions ", " candidates ", " history ", false) WHERE $1::int > 0 AND $2::bigint > 0"
#define FIELDS "'{Numéro,1,Minoration}'"
#define QUESTIONS "'[{\"Etiquette\": \"1\"}]'"
        {"publish", PUBLISH("''", FIELDS, QUESTIONS, "'[]'", "'[]'")},
        {"publish", PUBLISH("E'Bac\\nblanc'", FIELDS, QUESTIONS, "'[]'", "'[]'")},
        {"publish", PUBLISH("'Nouveau'", "'{Numéro,Minoration}'", "'[]'", "'[]'", "'[]'")},
        {"publish", PUBLISH("'Nouveau'", "'{Numéro,1,1,Minoration}'", "'[{\"Etiquette\": \"1\"}, {\"Etiquette\": \"1\"}]'", "'[]'", "'[]'")},
        {"publish", PUBLISH("'Nouveau'", "ARRAY(SELECT 'q' || i FROM generate_series(1, 2000) AS i)", "'[]'", "'[]'", "'[]'")},
        {"publish", PUBLISH("'Nouveau'", "'{Numéro,1,Minoration}'", "'[]'", "'[]'", "'[]'")},
        {"publish", PUBLISH("'Nouveau'", FIELDS, QUESTIONS,
                            "'[{\"id\": \"1\", \"reference\": \"A1\", \"marks\": []}, {\"id\": \"2\", \"reference\": \"a1\", \"marks\": []}]'",
                            "'[]'")},
        {"publish", PUBLISH("'Nouveau'", FIELDS, QUESTIONS, "'[{\"id\": \"1\", \"reference\": \"Z\", \"marks\": [\"x\"]}]'", "'[]'")},
        {"publish", PUBLISH("'Nouveau'", FIELDS, QUESTIONS, "'[{\"id\": \"1\", \"reference\": \"Z\", \"marks\": [1, 2, 3]}]'", "'[]'")},
        {"publish", PUBLISH("'Nouveau'", FIELDS, QUESTIONS, "'[{\"id\": \"1\", \"reference\": \"\", \"marks\": []}]'", "'[]'")},
        {"publish", PUBLISH("'Nouveau'", FIELDS, QUESTIONS, "'[]'", "'[{\"candidate\": \"1\", \"reference\": \"Z\", \"field\": 99}]'")},
        {"publish", PUBLISH("'Nouveau'", FIELDS, QUESTIONS, "'[]'", "'[{\"candidate\": \"1\", \"reference\": \"Z\", \"field\": 1, \"old\": \"x\"}]'")},
#undef FIELDS
#undef QUESTIONS
#undef PUBLISH
        {"give_copy_candidate", "SELECT * FROM voxa.give_copy_candidate($1, 1, repeat('r', 256)) WHERE $2::bigint > 0"},
    };
#undef GOOD_PAGE
#undef PAGE
    // Counted before the loop, so a publish case that wrongly succeeded would show as one more
    // exam.
    const QString exams = cell(*admin, "SELECT count(*) FROM voxa.exams");
    auto pg = login_connection("prof_a");
    for (const Hostile& c : cases) {
        SCOPED_TRACE(c.sql);
        // Every statement gets the exam's id and A1's id. Only those naming $3 also get the
        // unrecognised page's id.
        QVector<PgParam> params{id, a1};
        if (QByteArray(c.sql).contains("$3"))
            params << page_id;
        auto done = pg->exec(c.sql, params);
        // ASSERT stops at the first accepted call, so later cases never run against an exam that
        // was already changed.
        ASSERT_FALSE(done.ok()) << c.function;
        // Every refusal must carry the generic server code and the French prefix.
        EXPECT_EQ(done.error().number, server_error::kServer) << done.message().toStdString();
        EXPECT_TRUE(done.error().description.startsWith("Le serveur a refusé l'opération : ")) << done.message().toStdString();
    }
    // All calls together left every row of the exam and its pictures exactly as in the snapshot.
    EXPECT_EQ(rows_of_exam(), before);
    EXPECT_EQ(cell(*admin, "SELECT count(*) FROM voxa.exams"), exams);
    // A correction file holds up to 1 997 questions: such an exam is published.
    auto wide = pg->exec("SELECT voxa.publish($3, ARRAY['Numéro'] || ARRAY(SELECT i::text FROM generate_series(1, 1997) AS i) "
                         "|| ARRAY['Minoration'], (SELECT jsonb_agg(jsonb_build_object('Etiquette', i::text) ORDER BY i) "
                         "FROM generate_series(1, 1997) AS i), '[]', '[]', false) WHERE $1::int > 0 AND $2::bigint > 0",
                         {id, a1, unique_exam_name("Large")});
    // 1997 question names plus Numéro and Minoration make 1999 field names, one fewer than the
    // 2000-name list refused above, with one question object for each of the 1997.
    EXPECT_TRUE(wide.ok()) << wide.message().toStdString();

    // A taken copy number at the top of the range leaves room for the next one.
    ASSERT_TRUE(pg->exec("SELECT voxa.add_printed_copies($1, '{99999}', '{0}')", {id}).ok());
    // The largest copy is now 99999, so max + 1 gives 100000, the copy number add_printed_copies
    // refused above.
    EXPECT_EQ(cell(*pg, "SELECT max(copy) + 1 FROM voxa.printed_copies WHERE exam = $1::int", {id}), "100000");
    // What a real scan gives is taken: 200 dpi, turned a quarter, slightly skewed.
    for (const char* transform : {"{0.36,0,0,0.36,0,0}", "{0,0.36,-0.36,0,842,0}", "{0.361,0.004,-0.004,0.359,-3.5,2.25}"}) {
        // State 2 with copy 0 and page 0. The hash is the sha256 of the transform's text, so the
        // three pages differ in hash. The same text, cast to float8[], is the transform.
        auto filed = pg->exec("SELECT page_id FROM voxa.store_scanned_page($1, 2, 0, 0, 'lot.pdf', 3, "
                              "sha256(convert_to($2::text, 'UTF8')), 'JPEG', $2::text::float8[], false, '\\xffd8ffe0')",
                              {id, QString(transform)});
        EXPECT_TRUE(filed.ok()) << transform << " " << filed.message().toStdString();
    }
    // Deleting names in the history the reference the row held, whatever the caller said.
    ASSERT_TRUE(pg->exec("SELECT voxa.delete_candidate($1, $2, 'Quelqu''un d''autre')", {id, a1}).ok());
    // The newest history row, by revision, is the one the deletion wrote.
    EXPECT_EQ(cell(*pg, "SELECT old_reference FROM voxa.history WHERE exam = $1::int ORDER BY revision DESC LIMIT 1", {id}), "A1");
}

// Each exam notifies on a token of its own, which only its members read: a login outside the exam
// listening on the exam's number hears nothing of a member's write, a member's window does.
TEST_F(ServerBoundsTest, EachExamNotifiesOnATokenOnlyItsMembersRead)
{
    // A channel of voxa_ followed by 32 lowercase hex digits.
    const QString channel = cell(*admin, "SELECT channel FROM voxa.exams WHERE id = $1::int", {id});
    EXPECT_TRUE(QRegularExpression("^voxa_[0-9a-f]{32}$").match(channel).hasMatch()) << channel.toStdString();
    auto stored = exam.store("prof_a")->read_all();
    ASSERT_TRUE(stored.ok());
    const ServerAddress other = cluster->address("prof_d", unique_exam_name("Autre"));
    // prof_d publishes a copy of the exam under a new name without replace. The two exams must
    // draw different channels.
    ASSERT_OK(ServerStore::publish(other, {}, *stored, {}, false));
    EXPECT_NE(cell(*admin, "SELECT channel FROM voxa.exams WHERE name = $1", {other.exam}), channel);

    // prof_d is a login but not a member of the fixture's exam.
    auto outsider = login_connection("prof_d");
    // The exam's row is not visible to a non-member.
    EXPECT_EQ(cell(*outsider, "SELECT count(*) FROM voxa.exams WHERE id = $1::int", {id}), "0");
    // A channel named after the exam's number. LISTEN accepts any name, so success here proves
    // nothing; only the silence below does.
    const QByteArray guessed = "LISTEN voxa_exam_" + id.toLatin1();
    ASSERT_TRUE(outsider->exec(guessed.constData()).ok());
    // The colleague's store reads the exam before the write, and its wake socket is polled after
    // it.
    auto colleague = exam.store("prof_c");
    ASSERT_TRUE(colleague->read_all().ok());
    auto window = exam.open("prof_b");
    ASSERT_TRUE(window->select("A1"));
    ASSERT_OK(window->write_mark(0, 1));
    // Waits up to 2000 ms for the socket to become readable. poll returns 1 when exactly this one
    // descriptor is ready.
    pollfd arrived{colleague->wake_socket(), POLLIN, 0};
    ASSERT_EQ(::poll(&arrived, 1, 2000), 1) << "the member's notification never came";
    EXPECT_TRUE(colleague->changed_elsewhere().value());
    // Gives the outsider's connection 100 ms for any notification still in flight before its queue
    // is taken.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    auto heard = outsider->take_notifications();
    ASSERT_TRUE(heard.ok());
    EXPECT_TRUE(heard->isEmpty()) << heard->join(' ').toStdString();
}

// The schema, its tables and functions belong to voxa_keeper, which no one logs in as and which
// has no right beyond them: a function runs with its rights, never the administrator's. Each
// function that writes has its own lock timeout.
TEST_F(ServerBoundsTest, TheFunctionsRunAsARoleNoOneLogsInAs)
{
    // voxa_keeper cannot log in, is not superuser, cannot create roles or databases and does not
    // bypass row-level security. Each of the five flags must read f.
    EXPECT_EQ(cell(*admin, "SELECT concat_ws(',', rolcanlogin, rolsuper, rolcreaterole, rolcreatedb, rolbypassrls) "
                           "FROM pg_roles WHERE rolname = 'voxa_keeper'"),
              "f,f,f,f,f");
    // The schema, each relation in it and each function in it must have voxa_keeper as their only
    // owner.
    EXPECT_EQ(cell(*admin, "SELECT nspowner::regrole::text FROM pg_namespace WHERE nspname = 'voxa'"), "voxa_keeper");
    EXPECT_EQ(cell(*admin, "SELECT string_agg(DISTINCT relowner::regrole::text, ',') FROM pg_class "
                           "WHERE relnamespace = 'voxa'::regnamespace"),
              "voxa_keeper");
    EXPECT_EQ(cell(*admin, "SELECT string_agg(DISTINCT proowner::regrole::text, ',') FROM pg_proc "
                           "WHERE pronamespace = 'voxa'::regnamespace"),
              "voxa_keeper");
    // voxa_keeper is a member of no role, so it inherits no privileges from any.
    EXPECT_EQ(cell(*admin, "SELECT count(*) FROM pg_auth_members WHERE member = 'voxa_keeper'::regrole"), "0");
    // Lists every SECURITY DEFINER plpgsql function in the schema whose settings lack
    // lock_timeout=2s. coalesce turns the NULL of an empty list into '', so '' means each has it.
    // This 2 s is what the busy test measures.
    EXPECT_EQ(cell(*admin, "SELECT coalesce(string_agg(proname, ','), '') FROM pg_proc WHERE pronamespace = 'voxa'::regnamespace "
                           "AND prosecdef AND prolang = (SELECT oid FROM pg_language WHERE lanname = 'plpgsql') "
                           "AND NOT 'lock_timeout=2s' = ANY (proconfig)"),
              "");
}

// A server installed with the previous tables (each exam notifying on its number, everything the
// administrator's) is brought up by running schema.sql again, twice: its objects pass to
// voxa_keeper, each exam draws its channel, its members and pictures stay, and a window there
// follows a colleague's mark.
TEST_F(ServerBoundsTest, AServerOfThePreviousVersionIsUpgradedBySchemaSql)
{
    // A dump of the previous schema, loaded to stand as an older server.
    QFile v2(test_data("server_schema_v2.sql"));
    ASSERT_TRUE(v2.open(QIODevice::ReadOnly));
    // A fresh database for each run, so the inserted exam gets id 1 and the inserts below can name
    // it.
    ASSERT_OK(cluster->admin("DROP DATABASE IF EXISTS voxa_v2"));
    ASSERT_OK(cluster->admin("CREATE DATABASE voxa_v2"));
    ServerAddress admin_v2 = cluster->address("voxa_admin");
    admin_v2.database = "voxa_v2";
    {
        // The connection result is taken without a check; an unreachable database ends the test
        // here.
        auto pg = std::move(PgConnection::connect(admin_v2, {})).value();
        ASSERT_OK(pg->run_script(v2.readAll()));
        // One exam with two members, candidate A1 with marks {1,NULL}, a printed copy and a
        // subject page, rows the upgrade must keep.
        ASSERT_OK(pg->run_script("INSERT INTO voxa.exams (name, owner, field_names, questions) "
                                 "VALUES ('Ancien', 'prof_a', '{Numéro,1,Minoration}', '[{\"Etiquette\": \"1\", \"Valeur\": \"2\"}]');"
                                 "INSERT INTO voxa.exam_members VALUES (1, 'prof_a', 'owner'), (1, 'prof_b', 'marker');"
                                 "INSERT INTO voxa.candidates (exam, reference, marks) VALUES (1, 'A1', '{1,NULL}');"
                                 "INSERT INTO voxa.printed_copies VALUES (1, 1, 1);"
                                 "INSERT INTO voxa.subject_pages VALUES (1, 1, 'p1.jpg', '\\xffd8ff');"));
    }
    ServerAddress as_b = cluster->address("prof_b", "Ancien");
    as_b.database = "voxa_v2";
    auto before = ServerStore::open(as_b, {});
    ASSERT_FALSE(before.ok()); // version 2: this program asks for the upgrade
    EXPECT_EQ(before.error().number, server_error::kNewerSchema);
    // Installed twice: the second run meets an already upgraded schema and must still succeed.
    for (int run = 0; run < 2; ++run)
        ASSERT_OK(ServerStore::install_schema(admin_v2, {}));
    auto pg = login_connection("voxa_admin", "voxa_v2");
    // The upgrade leaves the schema at version 3.
    EXPECT_EQ(cell(*pg, "SELECT version FROM voxa.schema_version"), "3");
    // After the upgrade, relations and functions pass from the administrator to voxa_keeper, as on
    // a fresh install.
    EXPECT_EQ(cell(*pg, "SELECT string_agg(DISTINCT relowner::regrole::text, ',') FROM pg_class "
                        "WHERE relnamespace = 'voxa'::regnamespace"),
              "voxa_keeper");
    EXPECT_EQ(cell(*pg, "SELECT string_agg(DISTINCT proowner::regrole::text, ',') FROM pg_proc "
                        "WHERE pronamespace = 'voxa'::regnamespace"),
              "voxa_keeper");
    // The only exam must have drawn a channel of the new form.
    EXPECT_EQ(cell(*pg, "SELECT channel ~ '^voxa_[0-9a-f]{32}$' FROM voxa.exams"), "t");

    // Now opens, where before the upgrade the same address was refused.
    auto marker = ServerStore::open(as_b, {});
    ASSERT_TRUE(marker.ok()) << marker.message().toStdString();
    // Same database and exam, with only the login changed to prof_a.
    ServerAddress as_a = as_b;
    as_a.user = "prof_a";
    auto publisher = ServerStore::open(as_a, {});
    ASSERT_TRUE(publisher.ok()) << publisher.message().toStdString();
    // The subject page and the printed copy written under the old schema are read back unchanged
    // through the new one.
    EXPECT_EQ((*marker)->subject_page("p1.jpg").value(), QByteArray("\xff\xd8\xff", 3));
    EXPECT_EQ((*marker)->printed_copies().value(), (QVector<PrintedCopy>{{1, 1}}));
    // The marker reads the exam before the publisher writes, so a change has something to be
    // compared with.
    ASSERT_TRUE((*marker)->read_all().ok());
    // Candidate 1 is A1, the only candidate inserted into the fresh database.
    auto wrote = (*publisher)->write_mark(mark_change(1, 2, 3.0f));
    ASSERT_TRUE(wrote.ok()) << wrote.message().toStdString();
    // The write is accepted, not refused.
    EXPECT_FALSE(wrote->refused);
    // The marker's wake socket must become readable within 2 s, showing the old exam now notifies
    // on its new channel.
    pollfd arrived{(*marker)->wake_socket(), POLLIN, 0};
    ASSERT_EQ(::poll(&arrived, 1, 2000), 1) << "the colleague's notification never came";
    EXPECT_TRUE((*marker)->changed_elsewhere().value());
}

} // namespace
