#include "help.h"

#include "settings/settings.h"
#include "util/user_dialogs.h"

#include <QDir>
#include <QFileInfo>

QString help_document_path() { return QDir::fromNativeSeparators(program_dir()) + QStringLiteral("/doc/VOXA.HTM"); }

void open_help()
{
    const QString path = help_document_path();
    if (!QFileInfo::exists(path) || !dialogs().open_document(path))
        inform(QStringLiteral("Ouverture du fichier d'aide impossible :\r\n") + path, UserDialogs::Icon::Critical,
               QStringLiteral("Erreur !"));
}
