/*
 * Checks the path helpers against tables of cases. The cases cover splitting a path in either
 * separator style into file, folder and base name, relative and short forms, and rebuilding full
 * paths from stored ones. They also cover file existence, the login name when USER and USERNAME
 * are missing, export file names made from exam names, and distinct display names for files whose
 * base names clash. Each table loop adds a SCOPED_TRACE or a streamed message, so a failure names
 * its case.
 */
#include "util/paths.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include "test_env.h"

#include <gtest/gtest.h>

namespace {

// One row: the path given and the file name, folder and base name expected from it; the base stops
// at the first dot, so "a.b.brm" gives "a" and ".hidden" gives "".
struct PieceCase {
    const char* path;
    const char* file;
    const char* dir;
    const char* base;
};

TEST(Paths, PiecesOfAPath)
{
    // The last separator of either kind splits, as the mixed "/home/prof\\mixed/x.y" row shows. A
    // trailing separator leaves an empty file name, and a drive root folder is just "C:".
    const PieceCase cases[] = {
        {"C:\\exams\\maths.brm", "maths.brm", "C:\\exams", "maths"},
        {"C:\\maths.brm", "maths.brm", "C:", "maths"},
        {"maths.brm", "maths.brm", "", "maths"},
        {"C:\\exams\\", "", "C:\\exams", ""},
        {"C:\\exams\\a.b.brm", "a.b.brm", "C:\\exams", "a"},
        {"C:\\exams\\.hidden", ".hidden", "C:\\exams", ""},
        {"/home/prof/exams/maths.brm", "maths.brm", "/home/prof/exams", "maths"},
        {"/home/prof\\mixed/x.y", "x.y", "/home/prof\\mixed", "x"},
        {"", "", "", ""},
    };
    for (const PieceCase& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(file_name(c.path), QString(c.file));
        EXPECT_EQ(dir_name(c.path), QString(c.dir));
        EXPECT_EQ(file_base_name(c.path), QString(c.base));
    }
}

// The results are always written with "\\", whatever the input's separators. Each ".." climbs one
// folder from the base file's own folder: from C:\exams\june to C:\p1.jpg takes two. A different
// drive gives "" because no relative form exists.
TEST(Paths, RelativePath)
{
    const struct {
        const char* base;
        const char* target;
        const char* expected;
    } cases[] = {
        {"C:\\exams\\june\\maths.brm", "C:\\exams\\june\\p1.jpg", "p1.jpg"},
        {"C:\\exams\\june\\maths.brm", "C:\\exams\\june\\scans\\p1.jpg", "scans\\p1.jpg"},
        {"C:\\exams\\june\\maths.brm", "C:\\exams\\images\\p1.jpg", "..\\images\\p1.jpg"},
        {"C:\\exams\\june\\maths.brm", "C:\\p1.jpg", "..\\..\\p1.jpg"},
        {"C:\\exams\\june\\maths.brm", "D:\\p1.jpg", ""},
        // Directory names compare exactly, case included.
        {"C:\\Exams\\a.brm", "C:\\exams\\p.jpg", "..\\exams\\p.jpg"},
        // This platform's paths: the result is in the stored form, with "\".
        {"/home/prof/june/maths.brm", "/home/prof/june/scans/p1.jpg", "scans\\p1.jpg"},
        {"/home/prof/june/maths.brm", "/home/prof/images/p1.jpg", "..\\images\\p1.jpg"},
        {"maths.brm", "p1.jpg", "p1.jpg"}, // two bare names share the empty directory
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " -> " + c.target);
        EXPECT_EQ(relative_path(c.base, c.target), QString(c.expected));
    }
}

