// Who may touch an exam on a server, and what the server accepts: members, field and value
// bounds, numbers no teacher could type, questions taken, authors of published rows, the session
// a lost reply is waited on, and the upgrade of an installed server.
#include "service_fixture.h"

#include "store/sqlite/correction_database.h"
#include "fixtures.h"
#include "store/server/server_store.h"
#include "store/sqlite/sqlite_store.h"
#include "test_env.h"
#include "util/paths.h"

#include <QFile>
#include <QSet>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// One login's own connection, to call the schema's functions as a program of its own would.
std::unique_ptr<PgConnection> connect_as(const QString& login)
{
    auto pg = PgConnection::connect(TestCluster::shared()->address(login), {});
    EXPECT_TRUE(pg.ok()) << pg.message().toStdString();
    return pg ? std::move(pg).value() : nullptr;
}

class ServerSafetyTest : public ServerExamTest {
protected:
    void SetUp() override
    {
        ServerExamTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_OK(cluster->add_login("prof_d", "voxa_owner"));
        ASSERT_OK(cluster->add_login("prof_e", "voxa_marker"));
    }

    QString exam_id(const QString& name)
    {
        auto pg = connect_as("voxa_admin");
        auto id = pg->exec("SELECT id FROM voxa.exams WHERE name = $1", {name});
        EXPECT_TRUE(id.ok() && id->rows() == 1);
        return id && id->rows() == 1 ? id->text(0, 0) : QString();
    }

    // prof_d publishes an exam of its own (the fixture's, A1 and B2) and makes prof_e its marker.
    ServerAddress publish_other()
    {
        auto stored = exam.store("prof_a")->read_all();
        EXPECT_TRUE(stored.ok());
        ServerAddress other = cluster->address("prof_d", unique_exam_name("Autre"));
        EXPECT_TRUE(ServerStore::publish(other, {}, *stored, {}, false).ok());
        auto owner = ServerStore::open(other, {});
        EXPECT_TRUE(owner.ok()) << owner.message().toStdString();
        EXPECT_TRUE((*owner)->set_member("prof_e", false).ok());
        return other;
    }
};

// An exam as its owner reads it: references, marks, takers, members, revision.
QString snapshot(const ServerAddress& owner)
{
    auto store = ServerStore::open(owner, {});
    if (!store)
        return store.message();
    auto all = (*store)->read_all();
    auto members = (*store)->members();
    if (!all || !members)
        return QStringLiteral("unreadable");
    QString text = QString::number(all->revision) + u'|' + all->takers.join(u',') + u'|';
    if (all->mark_scale)
        text += QString::number(all->mark_scale->scale) + (all->mark_scale->up ? QStringLiteral("+") : QString()) + u'|';
    for (const ExamMember& m : *members)
        text += m.login + (m.owner ? QStringLiteral("*") : QString()) + u',';
    for (int row = 0; row < all->marks.row_count(); ++row) {
        text += u'|' + all->marks.reference(row);
        for (int field = 1; field < all->marks.field_count(); ++field) {
            const auto mark = all->marks.number(row, field);
            text += u' ' + (mark ? QString::number(*mark) : QStringLiteral("-"));
        }
    }
    return text + u'|' + QString::number(all->questions.size());
}

struct Target {
    QString exam;      // id
    QString candidate; // id of one of its candidates
    QString member;    // a login that is a member of it, not its publisher
    QString name;
};

struct Call {
    const char* function;
    const char* sql;
    std::function<QVector<PgParam>(const Target&)> params;
};

