// The command line, the start-up with a file, and where the help document is found.
#include "app/app_state.h"
#include "app/command_line.h"
#include "app/form_choix_init.h"
#include "app/frm_splash.h"
#include "app/help.h"
#include "app/start_up.h"
#include "bareme/bareme_file.h"
#include "windows/editor/form_bareme.h"
#include "store/sqlite/correction_database.h"
#include "windows/marking/form_correction.h"
#include "db_fixtures.h"
#include "fixtures.h"
#include "scripted_dialogs.h"
#include "test_env.h"
#include "visible_windows.h"
#include "windows/common/app_icon.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(CommandLine, TakesOneOptionalFileMadeAbsolute)
{
    const struct {
        QStringList arguments;
        QString file;
        bool error;
    } cases[] = {
        {{"voxa"}, {}, false},
        {{"voxa", "/classes/maths.mdb"}, "/classes/maths.mdb", false},
        {{"voxa", "maths.brm"}, QDir::current().absoluteFilePath("maths.brm"), false},
        {{"voxa", "a.brm", "b.mdb"}, {}, true},
        {{"voxa", "--inconnue"}, {}, true},
        {{"voxa", "-x", "maths.brm"}, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const CommandLine line = read_command_line(c.arguments);
        EXPECT_EQ(line.file, c.file);
        // An error is signalled only by a non-empty error text, and the file is then left empty.
        EXPECT_EQ(!line.error.isEmpty(), c.error) << line.error.toStdString();
    }
}

TEST(Help, FoundBesideTheProgramOrInTheInstalledDocumentation)
{
    QTemporaryDir prefix;
    const QString bin = prefix.filePath(VOXA_TEST_BINDIR);
    const QString beside = bin + "/doc/VOXA.HTM";
    const QString installed = prefix.filePath(VOXA_TEST_DOCDIR "/VOXA.HTM");
    ASSERT_TRUE(QDir().mkpath(bin));
    // With no document anywhere, the path beside the program is still returned, so a message can
    // name it.
    EXPECT_EQ(find_help_document(bin), beside) << "found nowhere: the place beside the program is named";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(installed).path()));
    write_bytes(installed, "<html></html>");
    // Both sides are made canonical, so two spellings of the same path, such as through a symbolic
    // link, still match.
    EXPECT_EQ(QFileInfo(find_help_document(bin)).canonicalFilePath(), QFileInfo(installed).canonicalFilePath());
    ASSERT_TRUE(QDir().mkpath(bin + "/doc"));
    write_bytes(beside, "<html></html>");
    // Once both copies exist, the one beside the program wins over the installed one.
    EXPECT_EQ(find_help_document(bin), beside) << "a build's own copy comes first";
}

TEST(AppIcon, TheWindowsShowTheInstalledIconAtEverySize)
{
    EXPECT_EQ(app_icon().availableSizes(),
              QList<QSize>({{16, 16}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}}));
}

// Notes which windows were on screen when each message was shown.
class WatchingDialogs : public ScriptedDialogs {
public:
    // Holds one list of class names per message, in the order the messages were asked.
    QList<QStringList> windows_at_message;
    Answer ask(const Message& message) override
    {
        QStringList classes;
        for (QWidget* window : visible_windows())
            classes << window->metaObject()->className();
        windows_at_message << classes;
        // The snapshot is taken before the scripted answer, so it shows what was on screen when
        // the message appeared.
        return ScriptedDialogs::ask(message);
    }
};

class StartUpTest : public testing::Test {
protected:
    AppState state;
    QTemporaryDir tmp;
    WatchingDialogs dialogs;

    QString path(const QString& name) const { return tmp.filePath(name); }

    // Builds a one-question bareme on a white 200×100 page, writes it as maths.brm, creates
    // maths.mdb from it and fills in two candidates. Each test starts from these files.
    void SetUp() override
    {
        QImage page(200, 100, QImage::Format_RGB32);
        page.fill(Qt::white);
        ASSERT_TRUE(page.save(path("page1.bmp"), "BMP"));
        Bareme bareme;
        bareme.load({make_question("Q1", "1;2", false, path("page1.bmp"), {10, 10, 150, 80})});
        ASSERT_TRUE(write_bareme_file(bareme, path("maths.brm")).ok());
        ASSERT_TRUE(create_correction_db(bareme, path("maths.mdb")).ok());
        auto db = open_correction_db(path("maths.mdb"));
        ASSERT_TRUE(db.ok());
        ASSERT_TRUE(fill_candidates(**db, 2).ok());
    }

