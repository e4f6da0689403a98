/*
 * Sets up what every fuzz target shares: one QCoreApplication, dialogs that answer at once, and a
 * temporary scratch folder where inputs become files. fuzz_init must run before fuzz_path or
 * fuzz_file, which both use the folder it creates. fuzz_fail prints the reason and aborts the
 * process.
 */
#include "fuzz_support.h"

#include "util/user_dialogs.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace {

// Every question answered "No", every file dialog cancelled: a fuzz run never waits.
class SilentDialogs : public UserDialogs {
public:
    Answer ask(const Message& message) override
    {
        // A message offering only Ok gets Ok, and any other gets No.
        return message.buttons == Buttons::Ok ? Answer::Ok : Answer::No;
    }
    QString open_file(const FileRequest&) override { return {}; }
    QStringList open_files(const FileRequest&) override { return {}; }
    QString save_file(const FileRequest&) override { return {}; }
    bool open_document(const QString&) override { return false; }
    bool start_program(const QString&) override { return false; }
};

QTemporaryDir* scratch = nullptr;

} // namespace

void fuzz_init()
{
    // Static because QCoreApplication keeps references to argc and argv for its whole life.
    static int argc = 1;
    static char name[] = "voxa_fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    // Test mode points standard paths at test locations, away from the user's own settings and
    // data.
    QStandardPaths::setTestModeEnabled(true);
    // One line per damaged picture would slow the run and bury its report.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*=false"));
    static SilentDialogs silent;
    install_dialogs(&silent);
    // The scratch folder lasts the whole process, and every input file is written into it.
    scratch = new QTemporaryDir;
}

QString fuzz_path(const QString& name) { return scratch->filePath(name); }

QString fuzz_file(const QString& name, const uint8_t* data, size_t size)
{
    const QString path = fuzz_path(name);
    QFile file(path);
    // A failed open or a short write aborts, since a target would otherwise read a wrong file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
        fuzz_fail("cannot write the scratch file");
    return path;
}

void fuzz_fail(const char* what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}
