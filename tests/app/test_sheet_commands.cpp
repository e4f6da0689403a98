// The answer sheets' commands of the real program, run without any display: what they print, their
// exit status, and what they leave in the correction.
#include "fixtures.h"
#include "read_only_file.h"
#include "scan_fixture.h"
#include "sheets_exam.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace sheets_test;

namespace {

// status is -1 when the process did not end normally, for example after a signal; otherwise it is
// the exit code.
struct Ran {
    int status = -1;
    QString out, err;
};

// `lang`: the user's language, when the test reads numbers written in it; `disk`: the size its
// files may reach, as on a disk that fills up.
Ran voxa(const QStringList& arguments, const QString& lang = {}, qint64 disk = 0)
{
    QProcess process;
    if (disk > 0)
        process.setChildProcessModifier([disk] { FileSizeLimit::in_child(disk); });
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The display variables are removed so the program runs as on a machine without a screen.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    if (!lang.isEmpty()) {
        // LC_ALL would override LANG, so it is dropped before the language is set.
        environment.remove(QStringLiteral("LC_ALL"));
        environment.insert(QStringLiteral("LANG"), lang);
    }
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(VOXA_EXECUTABLE), arguments);
    // Each run is given up to two minutes.
    EXPECT_TRUE(process.waitForFinished(120000)) << arguments.join(' ').toStdString();
    Ran run;
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

// The text is trimmed first, so a trailing newline does not leave an empty last line.
QString last_line(const QString& text) { return text.trimmed().split(u'\n').last(); }

class SheetCommands : public testing::Test {
protected:
    QTemporaryDir dir;
    // dir is declared before exam, so the directory exists when make_exam builds the correction in
    // it.
    QString exam = make_exam(dir.path(), QStringLiteral("maths"));
    QString path(const char* name) { return dir.filePath(QString::fromLatin1(name)); }
};

TEST_F(SheetCommands, PrintThenImportTwiceWithoutADisplay)
{
    const Ran named = voxa({"--imprimer-copies", exam, "-o", path("copies.pdf")});
    EXPECT_EQ(named.status, 0) << named.err.toStdString();
    // Without --copies, one copy is printed for each of the three candidates. The two blank copies
    // below bring the printed total to 5.
    EXPECT_EQ(named.out, "Copies imprimées : 3\n");
    const Ran blank = voxa({"--imprimer-copies", exam, "--copies", "2", "-o", path("vierges.pdf")});
    EXPECT_EQ(blank.status, 0) << blank.err.toStdString();
    EXPECT_EQ(blank.out, "Copies imprimées : 2\n");
    EXPECT_EQ(open_exam(exam)->printed_copies()->size(), 5);

    // Only copies.pdf is rasterised at 200 dpi and scanned, giving 6 pages, two for each of the
    // three copies.
    scan_test::write_scan_pdf(path("scans.pdf"), scan_test::rasterise(path("copies.pdf"), 200), 200);
    const Ran first = voxa({"--importer-scans", exam, path("scans.pdf")});
    EXPECT_EQ(first.status, 0) << first.err.toStdString();
    EXPECT_EQ(last_line(first.out),
              "Pages classées : 6 ; versos blancs : 0 ; déjà importées : 0 ; doublons : 0 ; autre examen : 0 ; non reconnues : 0");
    // The same scan imported again files nothing new: all 6 pages count as already imported and
    // the stored count stays 6.
    const Ran again = voxa({"--importer-scans", exam, path("scans.pdf")});
    EXPECT_EQ(again.status, 0) << again.err.toStdString();
    EXPECT_EQ(last_line(again.out),
              "Pages classées : 0 ; versos blancs : 0 ; déjà importées : 6 ; doublons : 0 ; autre examen : 0 ; non reconnues : 0");
    EXPECT_EQ(open_exam(exam)->scanned_pages()->size(), 6);
}

// The pages of a blank copy filed, the copy holds a candidate "Copie N" until the teacher names it;
// a blank copy not scanned has none.
TEST_F(SheetCommands, AnImportGivesTheBlankCopiesScannedTheirCandidates)
{
    ASSERT_EQ(voxa({"--imprimer-copies", exam, "--copies", "2", "-o", path("vierges.pdf")}).status, 0);
    // mid(0, 2) keeps only the two pages of the first blank copy, so only that copy gets a
    // candidate.
    scan_test::write_scan_pdf(path("scans.pdf"), scan_test::rasterise(path("vierges.pdf"), 200).mid(0, 2), 200);
    const Ran run = voxa({"--importer-scans", exam, path("scans.pdf")});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    const QStringList lines = run.out.trimmed().split(u'\n');
    EXPECT_EQ(lines.mid(lines.size() - 2),
              (QStringList{"Copies à identifier : 1",
                           "Pages classées : 2 ; versos blancs : 0 ; déjà importées : 0 ; doublons : 0 ; autre examen : 0 ; "
                           "non reconnues : 0"}));
    auto correction = open_exam(exam);
    ASSERT_TRUE(correction);
    EXPECT_EQ(correction->references(), candidates().mid(0, 3) + QStringList{"Copie 1"});
    const QVector<PrintedCopy> copies = correction->printed_copies().value();
    ASSERT_EQ(copies.size(), 2);
    // The new candidate is the fourth row of the table, index 3. The unscanned second copy keeps
    // candidate 0.
    EXPECT_EQ(copies[0].candidate, correction->table().id(3));
    EXPECT_EQ(copies[1].candidate, 0);
}

TEST_F(SheetCommands, AnotherExamsScansEndWithStatus3AndTheirExamNamed)
{
    const QString other = make_exam(dir.path(), QStringLiteral("autre"), 1);
    ASSERT_EQ(voxa({"--imprimer-copies", exam, "--copies", "1", "-o", path("a.pdf")}).status, 0);
    ASSERT_EQ(voxa({"--imprimer-copies", other, "-o", path("b.pdf")}).status, 0);
    scan_test::write_scan_pdf(path("scans.pdf"), scan_test::rasterise(path("b.pdf"), 200), 200);
    const Ran run = voxa({"--importer-scans", exam, path("scans.pdf")});
    // Status 3 marks an import that ran but filed none of these pages, since both belong to the
    // other exam.
    EXPECT_EQ(run.status, 3) << run.err.toStdString();
    EXPECT_EQ(last_line(run.out),
              "Pages classées : 0 ; versos blancs : 0 ; déjà importées : 0 ; doublons : 0 ; autre examen : 2 ; non reconnues : 0");
    const QString other_id = QString::number(open_exam(other)->sheet_setup()->exam_id);
    EXPECT_TRUE(run.err.contains("Pages d'un autre examen (numéro " + other_id + ")")) << run.err.toStdString();
    EXPECT_TRUE(open_exam(exam)->scanned_pages()->isEmpty());
}

TEST_F(SheetCommands, ErrorsEndWithStatus2AndAFrenchMessage)
{
    write_bytes(path("notes.pdf"), "Nom;Note\n");
    // A named pipe would block a reader for ever, so the import has to refuse it without reading.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("tube.pdf")).constData(), 0600), 0);
    ASSERT_EQ(voxa({"--imprimer-copies", exam, "--copies", "1", "-o", path("a.pdf")}).status, 0);
    const struct {
        const char* name;
        QStringList arguments;
        QString says;
    } cases[] = {
        {"not a PDF", {"--importer-scans", exam, path("notes.pdf")}, "ni un PDF, ni un TIFF"},
        {"a pipe, read for ever", {"--importer-scans", exam, path("tube.pdf")},
         path("tube.pdf") + " : « tube.pdf » n'est pas un fichier ordinaire (un tube ou un périphérique) : il ne peut pas être importé."},
        {"no correction", {"--importer-scans", path("absente.mdb"), path("notes.pdf")}, "absente.mdb"},
        {"no scanned file", {"--importer-scans", exam}, "--importer-scans demande un seul fichier scanné"},
        {"no output", {"--imprimer-copies", exam}, "--imprimer-copies demande le PDF à écrire"},
        {"copies out of range", {"--imprimer-copies", exam, "--copies", "0", "-o", path("b.pdf")}, "entre 1 et 2000"},
        {"both", {"--imprimer-copies", exam, "--importer-scans", exam, "-o", path("b.pdf")}, "ne vont pas ensemble"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Ran run = voxa(c.arguments);
        // Every refusal ends with status 2, prints nothing on standard output and explains itself
        // on standard error.
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
        EXPECT_TRUE(run.err.contains(c.says)) << run.err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(path("b.pdf")));
    EXPECT_EQ(open_exam(exam)->printed_copies()->size(), 1);
    EXPECT_TRUE(open_exam(exam)->scanned_pages()->isEmpty());
}

// The marked copies given back from the command line: a folder of one PDF per candidate, or one
// PDF for the class; a candidate without a scanned page is named and ends with status 3.
TEST_F(SheetCommands, ExportsTheMarkedCopiesToAFolderOrOneFile)
{
    ASSERT_EQ(voxa({"--imprimer-copies", exam, "-o", path("copies.pdf")}).status, 0);
    scan_test::write_scan_pdf(path("scans.pdf"), scan_test::rasterise(path("copies.pdf"), 150), 150);
    ASSERT_EQ(voxa({"--importer-scans", exam, path("scans.pdf")}).status, 0);
    {
        auto correction = open_exam(exam);
        // The mark is written in its own scope, so the correction is closed before the program
        // opens it.
        ASSERT_TRUE(correction->select("MARTIN Paul") && correction->write_mark(2, 1.5f).ok());
    }
    // An output ending in '/' is a folder holding one PDF per candidate, named after them. The
    // French language makes the mark print with a decimal comma, as "1,5".
    const Ran folder = voxa({"--exporter-copies", exam, "-o", path("rendues/")}, "fr_FR.UTF-8");
    EXPECT_EQ(folder.status, 0) << folder.err.toStdString();
    EXPECT_EQ(folder.out, "Copies corrigées écrites : 3\n");
    EXPECT_EQ(QDir(path("rendues")).entryList(QDir::Files), (QStringList{"BERNARD Léa.pdf", "DUPONT Marie.pdf", "MARTIN Paul.pdf"}));
    QProcess text;
    // Extracts only page 2, as raw text, to standard output.
    text.start("pdftotext", {"-raw", "-f", "2", "-l", "2", path("rendues/MARTIN Paul.pdf"), "-"});
    ASSERT_TRUE(text.waitForFinished(60000));
    // Page 2 holds Q3 alone.
    EXPECT_EQ(QString::fromUtf8(text.readAllStandardOutput()).trimmed(), "1,5 / 2");

    ASSERT_TRUE(open_exam(exam)->add_candidate("ROUX Inès").ok());
    const Ran one = voxa({"--exporter-copies", exam, "--commentaires", "-o", path("classe.pdf")});
    // A candidate with no scanned page gives status 3, but the three other copies are still
    // written.
    EXPECT_EQ(one.status, 3);
    EXPECT_EQ(one.out, "Copies corrigées écrites : 3\n");
    EXPECT_TRUE(one.err.contains("Sans page scannée : ROUX Inès\n")) << one.err.toStdString();
    EXPECT_TRUE(QFile::exists(path("classe.pdf")));
    // Without a trailing '/', the output is one file for the class, not a folder.
    EXPECT_FALSE(QFileInfo(path("classe.pdf")).isDir());

    // The commands refused are export without -o, --commentaires with an import, and --copies with
    // an export. Each must fail with status 2 and name an option.
    for (const QStringList& refused : {QStringList{"--exporter-copies", exam}, QStringList{"--commentaires", "--importer-scans", exam, path("scans.pdf")},
                                       QStringList{"--exporter-copies", exam, "--copies", "2", "-o", path("x")}}) {
        const Ran run = voxa(refused);
        EXPECT_EQ(run.status, 2) << refused.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains("--exporter-copies") || run.err.contains("--imprimer-copies")) << run.err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(path("x")));
}

TEST(SheetCommandsHelp, NamesBothCommands)
{
    const Ran run = voxa({"--help"});
    EXPECT_EQ(run.status, 0);
    for (const char* option : {"--imprimer-copies <correction.mdb>", "--copies <N>", "-o <copies.pdf>", "--importer-scans <correction.mdb>",
                               "--exporter-copies <correction.mdb>", "--commentaires"})
        EXPECT_TRUE(run.out.contains(QString::fromUtf8(option))) << option;
}

TEST(SheetCommandsManPage, DescribesBothCommandsAndTheirStatus)
{
    // The manual is read as its source text, where hyphens are written escaped as "\-".
    const QString man = QString::fromUtf8(file_bytes(QStringLiteral(VOXA_MAN_PAGE)));
    for (const char* text : {"voxa \\-\\-imprimer\\-copies", "voxa \\-\\-importer\\-scans", "voxa \\-\\-exporter\\-copies",
                             "Pages classées : F ; versos blancs : B ; déjà importées : K ; doublons : D ; autre examen : A ; non reconnues : U",
                             "3 when some pages were doubles"})
        EXPECT_TRUE(man.contains(QString::fromUtf8(text))) << text;
}

// The disk fills up at the third page of four: the error names the correction, and the blank copy
// whose pages were filed before it still gets its candidate.
TEST_F(SheetCommands, AnErrorHalfWayNamesTheCorrectionAndTheCopiesFiledKeepTheirCandidates)
{
    ASSERT_EQ(voxa({"--imprimer-copies", exam, "--copies", "2", "-o", path("vierges.pdf")}).status, 0);
    scan_test::write_scan_pdf(path("scans.pdf"), scan_test::rasterise(path("vierges.pdf"), 200), 200);
    // size_full_after gives a size limit that is reached once 2 pages have been filed, and 0 or
    // less when none can be found.
    const qint64 full = size_full_after(exam, path("scans.pdf"), 2);
    ASSERT_GT(full, 0);
    const Ran run = voxa({"--importer-scans", exam, path("scans.pdf")}, {}, full);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.err.contains(exam + " : Erreur de lecture ou d'écriture du fichier.")) << run.err.toStdString();
    // The message names the correction being written, not the scan file being read.
    EXPECT_FALSE(run.err.contains("scans.pdf")) << run.err.toStdString();
    // Standard output still reports the blank copy whose pages were filed before the disk filled.
    EXPECT_EQ(run.out, "Copies à identifier : 1\n");
    auto correction = open_exam(exam);
    ASSERT_TRUE(correction);
    EXPECT_EQ(correction->scanned_pages()->size(), 2);
    EXPECT_EQ(correction->references(), candidates().mid(0, 3) + QStringList{"Copie 1"});
}