const QVector<Call>& every_function()
{
    static const QVector<Call> calls = {
        {"write_mark", "SELECT * FROM voxa.write_mark($1, $2, 1, NULL, 5, 'clavier', NULL)",
         [](const Target& t) { return QVector<PgParam>{t.exam, t.candidate}; }},
        {"take_questions", "SELECT voxa.take_questions($1, 1, 3)", [](const Target& t) { return QVector<PgParam>{t.exam}; }},
        {"add_candidates", "SELECT voxa.add_candidates($1, ARRAY['Z9'], 'clavier')",
         [](const Target& t) { return QVector<PgParam>{t.exam}; }},
        {"rename_candidate", "SELECT * FROM voxa.rename_candidate($1, $2, 'A1', 'Z8')",
         [](const Target& t) { return QVector<PgParam>{t.exam, t.candidate}; }},
        {"delete_candidate", "SELECT voxa.delete_candidate($1, $2, 'A1')",
         [](const Target& t) { return QVector<PgParam>{t.exam, t.candidate}; }},
        {"write_questions", "SELECT voxa.write_questions($1, '[]')", [](const Target& t) { return QVector<PgParam>{t.exam}; }},
        {"set_member", "SELECT voxa.set_member($1, session_user, 'owner')",
         [](const Target& t) { return QVector<PgParam>{t.exam}; }},
        {"remove_member", "SELECT voxa.remove_member($1, $2)", [](const Target& t) { return QVector<PgParam>{t.exam, t.member}; }},
        {"publish", "SELECT voxa.publish($1, ARRAY['Numéro', '1', 'Minoration'], '[]', '[]', '[]', true)",
         [](const Target& t) { return QVector<PgParam>{t.name}; }},
        {"next_revision", "SELECT voxa.next_revision($1)", [](const Target& t) { return QVector<PgParam>{t.exam}; }},
        {"check_owner", "SELECT voxa.check_owner($1)", [](const Target& t) { return QVector<PgParam>{t.exam}; }},
        {"check_member", "SELECT voxa.check_member($1, false)", [](const Target& t) { return QVector<PgParam>{t.exam}; }},
        {"member_role", "SELECT voxa.member_role($1)", [](const Target& t) { return QVector<PgParam>{t.exam}; }},
        {"readable", "SELECT voxa.readable(1)", [](const Target&) { return QVector<PgParam>{}; }},
        {"write_mark_scale", "SELECT voxa.write_mark_scale($1, 20, 50, false, 'Inc')",
         [](const Target& t) { return QVector<PgParam>{t.exam}; }},
        {"write_sheet_setup", "SELECT voxa.write_sheet_setup($1, 5, 'A4')", [](const Target& t) { return QVector<PgParam>{t.exam}; }},
        {"add_printed_copies", "SELECT voxa.add_printed_copies($1, '{7}', '{0}')",
         [](const Target& t) { return QVector<PgParam>{t.exam}; }},
        {"write_subject_pages", "SELECT voxa.write_subject_pages($1, '{p.png}', ARRAY['\\x01'::bytea])",
         [](const Target& t) { return QVector<PgParam>{t.exam}; }},
        {"store_scanned_page",
         "SELECT * FROM voxa.store_scanned_page($1, 0, 1, 1, 'lot.pdf', 1, decode(repeat('ab', 32), 'hex'), 'PNG', "
         "'{1,0,0,1,0,0}', false, '\\x01')",
         [](const Target& t) { return QVector<PgParam>{t.exam}; }},
        // Copy 1 is printed blank on both exams: only the check of the login stops it.
        {"give_copy_candidate", "SELECT * FROM voxa.give_copy_candidate($1, 1, 'Copie 1')",
         [](const Target& t) { return QVector<PgParam>{t.exam}; }},
        {"file_scanned_page", "SELECT voxa.file_scanned_page($1, 1, 1, 1, '{1,0,0,1,0,0}')",
         [](const Target& t) { return QVector<PgParam>{t.exam}; }},
        {"discard_scanned_page", "SELECT voxa.discard_scanned_page($1, 1)", [](const Target& t) { return QVector<PgParam>{t.exam}; }},
        // The functions' own helpers: no login may call them.
        {"notify_exam", "SELECT voxa.notify_exam($1, 'x')", [](const Target& t) { return QVector<PgParam>{t.exam}; }},
        {"check_text", "SELECT voxa.check_text('x', 'y', 1)", [](const Target&) { return QVector<PgParam>{}; }},
        {"check_number", "SELECT voxa.check_number('x', 1, 0, 2)", [](const Target&) { return QVector<PgParam>{}; }},
        {"check_transform", "SELECT voxa.check_transform('{1,0,0,1,0,0}')", [](const Target&) { return QVector<PgParam>{}; }},
        {"check_image", "SELECT voxa.check_image('x', '\\xffd8ff', '{JPEG}', 10)", [](const Target&) { return QVector<PgParam>{}; }},
        {"check_fields", "SELECT voxa.check_fields('{a,b,c}')", [](const Target&) { return QVector<PgParam>{}; }},
        {"check_questions", "SELECT voxa.check_questions('[]', '{a,b}')", [](const Target&) { return QVector<PgParam>{}; }},
        {"check_candidates", "SELECT voxa.check_candidates('[]', 2)", [](const Target&) { return QVector<PgParam>{}; }},
        {"check_history", "SELECT voxa.check_history('[]', 2)", [](const Target&) { return QVector<PgParam>{}; }},
        {"write_mark_scale", "SELECT voxa.write_mark_scale($1, 20, 50, false, 'Inc', 12)",
         [](const Target& t) { return QVector<PgParam>{t.exam}; }},
        {"write_sheet_pages", "SELECT voxa.write_sheet_pages($1, ARRAY['p1.png', 'p2.png'])",
         [](const Target& t) { return QVector<PgParam>{t.exam}; }},
        {"move_scanned_page", "SELECT voxa.move_scanned_page($1, 1, 1, 2)",
         [](const Target& t) { return QVector<PgParam>{t.exam}; }},
        {"pictures_changed", "SELECT voxa.pictures_changed()", [](const Target&) { return QVector<PgParam>{}; }},
    };
    return calls;
}

