// The file types as a desktop sees them once the package is installed: the package's MIME
// definitions compiled together with shared-mime-info's own (as dpkg's trigger does under
// /usr/share/mime), nothing else on Qt's search path.
#include "store/sqlite/correction_database.h"
#include "fixtures.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The definitions shipped by shared-mime-info; the test stops at its first check when they are
// absent.
const QString kBaseDefinitions = QStringLiteral("/usr/share/mime/packages/freedesktop.org.xml");

// Runs `program` with `arguments`; its standard output, or a failure of the test.
QString run(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    // Waits up to 60 s. The checks are EXPECTs, so the test goes on after a failure and this
    // returns whatever output there was.
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << ": " << process.readAllStandardError().toStdString();
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

TEST(MimeTypes, CorrectionsByTheirApplicationIdNeverAccessFiles)
{
    ASSERT_TRUE(QFile::exists(kBaseDefinitions)) << "shared-mime-info is missing";
    QTemporaryDir data;
    const QString packages = data.filePath("mime/packages");
    ASSERT_TRUE(QDir().mkpath(packages));
    // Only these two definition files are placed under packages, and update-mime-database compiles
    // that directory alone.
    ASSERT_TRUE(QFile::copy(VOXA_MIME_XML, packages + "/fr.voxa.Voxa.xml"));
    ASSERT_TRUE(QFile::copy(kBaseDefinitions, packages + "/freedesktop.org.xml"));
    run("update-mime-database", {data.filePath("mime")});

    QTemporaryDir files;
    const auto file = [&](const QString& name) { return files.filePath(name); };
    Bareme bareme;
    bareme.load({make_question("Q1", "1;2")});
    ASSERT_TRUE(create_correction_db(bareme, file("maths.mdb")).ok());
    // A correction copied under an unrelated extension must still be typed as a correction, so
    // recognition rests on the content, not the name.
    ASSERT_TRUE(QFile::copy(file("maths.mdb"), file("copie.sauvegarde")));
    QByteArray jet(4096, '\0');
    // 4096 bytes that begin with a 20-byte header. access.bin, which has no .mdb extension, is
    // still expected to be typed as Access, so here too the content decides, and the .mdb
    // extension alone does not make a file a correction.
    jet.replace(0, 20, QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20));
    write_bytes(file("access.mdb"), jet);
    write_bytes(file("access.bin"), jet);
    ASSERT_TRUE(QFile::copy(VOXA_TEST_DATA_DIR "/maths.brm", file("maths.brm")));
    ASSERT_TRUE(QFile::copy(VOXA_TEST_DATA_DIR "/maths.brm", file("bareme sans extension")));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The probe sees only the compiled directory; XDG_DATA_HOME points at a folder that does not
    // exist, so the user's own MIME data cannot take part.
    environment.insert("XDG_DATA_DIRS", data.path());
    environment.insert("XDG_DATA_HOME", data.filePath("no-user-data"));
    const QStringList lines = run(VOXA_MIME_PROBE, {file("maths.mdb"), file("copie.sauvegarde"), file("access.mdb"),
                                                    file("access.bin"), file("maths.brm"), file("bareme sans extension")},
                                  environment)
                                  .split('\n', Qt::SkipEmptyParts);
    QMap<QString, QString> types;
    // Each output line is split at its first tab into the file name and the type.
    for (const QString& line : lines)
        types.insert(line.section('\t', 0, 0), line.section('\t', 1));
    const QMap<QString, QString> expected{
        {"maths.mdb", "application/x-voxa-correction"},
        {"copie.sauvegarde", "application/x-voxa-correction"},
        {"access.mdb", "application/vnd.ms-access"},
        {"access.bin", "application/vnd.ms-access"},
        {"maths.brm", "application/x-voxa-bareme"},
        {"bareme sans extension", "application/x-voxa-bareme"},
    };
    EXPECT_EQ(types, expected);
}

} // namespace
