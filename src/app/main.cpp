#include "frm_splash.h"
#include "settings/settings.h"
#include "ui/app_icon.h"
#include "ui/french_texts.h"
#include "ui/qt_dialogs.h"
#include "version.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(kAppName);
    QApplication::setApplicationVersion(version_text());
    QApplication::setWindowIcon(app_icon());

    install_french_translations(app);

    QtDialogs qt_dialogs;
    install_dialogs(&qt_dialogs);

    auto* splash = new frmSplash;
    splash->show();
    QApplication::processEvents();
    load_settings();
    return QApplication::exec();
}