// Three logins: prof_a (owner of A), prof_d (owner of B), prof_b (marker of A). prof_b on B's exam
// and prof_d on A's: every function of the schema is refused, no row of the exam is readable,
// the exam is neither listed nor opened, and both exams are left as they were.
TEST_F(ServerSafetyTest, EveryFunctionOnAnExamOfWhichTheLoginIsNoMemberIsRefused)
{
    const ServerAddress other = publish_other();
    const ServerAddress mine = exam.address("prof_a");
    auto a_store = ServerStore::open(mine, {});
    auto b_store = ServerStore::open(other, {});
    ASSERT_TRUE(a_store.ok() && b_store.ok());
    const Target a{exam_id(mine.exam), QString::number((*(*a_store)->read_all()).marks.id(0)), "prof_b", mine.exam};
    const Target b{exam_id(other.exam), QString::number((*(*b_store)->read_all()).marks.id(0)), "prof_e", other.exam};

    // Every function of the schema is in the table: one added later must be tried too.
    auto admin = connect_as("voxa_admin");
    auto functions = admin->exec("SELECT proname FROM pg_proc WHERE pronamespace = 'voxa'::regnamespace");
    ASSERT_TRUE(functions.ok());
    QSet<QString> untried;
    for (int i = 0; i < functions->rows(); ++i)
        untried.insert(functions->text(i, 0));
    untried.remove("my_exams"); // the policies' own: a login's exams, checked below
    for (const Call& call : every_function())
        untried.remove(call.function);
    EXPECT_TRUE(untried.isEmpty()) << QStringList(untried.values()).join(' ').toStdString();
    // Each exam has its scale and pictures, which only its members may read.
    ASSERT_TRUE(admin->exec("INSERT INTO voxa.mark_scales VALUES ($1::int, 20, 1, false, 'Inc'), ($2::int, 40, 1, true, 'Inc')",
                            {a.exam, b.exam})
                    .ok());
    for (const QString& id : {a.exam, b.exam})
        for (const char* sql : {"INSERT INTO voxa.sheet_setups VALUES ($1::int, 9, 'A4')",
                                "INSERT INTO voxa.printed_copies VALUES ($1::int, 1, 0)",
                                "INSERT INTO voxa.subject_pages VALUES ($1::int, 1, 'p1.png', '\\x02')",
                                "INSERT INTO voxa.sheet_pages VALUES ($1::int, 1, 'p1.png')",
                                "INSERT INTO voxa.pages (exam, state, copy, page, source, source_index, hash, format, transform, "
                                "flagged, image) VALUES ($1::int, 0, 1, 1, 'lot.pdf', 1, decode(repeat('cd', 32), 'hex'), 'PNG', "
                                "'{1,0,0,1,0,0}', false, '\\x02')"}) {
            auto inserted = admin->exec(sql, {id});
            ASSERT_TRUE(inserted.ok()) << sql << " " << inserted.message().toStdString();
        }
    const QString a_scaled = snapshot(mine), b_scaled = snapshot(other);

    for (const auto& [login, target] : {std::pair{QString("prof_b"), b}, {QString("prof_d"), a}}) {
        auto pg = connect_as(login);
        for (const Call& call : every_function()) {
            auto done = pg->exec(call.sql, call.params(target));
            EXPECT_FALSE(done.ok()) << login.toStdString() << " " << call.function;
            if (!done.ok()) {
                EXPECT_EQ(done.error().number, server_error::kNotAllowed)
                    << login.toStdString() << " " << call.function << ": " << done.message().toStdString();
            }
        }
        for (const char* sql : {"SELECT count(*) FROM voxa.exams WHERE id = $1", "SELECT count(*) FROM voxa.candidates WHERE exam = $1",
                                "SELECT count(*) FROM voxa.history WHERE exam = $1", "SELECT count(*) FROM voxa.takers WHERE exam = $1",
                                "SELECT count(*) FROM voxa.exam_members WHERE exam = $1",
                                "SELECT count(*) FROM voxa.mark_scales WHERE exam = $1",
                                "SELECT count(*) FROM voxa.sheet_setups WHERE exam = $1",
                                "SELECT count(*) FROM voxa.printed_copies WHERE exam = $1",
                                "SELECT count(*) FROM voxa.subject_pages WHERE exam = $1",
                                "SELECT count(*) FROM voxa.sheet_pages WHERE exam = $1",
                                "SELECT count(*) FROM voxa.pages WHERE exam = $1",
                                "SELECT count(*) FROM unnest(voxa.my_exams()) AS e WHERE e = $1::int"}) {
            auto read = pg->exec(sql, {target.exam});
            ASSERT_TRUE(read.ok()) << sql << " " << read.message().toStdString();
            EXPECT_EQ(read->text(0, 0), "0") << login.toStdString() << " " << sql;
        }
        ServerAddress there = cluster->address(login, target.name);
        auto opened = ServerStore::open(there, {});
        ASSERT_FALSE(opened.ok());
        EXPECT_EQ(opened.error().number, server_error::kExamMissing);
        auto listed = ServerStore::list_exams(there, {});
        ASSERT_TRUE(listed.ok());
        for (const ServerExam& seen : *listed)
            EXPECT_NE(seen.name, target.name) << login.toStdString();
    }
    EXPECT_EQ(snapshot(mine), a_scaled);
    EXPECT_EQ(snapshot(other), b_scaled);
}