// The abcdefg/abcdef pair puts the cut between an eleven-character folder prefix, which becomes
// "..", and a ten-character one, which stays. The separator of the input is kept, as
// "../maths.brm" shows.
TEST(Paths, ShortPath)
{
    const struct {
        const char* path;
        const char* expected;
    } cases[] = {
        {"C:\\Documents\\maths.brm", "..\\maths.brm"},
        {"C:\\doc\\maths.brm", "C:\\doc\\maths.brm"},
        {"C:\\abcdefg\\x.brm", "..\\x.brm"},
        {"C:\\abcdef\\x.brm", "C:\\abcdef\\x.brm"},
        {"C:\\a\\b\\c\\d", "C:\\a\\b\\c\\d"}, // 11 characters: unchanged whatever it holds
        {"abcdefghijkl", "abcdefghijkl"},
        {"/home/prof/maths.brm", "../maths.brm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(short_path(c.path), QString(c.expected));
    }
}

// Only the last folder and the file name are kept, with the input's separator. The first two rows
// share a file name, so the folder is what tells them apart; a root or bare path comes back whole.
TEST(Paths, FolderAndName)
{
    const struct {
        const char* path;
        const char* expected;
    } cases[] = {
        {"/home/prof/4eB/DS3 Mathématiques 4eB.mdb", "4eB/DS3 Mathématiques 4eB.mdb"},
        {"/home/prof/4eC/DS3 Mathématiques 4eB.mdb", "4eC/DS3 Mathématiques 4eB.mdb"},
        {"C:\\Classes\\4eB\\ds3.mdb", "4eB\\ds3.mdb"},
        {"/ds3.mdb", "/ds3.mdb"},
        {"ds3.mdb", "ds3.mdb"},
        {"4eB/ds3.mdb", "4eB/ds3.mdb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(folder_and_name(QString::fromUtf8(c.path)), QString::fromUtf8(c.expected));
    }
}

// Backslashes in a stored relative path become "/" once joined to the folder. Drive, UNC and
// rooted forms, including a lower-case "c:/", come back unchanged. A colon inside a name such as
// "scan 10:30.jpg" is not taken for a drive.
TEST(Paths, StoredPathsBecomeFullAgainstTheirDirectory)
{
    const struct {
        const char* dir;
        const char* stored;
        const char* expected;
    } cases[] = {
        {"/home/prof/june", "p1.jpg", "/home/prof/june/p1.jpg"},
        {"/home/prof/june", "scans\\p1.jpg", "/home/prof/june/scans/p1.jpg"},
        {"/home/prof/june", "..\\images\\p1.jpg", "/home/prof/june/../images/p1.jpg"},
        {"/home/prof/june", "", "/home/prof/june/"},
        {"/home/prof/june", "D:\\p1.jpg", "D:\\p1.jpg"},
        {"/home/prof/june", "\\\\server\\p1.jpg", "\\\\server\\p1.jpg"},
        {"/home/prof/june", "/srv/p1.jpg", "/srv/p1.jpg"},
        {"/home/prof/june", "scan 10:30.jpg", "/home/prof/june/scan 10:30.jpg"},
        {"/home/prof/june", "scans\\10:30.jpg", "/home/prof/june/scans/10:30.jpg"},
        {"/home/prof/june", "c:/p1.jpg", "c:/p1.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(full_path_from_stored(c.dir, c.stored), QString(c.expected));
    }
}

// A folder counts as existing; the empty path does not.
TEST(Paths, FileExists)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_TRUE(file_exists(dir.path()));
    EXPECT_FALSE(file_exists(dir.filePath("missing.brm")));
    EXPECT_FALSE(file_exists(""));
}

// A session started without USER nor USERNAME (a service, some shells run as root) still names
// its writer: the account of the process, as `id -un` gives it.
TEST(Paths, LoginNameWithoutTheUsualVariables)
{
    // Both variables are saved so the test leaves the environment as it found it; a null array
    // marks one that was unset.
    const QByteArray user = qgetenv("USER"), username = qgetenv("USERNAME");
    // With USER set, its value is the answer.
    qputenv("USER", "prof");
    EXPECT_EQ(login_name(), "prof");
    qunsetenv("USER");
    qunsetenv("USERNAME");
    // Once both variables are gone, the name must match the process account that `id -un` prints.
    QProcess id;
    id.start("id", {"-un"});
    ASSERT_TRUE(id.waitForFinished());
    const QString account = QString::fromLocal8Bit(id.readAllStandardOutput()).trimmed();
    EXPECT_FALSE(account.isEmpty());
    EXPECT_EQ(login_name(), account);
    qputenv("USER", user);
    qputenv("USERNAME", username);
    // qputenv sets even an empty value, so a variable that was unset before is removed again.
    if (username.isNull())
        qunsetenv("USERNAME");
    if (user.isNull())
        qunsetenv("USER");
}

// An exam's name as the name an export proposes.
TEST(Paths, FileNameForAName)
{
    // Leading and trailing spaces and dots are dropped, and each separator, tab or character
    // forbidden in file names becomes "-". A name with nothing left gives "export".
    const std::pair<const char*, const char*> cases[] = {
        {"Devoir commun 3e", "Devoir commun 3e"},
        {"Bac blanc 2026/2027", "Bac blanc 2026-2027"},
        {"../../etc/passwd", "-..-etc-passwd"},
        {"a\\b:c*d?e\"f<g>h|i", "a-b-c-d-e-f-g-h-i"},
        {"  .cachée. ", "cachée"},
        {"tab\there", "tab-here"},
        {"...", "export"},
        {"", "export"},
    };
    // The name itself is streamed into the message, so a failing row is identified.
    for (const auto& [name, made] : cases)
        EXPECT_EQ(file_name_for(QString::fromUtf8(name)), QString::fromUtf8(made)) << name;
}

// Corrections named by their base name, or where base names clash by the shortest ending of
// their path that no other of the clash shares.
TEST(Paths, DistinctNames)
{
    // Paths whose base names are unique keep just the base name, without extension. Clashing paths
    // take the shortest ending unique within the clash, joined with "/" even for Windows paths.
    // "a/x" and "b/x" need two folders while "y/bac" needs one. Two identical paths, having no
    // unique ending, both get one folder.
    const struct {
        QStringList paths;
        QStringList names;
    } cases[] = {
        {{"/home/a/dupont.mdb", "/home/b/martin.mdb"}, {"dupont", "martin"}},
        {{"/c/2nde1/bac.mdb", "/c/2nde2/bac.mdb", "/c/2nde3/bac.mdb"}, {"2nde1/bac", "2nde2/bac", "2nde3/bac"}},
        {{"/a/x/bac.mdb", "/b/x/bac.mdb", "/c/y/bac.mdb", "/c/y/autre.mdb"}, {"a/x/bac", "b/x/bac", "y/bac", "autre"}},
        {{"C:\\profs\\Dupont\\bac.mdb", "C:\\profs\\Martin\\bac.mdb"}, {"Dupont/bac", "Martin/bac"}},
        {{"/x/bac.mdb", "/x/bac.mdb"}, {"x/bac", "x/bac"}},
        {{"bac.mdb", "/y/bac.mdb"}, {"bac", "y/bac"}},
        {{}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(distinct_names(c.paths), c.names) << c.paths.join(", ").toStdString();
}

} // namespace