    // The program's start with `file`, up to the splash closing on a click.
    void start_with(const QString& file)
    {
        start_up(state, file);
        auto* splash = only_visible<frmSplash>();
        ASSERT_NE(splash, nullptr);
        EXPECT_TRUE(dialogs.messages.empty()) << "nothing is opened before the splash closes";
        QTest::mouseClick(splash, Qt::LeftButton, {}, QPoint(5, 5));
        // settle lets the queued opening of the file run before the caller looks at the windows.
        settle();
    }

    void close_all()
    {
        // The visible list is read again after each close, because closing one window can bring
        // back another, such as the menu.
        while (QWidget* window = visible_windows().value(0)) {
            window->close();
            settle();
        }
    }
};

TEST_F(StartUpTest, ABaremeOpensInTheEditorAndTheMenuComesBackAfter)
{
    start_with(path("maths.brm"));
    auto* editor = only_visible<Form_bareme>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->bareme_file(), path("maths.brm"));
    EXPECT_TRUE(editor->isMaximized());
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(" | ").toStdString();
    editor->close();
    settle();
    EXPECT_NE(only_visible<Form_choix_init>(), nullptr);
    close_all();
}

TEST_F(StartUpTest, ACorrectionOpensInTheMarkingWindow)
{
    // Renamed: the file's content decides, as for a file the desktop recognised by it.
    ASSERT_TRUE(QFile::copy(path("maths.mdb"), path("copie de maths.dat")));
    for (const QString name : {"maths.mdb", "copie de maths.dat"}) {
        SCOPED_TRACE(name.toStdString());
        start_with(path(name));
        auto* marking = only_visible<Form_correction>();
        ASSERT_NE(marking, nullptr);
        EXPECT_EQ(marking->correction_path(), path(name));
        EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(" | ").toStdString();
        // The windows are closed before the next name, so only_visible finds that name's own
        // window.
        close_all();
    }
}

TEST_F(StartUpTest, AMissingOrForeignFileIsSaidAndTheMenuStays)
{
    // The file is 4096 bytes with a fixed 20-byte header at the start and zeros after it.
    QByteArray jet(4096, '\0');
    jet.replace(0, 20, QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20));
    write_bytes(path("access.mdb"), jet);
    write_bytes(path("notes.txt"), "Q1;Q2\r\n");
    const struct {
        QString file;
        QString message;
    } cases[] = {
        {path("absent.brm"), "Barême introuvable : \r\n" + path("absent.brm")},
        {path("absent.mdb"), "Erreur lors de la lecture du fichier : " + path("absent.mdb") + "\r\nFichier introuvable."},
        {path("access.mdb"), "Erreur lors de la lecture du fichier : " + path("access.mdb") + "\r\nFormat de base de données non reconnu."},
        {path("notes.txt"), "Erreur lors de la lecture du fichier : " + path("notes.txt") + "\r\nFormat de base de données non reconnu."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        // Both records are cleared for each case, so index 0 is always this case's message.
        dialogs.messages.clear();
        dialogs.windows_at_message.clear();
        start_with(c.file);
        ASSERT_EQ(dialogs.messages.size(), 1u);
        // Only the menu was visible when the message came, so the error is shown after the splash,
        // not over it.
        EXPECT_EQ(dialogs.windows_at_message[0], QStringList{"Form_choix_init"}) << "the splash has gone, the menu is there";
        EXPECT_TRUE(dialogs.texts()[0].startsWith(c.message)) << dialogs.texts()[0].toStdString();
        EXPECT_EQ(dialogs.messages[0].icon, UserDialogs::Icon::Critical);
        EXPECT_NE(only_visible<Form_choix_init>(), nullptr);
        close_all();
    }
    // The file's bytes are compared after all the cases, so a failed open must leave the file
    // untouched.
    EXPECT_EQ(file_bytes(path("access.mdb")), jet) << "a foreign file is never written";
}

} // namespace