// NOTIFY cannot be refused to a login: a member's window trusts no payload, it reads the feed
// after its revision and finds nothing, instead of reading the whole exam again.
TEST_F(ServerSafetyTest, ANonMembersNotificationCostsAMembersWindowOneEmptyFeedRead)
{
    auto window = exam.open("prof_b");
    ASSERT_TRUE(window->select("A1"));
    // The exam's channel, as a member would find it (the outsider cannot read it: it is given here).
    const QString channel = connect_as("voxa_admin")
                                ->exec("SELECT channel FROM voxa.exams WHERE name = $1", {exam.address("prof_a").exam})
                                ->text(0, 0);
    auto outsider = connect_as("prof_e");
    for (const char* payload : {"999999", "takers", ""}) {
        ASSERT_TRUE(outsider->exec("SELECT pg_notify($1, $2)", {channel, QString(payload)}).ok());
        pollfd arrived{window->wake_socket(), POLLIN, 0};
        ASSERT_EQ(::poll(&arrived, 1, 2000), 1) << "the notification never came";
        auto update = window->refresh();
        ASSERT_TRUE(update.ok()) << update.message().toStdString();
        EXPECT_FALSE(update->rows_changed) << "the whole exam was read again for payload '" << payload << "'";
        EXPECT_TRUE(update->cells.isEmpty()) << payload;
        EXPECT_EQ(window->takers(), (QStringList{"", "", ""})) << payload;
    }
}

// The owner adds a login as marker or co-owner, changes its role, removes it; the server checks
// each step, and a removed member's questions are given back.
TEST_F(ServerSafetyTest, AnOwnerAddsAndRemovesMembersAndEachRoleHoldsOnTheServer)
{
    auto owner = exam.open("prof_a");
    const ServerAddress for_e = exam.address("prof_e");
    ASSERT_FALSE(ServerStore::open(for_e, {}).ok());

    ASSERT_OK(owner->set_member("prof_e", false));
    auto marker = exam.open("prof_e");
    ASSERT_NE(marker, nullptr);
    EXPECT_FALSE(marker->is_owner());
    ASSERT_TRUE(marker->select("B2"));
    ASSERT_OK(marker->write_mark(1, 2));
    ASSERT_OK(marker->take_questions(2, 2));
    EXPECT_EQ(marker->add_candidate("Z1").error().number, server_error::kNotAllowed);
    EXPECT_EQ(marker->set_member("prof_c", true).error().number, server_error::kNotAllowed);
    EXPECT_EQ(marker->remove_member("prof_b").error().number, server_error::kNotAllowed);

    ASSERT_OK(owner->set_member("prof_e", true)); // a co-owner now
    auto co_owner = exam.open("prof_e");
    EXPECT_TRUE(co_owner->is_owner());
    ASSERT_OK(co_owner->add_candidate("Z1"));
    auto members = owner->members();
    ASSERT_TRUE(members.ok());
    EXPECT_EQ(*members, (QVector<ExamMember>{{"prof_a", true, true}, {"prof_b", false, false}, {"prof_c", false, false},
                                              {"prof_e", true, false}}));

    // The publisher stays an owner; an unknown login or one without a VOXA role is refused.
    ASSERT_OK(cluster->admin("DO $$ BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'sans_role') "
                             "THEN CREATE ROLE sans_role LOGIN; END IF; END $$"));
    const struct {
        const char* login;
        bool owner;
        const char* message;
    } refusals[] = {
        {"prof_a", false, "Le serveur a refusé l'opération : le compte « prof_a » a publié l'examen : il en reste propriétaire."},
        {"personne", false, "Le serveur a refusé l'opération : le compte « personne » n'existe pas sur ce serveur."},
        {"sans_role", false, "Le serveur a refusé l'opération : le compte « sans_role » n'est pas un compte VOXA "
                              "(rôle voxa_marker ou voxa_owner)."},
    };
    for (const auto& refused : refusals) {
        const Status set = owner->set_member(refused.login, refused.owner);
        ASSERT_FALSE(set.ok()) << refused.login;
        EXPECT_EQ(set.error().description, refused.message);
    }
    EXPECT_FALSE(co_owner->remove_member("prof_a").ok());

    ASSERT_OK(owner->remove_member("prof_e"));
    EXPECT_TRUE(refresh_until(*owner, [&] { return owner->takers() == QStringList{"", "", ""}; }));
    EXPECT_EQ(marker->write_mark(0, 1).error().number, server_error::kNotAllowed);
    EXPECT_FALSE(ServerStore::open(for_e, {}).ok());
    EXPECT_EQ(owner->remove_member("prof_e").error().description, "Le compte prof_e n'est pas membre de cet examen.");
    // Replacing the exam by publishing it again keeps its members.
    auto stored = owner->stored();
    ASSERT_TRUE(stored.ok());
    ASSERT_OK(ServerStore::publish(exam.address("prof_a"), {}, *stored, {}, true));
    EXPECT_NE(exam.open("prof_b"), nullptr);
}

