/*
 * Tests the program's settings in the user's INI store for VOXA. Each of the two kinds of
 * recent-file list holds five entries, and single keys are read and written either by group and
 * name or by SettingKey. A Settings object loads AppSettings with defaults and lenient number
 * parsing and saves them on demand, while its recent files are written at once. It also tests the
 * base folder chosen on a first run, the checking and storing of the settings dialog's texts, and
 * that the run has its own HOME. SettingsTest empties the store before and after each test, so no
 * keys leak between tests.
 */
#include "settings/settings.h"
#include "settings/settings_check.h"

#include "util/app_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include "util/numbers.h"
#include <QSettings>
#include "test_env.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

namespace {

class SettingsTest : public testing::Test {
protected:
    void SetUp() override { store().clear(); }
    void TearDown() override { store().clear(); }
    // One static QSettings on the same store the code under test uses. Calling sync() each time
    // writes its own changes and reloads whatever other QSettings objects have written to the file
    // since.
    static QSettings& store()
    {
        static QSettings settings(QSettings::IniFormat, QSettings::UserScope, "VOXA", "VOXA");
        settings.sync();
        return settings;
    }
    // Slots are numbered from 1 to 5; an empty slot reads as an empty string.
    static QStringList list(const RecentFiles& files)
    {
        QStringList entries;
        for (int n = 1; n <= 5; ++n)
            entries << files.get(n, RecentCorrection);
        return entries;
    }

