/*
 * Puts Qt's paths in test mode and empties the VOXA INI settings on disk, and builds fixture paths
 * under VOXA_TEST_DATA.
 */
#include "test_env.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

void prepare_test_environment()
{
    QStandardPaths::setTestModeEnabled(true);
    QSettings store(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("VOXA"), QStringLiteral("VOXA"));
    store.clear();
    store.sync();
}

QString test_data(const QString& name)
{
    return QString::fromLocal8Bit(qgetenv("VOXA_TEST_DATA")) + u'/' + name;
}