// A marker's own call with a field outside the exam's questions and penalty, or a value that is
// no finite number within ±10⁶, is refused and changes nothing; the bounds themselves are written.
TEST_F(ServerSafetyTest, WriteMarkRefusesAFieldOrAValueNoTeacherCouldType)
{
    auto owner = exam.open("prof_a");
    ASSERT_TRUE(owner->select("A1"));
    const QString a1 = QString::number(owner->table().id(owner->current_row()));
    const QString id = exam_id(exam.address("prof_a").exam);
    auto marker = connect_as("prof_b");
    const struct {
        int field;
        const char* value;
        bool written;
    } cases[] = {
        {0, "7", false},       {-1, "7", false},        {5, "7", false},         {5000, "7", false},
        {1, "NaN", false},     {1, "Infinity", false},  {1, "-Infinity", false}, {1, "1000001", false},
        {2, "-1000001", false}, {1, "1000000", true},   {2, "-1000000", true},   {4, "2", true}, // 4: the penalty
    };
    for (const auto& c : cases) {
        auto stored = owner->stored();
        ASSERT_TRUE(stored.ok());
        const int row = stored->marks.row_of(a1.toLongLong());
        const std::optional<float> before = c.field >= 1 && c.field <= 4 ? stored->marks.number(row, c.field) : std::nullopt;
        auto done = marker->exec("SELECT outcome FROM voxa.write_mark($1, $2, $3, $4, $5, 'clavier', NULL)",
                                 {id, a1, QString::number(c.field),
                                  before ? PgParam(QString::number(*before, 'g', 9)) : PgParam(), QString(c.value)});
        EXPECT_EQ(done.ok() && done->text(0, 0) == "0", c.written) << c.field << " " << c.value << " " << done.message().toStdString();
        if (!c.written && !done.ok()) {
            EXPECT_TRUE(done.error().description.startsWith("Le serveur a refusé l'opération : la ")) << done.message().toStdString();
        }
    }
    auto admin = connect_as("voxa_admin");
    auto marks = admin->exec("SELECT array_lower(marks, 1), array_length(marks, 1), marks::text FROM voxa.candidates WHERE id = $1",
                             {a1});
    ASSERT_TRUE(marks.ok());
    EXPECT_EQ(marks->text(0, 0), "1");
    EXPECT_EQ(marks->text(0, 1), "4");
    EXPECT_EQ(marks->text(0, 2), "{1e+06,-1e+06,NULL,2}");
}

// Another tool left an array that starts at 0, as the old function let a field 0 write: the
// marks are read index by index, never shifted onto the neighbouring question.
TEST_F(ServerSafetyTest, AnArrayThatDoesNotStartAtOneIsReadWithoutShifting)
{
    auto window = exam.open("prof_b");
    ASSERT_TRUE(window->select("A1"));
    const QString a1 = QString::number(window->table().id(window->current_row()));
    ASSERT_OK(cluster->admin("UPDATE voxa.candidates SET marks = '[0:4]={7,1,2,3,NULL}' WHERE id = " + a1));
    auto fresh = exam.open("prof_b");
    ASSERT_TRUE(fresh->select("A1"));
    EXPECT_EQ(fresh->mark(0), 1.0f);
    EXPECT_EQ(fresh->mark(1), 2.0f);
    EXPECT_EQ(fresh->mark(2), 3.0f);
    EXPECT_EQ(fresh->penalty(), std::nullopt);
    ASSERT_OK(cluster->admin("UPDATE voxa.candidates SET marks = '[2:3]={2,3}' WHERE id = " + a1));
    auto later = exam.open("prof_b");
    ASSERT_TRUE(later->select("A1"));
    EXPECT_EQ(later->mark(0), std::nullopt);
    EXPECT_EQ(later->mark(1), 2.0f);
    EXPECT_EQ(later->mark(2), 3.0f);
}