    // A new Settings for each test, not loaded until the test calls load().
    Settings settings;
};

TEST_F(SettingsTest, RecentFileLists)
{
    const struct {
        const char* name;
        QStringList before;
        const char* added;
        QStringList after;
    } cases[] = {
        {"duplicate moves up", {"A", "B", "C", "", ""}, "C", {"C", "A", "B", "", ""}},
        {"full list drops the oldest", {"A", "B", "C", "D", "E"}, "F", {"F", "A", "B", "C", "D"}},
        {"last entry moves up", {"A", "B", "C", "D", "E"}, "E", {"E", "A", "B", "C", "D"}},
        {"first entry stays", {"A", "B", "C", "", ""}, "A", {"A", "B", "C", "", ""}},
        {"case counts", {"a.mdb", "", "", "", ""}, "A.mdb", {"A.mdb", "a.mdb", "", "", ""}},
        {"empty list", {"", "", "", "", ""}, "A", {"A", "", "", "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecentFiles files;
        // Filling the slots with set lets each case start from any list, gaps included.
        for (int n = 1; n <= 5; ++n)
            files.set(n, RecentCorrection, c.before[n - 1]);
        // add puts the name in slot 1, removes an earlier equal entry, shifts the rest down, and
        // drops slot 5's entry when the list is full. Names are compared case-sensitively, so
        // a.mdb and A.mdb are both kept.
        files.add(c.added, RecentCorrection);
        EXPECT_EQ(list(files), c.after);
        EXPECT_EQ(files.get(1, RecentBareme), QString()) << "the other list is untouched";
    }
}

TEST_F(SettingsTest, UnknownKindsChangeNothing)
{
    RecentFiles files;
    // Kinds other than RecentBareme and RecentCorrection are ignored by add and read as empty by
    // get, and neither named list changes.
    files.add("A", 2);
    files.add("B", -1);
    EXPECT_EQ(files.get(1, 2), QString());
    EXPECT_EQ(files.get(1, RecentBareme), QString());
    EXPECT_EQ(files.get(1, RecentCorrection), QString());
}

TEST_F(SettingsTest, GetAndSaveSetting)
{
    EXPECT_EQ(get_setting("VOXA", "Candidats", "Fichier de liste", "none"), QString("none"));
    save_setting("VOXA", "Candidats", "Fichier de liste", "/home/prof/liste.txt");
    EXPECT_EQ(get_setting("VOXA", "Candidats", "Fichier de liste", "none"), QString("/home/prof/liste.txt"));
    // read_setting with CandidateListFile reads the same key as group Candidats, name Fichier de
    // liste.
    EXPECT_EQ(read_setting(SettingKey::CandidateListFile), QString("/home/prof/liste.txt"));
}

TEST_F(SettingsTest, FirstRunUsesDefaultsAndWritesFifteenKeys)
{
    // With an empty store, load falls back on the defaults: the program's folder as base, 10 for
    // the largest penalty, 5 and 0 for the score bounds, and empty recent lists.
    settings.load();
    const AppSettings& s = settings.values();
    EXPECT_EQ(s.BasePath, program_dir());
    EXPECT_EQ(s.MinoMax, 10);
    EXPECT_EQ(s.ValMax, 5.0f);
    EXPECT_EQ(s.ValMin, 0.0f);
    EXPECT_EQ(settings.recent_file(1, RecentBareme), QString());

    settings.save();
    store().sync();
    // There are 15 keys: two under Application, three under Limitations and five for each of the
    // two recent lists. Numbers are written with a space in front where a sign would go, as " 10".
    EXPECT_EQ(store().allKeys().size(), 15);
    const struct {
        const char* key;
        QString value;
    } expected[] = {
        {"Application/path", program_dir()},
        {"Application/Répertoire de base", program_dir()},
        {"Limitations/Minoration maximale", " 10"},
        {"Limitations/Score maximal par question", " 5"},
        {"Limitations/Score minimal par question", " 0"},
        {"Fichiers récents/Barême 1", ""},
        {"Fichiers récents/Correction 5", ""},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.key);
        EXPECT_EQ(store().value(QString::fromUtf8(e.key)).toString(), e.value);
    }
}

// An installed program's folder (/usr/bin) is not the teacher's: the base folder then starts in
// their documents.
TEST(DefaultBaseFolder, TheProgramsFolderOnlyWhenItCanHoldTheirFiles)
{
    QTemporaryDir tmp;
    const QString documents = "/home/prof/Documents";
    EXPECT_EQ(default_base_dir(tmp.path(), documents), tmp.path());
    EXPECT_EQ(default_base_dir(tmp.path() + "/absent", documents), documents);
    // The superuser could write into the locked folder, so the call would not fall back to
    // documents; that case is skipped.
    if (geteuid() != 0) { // the superuser writes anywhere
        const QString locked = tmp.path() + "/bin";
        ASSERT_TRUE(QDir().mkdir(locked));
        ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        EXPECT_EQ(default_base_dir(locked, documents), documents);
        // Write permission is given back so the temporary folder can be removed.
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}

TEST_F(SettingsTest, StoredValuesAreReadLeniently)
{
    const struct {
        const char* mino;
        const char* max;
        int16_t mino_max;
        float val_max;
    } cases[] = {
        {"12.5", " 5", 12, 5}, {"13.5", " 20", 14, 20}, {" 25", "abc", 25, 0},
        {"40000", "2 5", 10, 25}, {"-40000", " 2.5", 10, 2.5f}, {"1e400", "7", 10, 7},
        {"-32768", "1", -32768, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mino);
        // Worked cases: 12.5 reads as 12 and 13.5 as 14, halves going to the even neighbour.
        // 40000, -40000 and 1e400 fall outside int16_t, so the default 10 is used, not the
        // previous case's 25, while -32768 fits. For the score, "abc" gives 0, "2 5" gives 25 with
        // the space dropped, and " 2.5" gives 2.5.
        write_setting(SettingKey::MinoMax, c.mino);
        write_setting(SettingKey::ValMax, c.max);
        settings.load();
        EXPECT_EQ(settings.values().MinoMax, c.mino_max);
        EXPECT_EQ(settings.values().ValMax, c.val_max);
    }
}

TEST_F(SettingsTest, RecentFilesSurviveASaveAndLoad)
{
    settings.load();
    // add_recent_file writes the entry to the store at once; the other values reach the store only
    // through save.
    settings.add_recent_file("/home/prof/maths.brm", RecentBareme);
    settings.add_recent_file("/home/prof/maths.mdb", RecentCorrection);
    settings.add_recent_file("/home/prof/physique.mdb", RecentCorrection);
    settings.values().BasePath = "/home/prof";
    settings.save();
    store().sync();
    EXPECT_EQ(store().value(QString::fromUtf8("Fichiers récents/Correction 2")).toString(), "/home/prof/maths.mdb");

    // Written at once, without waiting for the menu to save: a program killed now keeps it.
    settings.add_recent_file("/tmp/other.mdb", RecentCorrection);
    settings.values().BasePath = "/tmp";
    // load reads back what save wrote, so BasePath returns to /home/prof. The recent list already
    // holds /tmp/other.mdb at the top, pushing the others down.
    settings.load();
    EXPECT_EQ(settings.recent_file(1, RecentBareme), QString("/home/prof/maths.brm"));
    EXPECT_EQ(settings.recent_file(1, RecentCorrection), QString("/tmp/other.mdb"));
    EXPECT_EQ(settings.recent_file(2, RecentCorrection), QString("/home/prof/physique.mdb"));
    EXPECT_EQ(settings.recent_file(3, RecentCorrection), QString("/home/prof/maths.mdb"));
    EXPECT_EQ(settings.recent_file(4, RecentCorrection), QString());
    EXPECT_EQ(settings.values().BasePath, QString("/home/prof")) << "the other settings wait for the menu";
}

TEST_F(SettingsTest, TwoSettingsShareNothing)
{
    Settings other;
    settings.values().ValMax = 20;
    settings.values().BasePath = "/home/prof";
    settings.add_recent_file("/home/prof/maths.mdb", RecentCorrection);
    EXPECT_EQ(other.values().ValMax, 5.0f);
    EXPECT_EQ(other.values().BasePath, QString());
    // other took no recent files from the store when it was made. Its load picks up the entry that
    // settings wrote at once, but ValMax stays 5 because settings was never saved.
    EXPECT_EQ(other.recent_file(1, RecentCorrection), QString()) << "read from the store only when loaded";
    other.load();
    EXPECT_EQ(other.recent_file(1, RecentCorrection), QString("/home/prof/maths.mdb"));
    EXPECT_EQ(other.values().ValMax, 5.0f) << "the values wait for a save";
}

TEST(SettingsCheck, NumberTexts)
{
    const struct {
        const char* text;
        bool accepted;
    } cases[] = {
        {"100", true}, {"0", true}, {" 10", true}, {"  5", true}, {"10%", true}, {"12.7", true}, {"2 5", true},
        {"2,5", true}, {"12 points", true}, {"101", false}, {"-1", false}, {"", false}, {"   ", false},
        {" .5", false}, {"abc", false}, {"99999999999999999999", false}, {"007", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // With the range 0 to 100, the cases show leading spaces and text after the digits ("10%",
        // "12.7", "12 points", "2 5", "2,5") accepted. Refused are a first non-space that is not a
        // digit, a minus sign, empty or blank text, and any value past 100 however many digits it
        // has.
        EXPECT_EQ(check_number_text(c.text, 0, 100), c.accepted);
    }
}

TEST_F(SettingsTest, ChecksInOrderThenStores)
{
    QTemporaryDir dir;
    const QString list = dir.filePath("liste.txt");
    QFile(list).open(QIODevice::WriteOnly);
    const SettingsTexts good{dir.path(), list, " 0", " 20", " 10"};
    const struct {
        const char* name;
        SettingsTexts texts;
        const char* message;
    } cases[] = {
        {"missing base", {dir.path() + "/absent", "nowhere", "x", "x", "x"}, "Le répertoire de base n'existe pas"},
        {"missing list", {dir.path(), dir.filePath("absent.txt"), "x", "x", "x"}, "Le fichier de candidats n'existe pas"},
        {"minimum", {dir.path(), "", "-1", "x", "x"}, "Valeur minimale incorrecte"},
        {"maximum", {dir.path(), "", "0", "101", "x"}, "Valeur maximale incorrecte"},
        {"penalty", {dir.path(), "", "0", "5", "   "}, "pourcentage de minoration incorrect"},
        {"all good", good, ""},
        {"empty list accepted", {dir.path(), "", "0", "5", "10"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // check_settings returns the first failing message in this order: base folder, candidate
        // list, minimum, maximum, penalty; it returns an empty string when all pass. The first
        // case has every field wrong yet gets only the base folder's message, and an empty list
        // file name passes.
        EXPECT_EQ(check_settings(c.texts), QString::fromUtf8(c.message));
    }

    const struct {
        SettingsTexts texts;
        float val_min, val_max;
        int mino_max;
    } stores[] = {
        {good, 0, 20, 10},
        {{dir.path(), "", "2.5", "2 5", "10%"}, 2.5f, 25, 10},
        {{dir.path(), "", "2,5", "12 points", "12.7"}, 2, 12, 12},
    };
    for (const auto& s : stores) {
        SCOPED_TRACE(s.texts.val_max.toStdString());
        // store_settings sets the values and the store from the texts. "2 5" gives 25, "10%" gives
        // 10, "2,5" stops at the comma for 2, and "12.7" gives 12, cut rather than rounded. The
        // list file is stored as typed, and MinoMax is stored as signed_text writes it.
        store_settings(settings, s.texts);
        EXPECT_EQ(settings.values().ValMin, s.val_min);
        EXPECT_EQ(settings.values().ValMax, s.val_max);
        EXPECT_EQ(settings.values().MinoMax, s.mino_max);
        EXPECT_EQ(settings.values().BasePath, dir.path());
        EXPECT_EQ(read_setting(SettingKey::CandidateListFile), s.texts.cand_file);
        EXPECT_EQ(read_setting(SettingKey::MinoMax), signed_text(s.mino_max));
    }
    settings.load();
}

TEST(TestEnvironment, SettingsGoToAHomeMadeForThisRun)
{
    const QString home = QString::fromLocal8Bit(qgetenv("HOME"));
    const passwd* user = getpwuid(getuid());
    ASSERT_NE(user, nullptr);
    // The settings tests clear the store, so this checks that HOME, XDG_CONFIG_HOME and the
    // QSettings file all point into a home made for the run rather than the user's own.
    EXPECT_NE(home, QString::fromLocal8Bit(user->pw_dir)) << "the user's own home folder";
    EXPECT_TRUE(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")).startsWith(home + u'/'));
    const QSettings settings(QSettings::IniFormat, QSettings::UserScope, "VOXA", "VOXA");
    EXPECT_TRUE(settings.fileName().startsWith(home + u'/')) << settings.fileName().toStdString();
}

} // namespace
