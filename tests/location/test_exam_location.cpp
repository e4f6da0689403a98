// Exam locations without a window: which store a location opens, the last server used,
// publishing, the .mdb snapshot, the captions, and the passwords a process keeps.
#include "location/exam_location.h"

#include "fixtures.h"
#include "pg_cluster.h"
#include "service_fixture.h"
#include "settings/settings.h"
#include "store/server/server_passwords.h"
#include "util/paths.h"

#include <QSettings>

namespace {

// Binds the status to a reference once, so a call with side effects such as write_mark runs only
// once; on failure the test stops and prints the status's own message. The do/while(0) makes the
// macro a single statement that is safe inside an unbraced if.
#define ASSERT_OK(status) do { const auto& s_ = (status); ASSERT_TRUE(s_.ok()) << s_.message().toStdString(); } while (0)

// Gathers the reference of every row of the correction's table and sorts them, so comparisons do
// not depend on the order a store returns its rows: rows B2 then A1 give {"A1", "B2"}.
QStringList references(const Correction& correction)
{
    QStringList found;
    for (int row = 0; row < correction.table().row_count(); ++row)
        found << correction.table().reference(row);
    found.sort();
    return found;
}

// Empties the user-scope INI settings under "VOXA"/"VOXA", so a value such as ServerHost read by
// one test cannot come from an earlier test.
void clear_settings_store() { QSettings(QSettings::IniFormat, QSettings::UserScope, "VOXA", "VOXA").clear(); }

// Each test of this fixture runs twice, once on a correction file and once on a server exam (see
// the instantiation below); the ServiceFixture is built anew for each run.
class ExamLocation : public testing::TestWithParam<StoreKind> {
protected:
    ServiceFixture exam{GetParam()};

    void SetUp() override
    {
        // The settings are cleared after the fixture is built, so any setting written while
        // building it is gone and later reads see only what the test itself caused.
        ASSERT_TRUE(exam.ready()) << exam.why().toStdString();
        clear_settings_store();
    }
    // The fixture's exam as the menus and the recent files name it.
    QString location() { return GetParam() == StoreKind::File ? exam.open()->path() : exam.address("prof_b").url(); }
};

TEST_P(ExamLocation, ALocationOpensItsOwnStore)
{
    const QString where = location();
    auto opened = open_exam(where);
    ASSERT_OK(opened);
    // The opened correction reports the very string it was opened by as its path, for a file path
    // and for a server URL alike.
    EXPECT_EQ((*opened)->path(), where);
    EXPECT_EQ(references(**opened), QStringList({"A1", "B2"}));
    EXPECT_EQ((*opened)->question_count(), 3);
    // A server that answered is offered by the next server dialog; a file names no server.
    EXPECT_EQ(read_setting(SettingKey::ServerHost), GetParam() == StoreKind::Server ? exam.address("prof_b").host : QString());
}

// Publishing the open correction, then its snapshot back into a file that was already there.
TEST_P(ExamLocation, APublishedExamAndItsSnapshotHoldTheSameCopies)
{
    auto source = open_exam(location());
    ASSERT_OK(source);
    // Selects candidate A1, so write_mark(1, 2.5) sets the mark of question 1 on that candidate's
    // row.
    ASSERT_TRUE((*source)->select("A1"));
    ASSERT_OK((*source)->write_mark(1, 2.5f));
    // Publishing works from a copy of the open correction, not from the correction itself.
    const auto copy = copy_exam(**source);
    ASSERT_OK(copy);

    ServerAddress target = TestCluster::shared()->address("prof_a", unique_exam_name("Publié"));
    // With the last argument false an existing exam of that name is kept: the second publication
    // fails with kExamExists, and only the third, passing true, replaces it.
    ASSERT_OK(publish_exam(*copy, target, {}, false));
    const Status again = publish_exam(*copy, target, {}, false);
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error().number, server_error::kExamExists) << "replaced only when asked";
    ASSERT_OK(publish_exam(*copy, target, {}, true));
    // A successful publication remembers its target host, so the next server dialog offers it.
    EXPECT_EQ(read_setting(SettingKey::ServerHost), target.host);

    auto published = open_exam(target.url());
    ASSERT_OK(published);
    EXPECT_EQ(references(**published), QStringList({"A1", "B2"}));
    ASSERT_TRUE((*published)->select("A1"));
    EXPECT_EQ((*published)->mark(1), 2.5f);

