/*
 * Starts the program. An information request on the command line is answered before any Qt object
 * exists. Otherwise the application is set up with its name, version, icon, desktop id and French
 * translations, the command line is read, the dialogs are installed, and start-up begins with the
 * named file before the event loop runs.
 */
#include "app_state.h"
#include "command_line.h"
#include "settings/settings.h"
#include "start_up.h"
#include "windows/common/app_icon.h"
#include "windows/common/french_texts.h"
#include "windows/common/qt_dialogs.h"
#include "version.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char* argv[])
{
    if (const std::optional<int> answered = answer_information_request(argc, argv))
        return *answered;

    QApplication app(argc, argv);
    QApplication::setApplicationName(kAppName);
    QApplication::setApplicationVersion(version_text());
    QApplication::setWindowIcon(app_icon());
    QGuiApplication::setDesktopFileName(QStringLiteral(VOXA_APP_ID));

    install_french_translations(app);

    const CommandLine command_line = read_command_line(QApplication::arguments());
    // A bad command line stops here with exit code 1, before any window or dialog exists.
    if (!command_line.error.isEmpty()) {
        std::fprintf(stderr, "%s\n", command_line.error.toLocal8Bit().constData());
        return 1;
    }

    // qt_dialogs and state are locals of main, so they last until exec returns.
    QtDialogs qt_dialogs;
    install_dialogs(&qt_dialogs);
    AppState state;
    start_up(state, command_line.file);
    return QApplication::exec();
}
