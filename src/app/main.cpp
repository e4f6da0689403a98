#include "frm_splash.h"
#include "settings/settings.h"
#include "ui/app_icon.h"
#include "ui/qt_dialogs.h"
#include "version.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(kAppName);
    QApplication::setApplicationVersion(version_text());
    QApplication::setWindowIcon(app_icon());

    // French buttons ("Oui", "Non", "Annuler") in the standard dialogs.
    QTranslator translator;
    if (translator.load(QLocale(QLocale::French), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&translator);

    QtDialogs qt_dialogs;
    install_dialogs(&qt_dialogs);

    auto* splash = new frmSplash;
    splash->show();
    QApplication::processEvents();
    load_settings();
    return QApplication::exec();
}