    QTemporaryDir tmp;
    const QString snapshot = tmp.filePath("copie.mdb");
    // The snapshot path already holds a file that is not a correction, plus a stray "-journal"
    // beside it; the snapshot must overwrite the first and remove the second.
    write_bytes(snapshot, "not a correction");
    write_bytes(snapshot + "-journal", "a journal left behind");
    const auto published_copy = copy_exam(**published);
    ASSERT_OK(published_copy);
    ASSERT_OK(write_exam_snapshot(*published_copy, snapshot));
    EXPECT_FALSE(file_exists(snapshot + "-journal"));
    auto reopened = open_exam(snapshot);
    ASSERT_OK(reopened);
    EXPECT_EQ(references(**reopened), QStringList({"A1", "B2"}));
    ASSERT_TRUE((*reopened)->select("A1"));
    EXPECT_EQ((*reopened)->mark(1), 2.5f);
    // The snapshot carries the whole history of the published copy, not just the marks.
    EXPECT_EQ((*reopened)->history()->size(), published_copy->history.size()) << "the history comes along";
}

// Every picture of an exam as one line: setup, copies printed, subject pages, scanned pages with
// their images.
QString pictures_text(const Correction& correction)
{
    // On a failed read the error message becomes the text, so the failure shows up in the string
    // comparison instead of ending the test.
    auto pictures = correction.pictures();
    if (!pictures)
        return pictures.message();
    QString text = QString::number(pictures->setup.exam_id) + u' ' + pictures->setup.paper + u'|';
    // A copy's candidate by reference: each store numbers its candidates its own way.
    const auto candidate = [&](qint64 id) {
        // Linear search by id; an id that matches no row, such as 0 for a copy printed for nobody,
        // is printed as the number itself, giving "2:0".
        for (int row = 0; row < correction.table().row_count(); ++row)
            if (correction.table().id(row) == id)
                return correction.table().reference(row);
        return QString::number(id);
    };
    for (const PrintedCopy& copy : pictures->copies)
        text += QStringLiteral("%1:%2 ").arg(copy.copy).arg(candidate(copy.candidate));
    for (const SubjectPage& page : pictures->subject)
        text += u'|' + page.name + u'=' + QString::fromLatin1(page.bytes);
    // The sheet pages are joined in stored order; the test stores p2.gif before p1.gif to show the
    // order is kept rather than sorted.
    text += QStringLiteral("|feuille ") + pictures->sheet_pages.join(u',');
    for (const ScannedPage& page : pictures->pages) {
        // Each page's image is read separately by its id; if that read fails, its message stands
        // in the line where the bytes would be.
        auto bytes = pictures->page_bytes(page.id);
        text += QStringLiteral("|%1 c%2 p%3 %4#%5 %6 %7 %8 %9=%10")
                    .arg(int(page.state)).arg(page.copy).arg(page.page).arg(page.source).arg(page.source_index)
                    .arg(QString::fromLatin1(page.format)).arg(page.transform[4]).arg(page.flagged)
                    .arg(QString::fromLatin1(page.hash.left(2)))
                    .arg(bytes ? QString::fromLatin1(*bytes) : bytes.message());
    }
    return text;
}