// ±Infinity and NaN set on the server by another tool read as unreadable (listed, counted empty),
// as in a file, never as 0; a mark typed over them is written, as over none.
TEST_F(ServerSafetyTest, InfinityAndNaNReadAsUnreadableAndAreWrittenOver)
{
    auto window = exam.open("prof_b");
    ASSERT_TRUE(window->select("A1"));
    const qint64 a1 = window->table().id(window->current_row());
    ASSERT_OK(cluster->admin(QString("UPDATE voxa.candidates SET marks = '{Infinity,NaN,-Infinity,1e30}' WHERE id = %1").arg(a1)));
    auto store = exam.store("prof_b");
    auto read = store->read_all();
    ASSERT_TRUE(read.ok());
    QStringList odd;
    for (const StoredExam::Odd& o : read->odd_values)
        odd << QString("%1=%2").arg(o.field).arg(o.stored);
    EXPECT_EQ(odd, (QStringList{"1=Infinity", "2=NaN", "3=-Infinity", "4=1e+30"}));
    for (int field = 1; field <= 4; ++field)
        EXPECT_EQ(store->read_mark(a1, field).value(), std::nullopt) << field;

    auto fresh = exam.open("prof_b");
    ASSERT_TRUE(fresh->select("A1"));
    for (int question = 0; question < 3; ++question)
        EXPECT_EQ(fresh->mark(question), std::nullopt) << question;
    EXPECT_EQ(fresh->marked_count(), 0);
    for (int question = 0; question < 3; ++question)
        ASSERT_OK(fresh->write_mark(question, 1));
    ASSERT_OK(fresh->write_penalty(0));
    for (int field = 1; field <= 3; ++field)
        EXPECT_EQ(store->read_mark(a1, field).value(), 1.0f) << field;
    EXPECT_EQ(store->read_mark(a1, 4).value(), 0.0f);
}

// A range far beyond the exam's questions takes the exam's questions only.
TEST_F(ServerSafetyTest, TakingAHugeRangeTakesTheExamsQuestionsOnly)
{
    const QString id = exam_id(exam.address("prof_a").exam);
    auto marker = connect_as("prof_b");
    auto taken = marker->exec("SELECT voxa.take_questions($1, -5, 2000000)", {id});
    ASSERT_TRUE(taken.ok()) << taken.message().toStdString();
    EXPECT_EQ(taken->text(0, 0), "");
    auto held = marker->exec("SELECT string_agg(question::text, ',' ORDER BY question) FROM voxa.takers WHERE exam = $1", {id});
    ASSERT_TRUE(held.ok());
    EXPECT_EQ(held->text(0, 0), "1,2,3");
}

// Publishing copies the file's history: its marks stay credited to whoever typed them in the
// file, not to the login that published.
TEST_F(ServerSafetyTest, PublishedHistoryKeepsTheFilesAuthors)
{
    QTemporaryDir tmp;
    const QString file = tmp.filePath("devoir.mdb");
    Bareme bareme;
    bareme.load({make_question("1", "2"), make_question("2", "3")});
    ASSERT_OK(create_correction_db(bareme, file));
    {
        auto correction = std::move(Correction::open(file)).value();
        ASSERT_OK(correction->add_candidate("D1"));
        ASSERT_OK(correction->write_mark(1, 2));
    }
    auto source = std::move(SqliteStore::open(file)).value();
    auto stored = source->read_all();
    auto history = source->changes_since(0);
    ASSERT_TRUE(stored.ok() && history.ok());
    const ServerAddress where = cluster->address("prof_a", unique_exam_name("Publié"));
    ASSERT_OK(ServerStore::publish(where, {}, *stored, *history, false));
    auto published = std::move(Correction::open(std::move(ServerStore::open(where, {})).value(), QString())).value();
    auto feed = published->history();
    ASSERT_TRUE(feed.ok());
    ASSERT_EQ(feed->size(), history->size());
    for (int i = 0; i < feed->size(); ++i)
        EXPECT_EQ((*feed)[i].author, (*history)[i].author) << i;
    ASSERT_NE(login_name(), "prof_a");
    ASSERT_OK(published->follow_markers());
    ASSERT_TRUE(published->select("D1"));
    EXPECT_EQ(published->marker(published->current_row(), 2), login_name());
}

