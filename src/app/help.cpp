#include "help.h"

#include "settings/settings.h"
#include "util/user_dialogs.h"

#include <QDir>
#include <QFileInfo>

QString find_help_document(const QString& program_dir)
{
    const QDir dir(QDir::fromNativeSeparators(program_dir));
    const QString beside = dir.filePath(QStringLiteral("doc/VOXA.HTM"));
    // VOXA_DOC_FROM_BIN is the documentation folder relative to the installed program's folder,
    // so an installed tree can move as a whole.
    const QString installed = QDir::cleanPath(dir.filePath(QStringLiteral(VOXA_DOC_FROM_BIN "/VOXA.HTM")));
    if (!QFileInfo::exists(beside) && QFileInfo::exists(installed))
        return installed;
    return beside;
}

QString help_document_path() { return find_help_document(program_dir()); }

void open_help()
{
    const QString path = help_document_path();
    if (!QFileInfo::exists(path) || !dialogs().open_document(path))
        inform(QStringLiteral("Ouverture du fichier d'aide impossible :\r\n") + path, UserDialogs::Icon::Critical,
               QStringLiteral("Erreur !"));
}