TEST_F(SheetCommands, ACorrectionReadOnlyIsTheFileNamed)
{
    ASSERT_EQ(voxa({"--imprimer-copies", exam, "--copies", "1", "-o", path("vierge.pdf")}).status, 0);
    scan_test::write_scan_pdf(path("scans.pdf"), scan_test::rasterise(path("vierge.pdf"), 200), 200);
    const ReadOnlyFile read_only(exam);
    // Where the file cannot be made read-only, for example when running as a superuser, the test
    // is skipped rather than failed.
    if (!read_only.held())
        GTEST_SKIP() << "the file cannot be made read-only here";
    const Ran run = voxa({"--importer-scans", exam, path("scans.pdf")});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.err.contains(exam + " : Le fichier est en lecture seule.")) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("scans.pdf")) << run.err.toStdString();
}

// A PDF the renderer complains about at every step: none of its English lines, one French line.
TEST_F(SheetCommands, TheRenderersOwnMessagesAreNeverPrinted)
{
    ASSERT_EQ(voxa({"--imprimer-copies", exam, "--copies", "1", "-o", path("vierge.pdf")}).status, 0);
    write_bytes(path("abîmé.pdf"), scan_test::broken_pdf(2000));
    const Ran run = voxa({"--importer-scans", exam, path("abîmé.pdf")});
    EXPECT_EQ(run.status, 3);
    // The unreadable page is reported exactly once, in French.
    EXPECT_EQ(run.err.count("Page illisible, page 1 : La page 1 est illisible (abîmée ou incomplète).\n"), 1) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("Error")) << run.err.toStdString();
    // Fewer than three lines on standard error, so no renderer lines slip through beside the
    // French one.
    EXPECT_LT(run.err.count(u'\n'), 3) << run.err.toStdString();
    EXPECT_EQ(last_line(run.out),
              "Pages classées : 0 ; versos blancs : 0 ; déjà importées : 0 ; doublons : 0 ; autre examen : 0 ; non reconnues : 1");
}

} // namespace