// A lost reply's session is looked up by process id and start: another session that got the
// same id (here: the id of a live session, with an earlier start) is left alone.
TEST_F(ServerSafetyTest, ALostReplysSessionIsNotConfusedWithALaterOneOfTheSameId)
{
    auto looking = ServerStore::open(exam.address("prof_a"), {});
    auto other = ServerStore::open(exam.address("prof_a"), {});
    ASSERT_TRUE(looking.ok() && other.ok());
    ASSERT_TRUE((*other)->read_all().ok());
    const PgSession live = (*other)->connection().sent_on();
    ASSERT_GT(live.pid, 0);
    ASSERT_FALSE(live.started.isEmpty());
    const PgSession earlier{live.pid, "2000-01-01 00:00:00+00"};
    auto ended = (*looking)->session_ended(earlier);
    ASSERT_TRUE(ended.ok()) << ended.message().toStdString();
    EXPECT_TRUE(*ended); // that session is gone
    EXPECT_TRUE((*other)->connection().alive());
    ASSERT_TRUE((*other)->read_all().ok());
    EXPECT_EQ((*other)->connection().backend_pid(), live.pid) << "the live session was ended";

    auto same = (*looking)->session_ended(live); // the session itself: it is ended
    ASSERT_TRUE(same.ok());
    EXPECT_TRUE(*same);
    EXPECT_FALSE((*other)->connection().alive());
}

// A server installed with the first version of the tables is brought up to this one by running
// schema.sql again: each exam keeps its publisher as owner and those who wrote in it or took
// questions as markers; running it once more changes nothing.
TEST_F(ServerSafetyTest, AServerOfTheFirstVersionIsUpgradedBySchemaSqlAndKeepsItsMarkers)
{
    QFile v1(test_data("server_schema_v1.sql"));
    ASSERT_TRUE(v1.open(QIODevice::ReadOnly));
    ASSERT_OK(cluster->admin("DROP DATABASE IF EXISTS voxa_v1"));
    ASSERT_OK(cluster->admin("CREATE DATABASE voxa_v1"));
    ServerAddress admin = cluster->address("voxa_admin");
    admin.database = "voxa_v1";
    {
        auto pg = std::move(PgConnection::connect(admin, {})).value();
        ASSERT_OK(pg->run_script(v1.readAll()));
        ASSERT_OK(pg->run_script("INSERT INTO voxa.exams (name, owner, field_names, questions) "
                                 "VALUES ('Ancien', 'prof_a', '{Numéro,1,Minoration}', '[{\"Etiquette\": \"1\", \"Valeur\": \"2\"}]');"
                                 "INSERT INTO voxa.candidates (exam, reference, marks) VALUES (1, 'A1', '{1,NULL}');"
                                 "INSERT INTO voxa.history (exam, revision, candidate, reference, field, new_value, author) "
                                 "VALUES (1, 1, 1, 'A1', 1, 1, 'prof_b');"
                                 "INSERT INTO voxa.takers VALUES (1, 1, 'prof_c');"
                                 "UPDATE voxa.exams SET revision = 1;"));
    }
    ServerAddress as_b = cluster->address("prof_b", "Ancien");
    as_b.database = "voxa_v1";
    ASSERT_FALSE(ServerStore::open(as_b, {}).ok()); // version 1: this program asks for the upgrade
    for (int run = 0; run < 2; ++run)
        ASSERT_OK(ServerStore::install_schema(admin, {}));
    auto pg = std::move(PgConnection::connect(admin, {})).value();
    auto members = pg->exec("SELECT string_agg(login || ':' || role, ',' ORDER BY login) FROM voxa.exam_members");
    ASSERT_TRUE(members.ok());
    EXPECT_EQ(members->text(0, 0), "prof_a:owner,prof_b:marker,prof_c:marker");
    EXPECT_EQ(pg->exec("SELECT version FROM voxa.schema_version")->text(0, 0), "3");
    auto marker = ServerStore::open(as_b, {});
    ASSERT_TRUE(marker.ok()) << marker.message().toStdString();
    auto read = (*marker)->read_all();
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read->marks.number(0, 1), 1.0f);
    ServerAddress as_d = as_b;
    as_d.user = "prof_d";
    EXPECT_FALSE(ServerStore::open(as_d, {}).ok()); // never wrote in it
    // The pictures' tables came with the upgrade: the publisher keeps them, its marker reads them.
    ServerAddress as_a = as_b;
    as_a.user = "prof_a";
    auto publisher = ServerStore::open(as_a, {});
    ASSERT_TRUE(publisher.ok()) << publisher.message().toStdString();
    const QByteArray page("\x89PNG\r\n\x1a\n page", 13);
    ASSERT_OK((*publisher)->write_subject_pages({{"p1.png", page}}));
    EXPECT_EQ((*marker)->subject_page("p1.png").value(), page);
}

} // namespace