TEST_P(ExamLocation, ThePicturesGoWithAPublicationAndASnapshot)
{
    {
        // The pictures are written straight into prof_a's store inside this block, so that store
        // handle is destroyed before the exam is opened again by its location.
        auto owner = exam.store("prof_a");
        const auto stored = owner->read_all();
        ASSERT_OK(stored);
        // Row 1 must be B2, so that copy 1 below is printed for B2's id.
        ASSERT_EQ(stored->marks.reference(1), "B2");
        // The id has its top bit set; the expected text prints it as 9223372036854775813, so each
        // store must keep it as an unsigned 64-bit value.
        ASSERT_OK(owner->write_sheet_setup({0x8000'0000'0000'0005ULL, "A4"}));
        // Copy 2 is printed for candidate 0, that is for no candidate.
        ASSERT_OK(owner->add_printed_copies({{1, stored->marks.id(1)}, {2, 0}}));
        ASSERT_OK(owner->write_subject_pages({{"p1.gif", "GIF89a sujet 1"}, {"p2.gif", "GIF89a sujet 2"}}));
        ASSERT_OK(owner->write_sheet_pages({"p2.gif", "p1.gif"}));
        ScannedPage page;
        page.copy = page.page = 1;
        page.source = "lot.pdf";
        page.source_index = 3;
        page.format = "JPEG";
        page.transform[4] = 12.5;
        // Two images are stored for the same copy and page; both are kept, and the expected text
        // shows them with states 0 and 1.
        for (const char* image : {"\xff\xd8\xff" "copie 1 page 1", "\xff\xd8\xff" "copie 1 page 1 encore"}) {
            page.hash = QByteArray(32, 'c');
            page.hash[1] = char('0' + page.source_index); // "c3", "c4"
            page.bytes = image;
            ASSERT_OK(owner->store_scanned_page(page));
            // The source index goes from 3 to 4, giving "lot.pdf#3" and "lot.pdf#4" and the hash
            // prefixes c3 and c4.
            ++page.source_index;
        }
    }
    // The images begin as a GIF and a JPEG do (ÿØÿ: a JPEG's first bytes read as Latin-1).
    const QString expected = "9223372036854775813 A4|1:B2 2:0 |p1.gif=GIF89a sujet 1|p2.gif=GIF89a sujet 2|feuille p2.gif,p1.gif"
                             "|0 c1 p1 lot.pdf#3 JPEG 12.5 0 c3=ÿØÿcopie 1 page 1"
                             "|1 c1 p1 lot.pdf#4 JPEG 12.5 0 c4=ÿØÿcopie 1 page 1 encore";
    auto source = open_exam(location());
    ASSERT_OK(source);
    // Checked before publishing, so a mismatch further on points at the publication or the
    // snapshot, not at the setup.
    ASSERT_EQ(pictures_text(**source), expected);
    const auto copy = copy_exam(**source);
    ASSERT_OK(copy);
    ServerAddress target = TestCluster::shared()->address("prof_a", unique_exam_name("Publié"));
    ASSERT_OK(publish_exam(*copy, target, {}, false));
    auto published = open_exam(target.url());
    ASSERT_OK(published);
    EXPECT_EQ(pictures_text(**published), expected);

    QTemporaryDir tmp;
    const QString snapshot = tmp.filePath("copie.mdb");
    const auto published_copy = copy_exam(**published);
    ASSERT_OK(published_copy);
    ASSERT_OK(write_exam_snapshot(*published_copy, snapshot));
    auto reopened = open_exam(snapshot);
    ASSERT_OK(reopened);
    // The original, the published exam and the reopened snapshot must all give the same text.
    EXPECT_EQ(pictures_text(**reopened), expected);
}

// A copy printed for a candidate deleted since names no one once published: the server numbers
// the candidates anew, and the old number could be another candidate's there.
TEST_P(ExamLocation, ACopyWhoseCandidateWasDeletedNamesNoOneOncePublished)
{
    // Opens prof_a's correction directly, whichever store kind this run uses.
    auto source = exam.open("prof_a");
    ASSERT_TRUE(source);
    Correction& owner = *source;
    ASSERT_OK(owner.add_candidate("C3"));
    // Returns the id of the row holding the reference, or -1 when no row holds it.
    const auto id_of = [](const Correction& correction, const QString& reference) {
        for (int row = 0; row < correction.table().row_count(); ++row)
            if (correction.table().reference(row) == reference)
                return correction.table().id(row);
        return qint64(-1);
    };
    ASSERT_OK(owner.add_printed_copies({{1, id_of(owner, "B2")}, {2, id_of(owner, "C3")}}));
    ASSERT_TRUE(owner.select("C3"));
    // C3 is deleted after copy 2 was printed for it, so copy 2 still holds an id that no candidate
    // has.
    ASSERT_OK(owner.delete_current());
    const auto copy = copy_exam(owner);
    ASSERT_OK(copy);
    ServerAddress target = TestCluster::shared()->address("prof_a", unique_exam_name("Publié"));
    ASSERT_OK(publish_exam(*copy, target, {}, false));
    auto published = open_exam(target.url());
    ASSERT_OK(published);
    const auto copies = (*published)->printed_copies();
    ASSERT_OK(copies);
    ASSERT_EQ(copies->size(), 2);
    // B2's copy follows B2 to the id the server gave it, looked up in the published exam and not
    // in the source.
    EXPECT_EQ((*copies)[0].candidate, id_of(**published, "B2"));
    // The deleted candidate's copy is stored with candidate 0.
    EXPECT_EQ((*copies)[1].candidate, 0);
}

// Names the two runs "File" and "Server" in the test names.
INSTANTIATE_TEST_SUITE_P(BothStores, ExamLocation, testing::Values(StoreKind::File, StoreKind::Server),
                         [](const auto& info) { return info.param == StoreKind::File ? "File" : "Server"; });

TEST(ExamLocationRefusals, EachErrorNamesTheLocation)
{
    QTemporaryDir tmp;
    const QString text = tmp.filePath("notes.mdb");
    write_bytes(text, "Ceci n'est pas une correction.\r\n");
    const QString missing = tmp.filePath("absent.mdb");
    TestCluster* cluster = TestCluster::shared();
    // This test needs the shared cluster even for its file cases.
    ASSERT_NE(cluster, nullptr);
    const QString no_exam = cluster->address("prof_a", "Aucun examen de ce nom").url();
    const struct {
        const char* name;
        QString location;
        bool is_file;
    } cases[] = {{"another file", text, true}, {"missing file", missing, true}, {"no such exam", no_exam, false}};
    // Three refusals: a text file that is not a correction, a file that does not exist, and a
    // server with no exam of that name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto opened = open_exam(c.location);
        ASSERT_FALSE(opened.ok());
        // The error's source is exactly the location string that was passed in.
        EXPECT_EQ(opened.error().source, c.location);
        if (c.is_file) {
            // For files the separate check refuses them as well; a server address is not checked
            // this way.
            EXPECT_FALSE(check_correction_file(c.location).ok());
        }
    }
    EXPECT_FALSE(file_exists(missing)) << "nothing is made where nothing was";
    EXPECT_EQ(file_bytes(text), "Ceci n'est pas une correction.\r\n") << "nothing is written in another file";
}

TEST(ExamLocationRefusals, ACorrectionFilePassesTheCheck)
{
    ServiceFixture exam(StoreKind::File);
    ASSERT_TRUE(exam.ready());
    EXPECT_TRUE(check_correction_file(exam.open()->path()).ok());
}

TEST(ExamLocationCaptions, AnAddressByItsExamAndLoginAFileByItsPath)
{
    const QString address = "postgresql://prof_a@lycee.example:5432/voxa?exam=Maths%202nde";
    const QString file = "/home/prof/2024/maths.mdb";
    // The exam name comes from the URL's exam parameter, percent-decoded ("Maths%202nde" gives
    // "Maths 2nde"); for a file it is the file name without folder or extension.
    EXPECT_EQ(location_name(address), "Maths 2nde");
    EXPECT_EQ(location_name(file), "maths");
    // A server caption is the exam name, then login@host; the port and database are left out.
    EXPECT_EQ(location_caption(address), "Maths 2nde — prof_a@lycee.example");
    EXPECT_EQ(location_caption(file), file);
    EXPECT_EQ(recent_caption(address), "Maths 2nde — prof_a@lycee.example");
    EXPECT_EQ(recent_caption(file), folder_and_name(file));
    EXPECT_EQ(opening_context(address), "Impossible d'ouvrir l'examen Maths 2nde — prof_a@lycee.example");
    EXPECT_EQ(opening_context(file), "Erreur lors de la lecture du fichier : " + file);
}

class LastServer : public testing::Test {
protected:
    // The settings are cleared both before and after each test, so a remembered server cannot leak
    // into other tests.
    Settings settings;
    void SetUp() override { clear_settings_store(); }
    void TearDown() override { clear_settings_store(); }
};

TEST_F(LastServer, TheSettingThenTheRecentExamsThenTheLocalDefault)
{
    // With nothing stored: no host, port 5432, database "voxa", the user's login name, and no
    // exam.
    EXPECT_EQ(last_server(settings), (ServerAddress{{}, 5432, "voxa", login_name(), {}, {}})) << "nothing used yet";

    settings.add_recent_file("/home/prof/maths.mdb", RecentCorrection);
    settings.add_recent_file("postgresql://prof_b@lycee.example:5433/notes?exam=Physique", RecentCorrection);
    settings.add_recent_file("/home/prof/svt.mdb", RecentCorrection);
    // The newest recent server address wins even though a file was added after it; its host, port,
    // database, user and exam are all parsed from the URL.
    EXPECT_EQ(last_server(settings), (ServerAddress{"lycee.example", 5433, "notes", "prof_b", "Physique", {}}));

    remember_server(ServerAddress{"serveur.lycee", 6543, "voxa2", "prof_c", "Chimie", {}});
    // A remembered server takes precedence over the recent list, and its exam is dropped.
    EXPECT_EQ(last_server(settings), (ServerAddress{"serveur.lycee", 6543, "voxa2", "prof_c", {}, {}}))
        << "the server, without the exam";

    const struct {
        const char* port;
        const char* user;
        int expected_port;
        QString expected_user;
    } cases[] = {{"0", "prof_c", 5432, "prof_c"}, {"65536", "prof_c", 5432, "prof_c"}, {"x", "", 5432, login_name()},
                 {"65535", "", 65535, login_name()}};
    // Ports 0 and 65536 lie outside 1..65535 and "x" is not a number, so each falls back to 5432;
    // 65535 is kept. An empty user falls back to the login name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port);
        write_setting(SettingKey::ServerPort, c.port);
        write_setting(SettingKey::ServerUser, c.user);
        const ServerAddress offered = last_server(settings);
        EXPECT_EQ(offered.port, c.expected_port);
        EXPECT_EQ(offered.user, c.expected_user);
    }
}

TEST_F(LastServer, AnExportIsProposedBesideTheLastCorrectionFile)
{
    // The loop builds its own Settings for each case, so the recent lists of one case do not pile
    // up into the next.
    settings.values().BasePath = "/home/prof/base";
    const QString server = "postgresql://prof_a@lycee.example:5432/voxa?exam=Maths%202nde";
    const struct {
        const char* name;
        QStringList recent; // oldest first
        QString location;
        QString folder;
        QString file_name;
    } cases[] = {
        {"a file", {}, "/home/prof/2024/maths.mdb", "/home/prof/2024", "maths.txt"},
        {"a server exam, no file opened", {server}, server, "/home/prof/base", "Maths 2nde.txt"},
        {"a server exam after files", {"/home/prof/old/a.mdb", "/home/prof/new/b.mdb", server}, server, "/home/prof/new",
         "Maths 2nde.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Settings own;
        own.values().BasePath = "/home/prof/base";
        for (const QString& recent : c.recent)
            own.add_recent_file(recent, RecentCorrection);
        // A file location proposes its own folder and name with the given extension (maths.txt). A
        // server exam proposes the folder of the newest recent file, or BasePath when no file was
        // opened, and takes the exam's name.
        const auto request = export_request("Exportation", "fichier texte (*.txt)", "txt", c.location, own);
        EXPECT_EQ(request.initial_dir, c.folder);
        EXPECT_EQ(request.initial_name, c.file_name);
        EXPECT_FALSE(request.must_exist);
        EXPECT_TRUE(request.confirm_overwrite);
    }
}

TEST(ServerPasswordsTest, OnePasswordPerServerAndLoginForThisObjectOnly)
{
    const ServerAddress maths{"lycee.example", 5432, "voxa", "prof_a", "Maths", {}};
    ServerAddress physics = maths;
    physics.exam = "Physique";
    physics.sslmode = "require";
    ServerAddress other_login = maths;
    other_login.user = "prof_b";
    ServerAddress other_port = maths;
    other_port.port = 5433;

    ServerPasswords passwords;
    // Passwords are keyed by host, port and login only: the exam and the sslmode do not matter,
    // but another login or another port finds nothing.
    EXPECT_EQ(passwords.find(maths), nullptr);
    passwords.remember(maths, QString("secret-a"));
    ASSERT_NE(passwords.find(physics), nullptr) << "another exam of the same server";
    EXPECT_STREQ(passwords.find(physics)->utf8(), "secret-a");
    EXPECT_EQ(passwords.find(other_login), nullptr);
    EXPECT_EQ(passwords.find(other_port), nullptr);

    ServerPasswords another_process;
    // Each ServerPasswords object holds its own passwords; a second one starts empty.
    EXPECT_EQ(another_process.find(maths), nullptr) << "nothing shared";

    passwords.remember(physics, QString("secret-b"));
    // Remembering through physics replaces the password found through maths, because both
    // addresses share the same key.
    EXPECT_STREQ(passwords.find(maths)->utf8(), "secret-b") << "a new password replaces the old one";
    passwords.forget(physics);
    // Forgetting through one address forgets it for every address with the same key.
    EXPECT_EQ(passwords.find(maths), nullptr);
}

} // namespace