namespace {

// The encryption asked by default: verified TLS off this machine, libpq's "prefer" on it; a
// choice made in the dialog goes with the address.
TEST(ServerAddressEncryption, VerifiedOffThisMachineAndTheChoiceKeptInTheAddress)
{
    const struct {
        const char* host;
        const char* chosen;
        const char* used;
    } cases[] = {
        {"/tmp/voxa-pg-1", "", "prefer"},   {"localhost", "", "prefer"},         {"LocalHost", "", "prefer"},
        {"127.0.0.1", "", "prefer"},        {"::1", "", "prefer"},               {"db.lycee.fr", "", "verify-full"},
        {"192.0.2.5", "", "verify-full"},   {"127.0.0.2", "", "verify-full"},    {"db.lycee.fr", "require", "require"},
        {"localhost", "verify-full", "verify-full"},
    };
    for (const auto& c : cases) {
        const ServerAddress address{c.host, 5432, "voxa", "m.durand", "Bac", c.chosen};
        EXPECT_EQ(address.effective_sslmode(), c.used) << c.host << " " << c.chosen;
        EXPECT_EQ(ServerAddress::parse(address.url()), address) << address.url().toStdString();
    }
    const ServerAddress chosen{"db.lycee.fr", 5433, "notes", "m.durand", "Bac blanc", "require"};
    EXPECT_EQ(chosen.url(), "postgresql://m.durand@db.lycee.fr:5433/notes?exam=Bac%20blanc&sslmode=require");
    // A weaker mode written in by hand is not taken: the default by host stands.
    EXPECT_EQ(ServerAddress::parse("postgresql://u@db.lycee.fr:5432/notes?exam=Bac&sslmode=disable")->effective_sslmode(),
              "verify-full");
}

// What a client sends first to a server of another machine: libpq's request for TLS, and when the
// server has none, nothing more (the password never goes in clear); "prefer", chosen, goes on.
struct FirstBytes {
    bool asked_tls = false;
    bool went_on_in_clear = false;
};

FirstBytes first_bytes_sent_to(const QString& sslmode)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_addr.s_addr = htonl(0x7f000002); // 127.0.0.2: on this machine, yet not "localhost"
    socklen_t size = sizeof where;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&where), size) != 0 || ::listen(listener, 1) != 0
        || ::getsockname(listener, reinterpret_cast<sockaddr*>(&where), &size) != 0) {
        ADD_FAILURE() << "no listening socket";
        return {};
    }
    FirstBytes seen;
    std::thread server([&] {
        const int client = ::accept(listener, nullptr, nullptr);
        unsigned char request[8] = {};
        if (client >= 0 && ::recv(client, request, 8, MSG_WAITALL) == 8) {
            // SSLRequest: length 8, code 80877103.
            seen.asked_tls = request[3] == 8 && request[4] == 0x04 && request[5] == 0xd2 && request[6] == 0x16 && request[7] == 0x2f;
            (void)::send(client, "N", 1, 0);
            pollfd more{client, POLLIN, 0};
            unsigned char next = 0;
            seen.went_on_in_clear = ::poll(&more, 1, 2000) == 1 && ::recv(client, &next, 1, 0) == 1;
        }
        if (client >= 0)
            ::close(client);
    });
    const ServerAddress address{"127.0.0.2", int(ntohs(where.sin_port)), "voxa", "m.durand", "Bac", sslmode};
    auto connected = PgConnection::connect(address, QString("mot-de-passe"));
    server.join();
    ::close(listener);
    EXPECT_FALSE(connected.ok());
    return seen;
}

TEST(ServerAddressEncryption, AClientAsksAServerOfAnotherMachineForTlsAndStopsWithout)
{
    const FirstBytes by_default = first_bytes_sent_to("");
    EXPECT_TRUE(by_default.asked_tls);
    EXPECT_FALSE(by_default.went_on_in_clear);
    const FirstBytes preferred = first_bytes_sent_to("prefer");
    EXPECT_TRUE(preferred.asked_tls);
    EXPECT_TRUE(preferred.went_on_in_clear);
}

// A password given to a connection is kept in bytes of its own and wiped when it is released;
// from then on the process writes no core dump.
TEST(SessionPassword, HeldInBytesOfItsOwnAndNoCoreDumpWhileHeld)
{
    rlimit core{};
    ASSERT_EQ(::getrlimit(RLIMIT_CORE, &core), 0);
    core.rlim_cur = core.rlim_max;
    ASSERT_EQ(::setrlimit(RLIMIT_CORE, &core), 0);
    const QString typed = "s3cret-pw";
    const Secret held(typed);
    const Secret copy = held;
    EXPECT_STREQ(copy.utf8(), "s3cret-pw");
    EXPECT_NE(copy.utf8(), held.utf8()); // a copy of its own, wiped on its own
    ASSERT_EQ(::getrlimit(RLIMIT_CORE, &core), 0);
    EXPECT_EQ(core.rlim_cur, rlim_t(0));
}

} // namespace
