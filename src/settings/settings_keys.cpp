/*
 * One table maps each SettingKey to its section, key name and default. setting_def indexes it by
 * the enum's value, and recent_file_def builds a recent-file entry's definition from its kind and
 * number.
 */
#include "settings_keys.h"

#include "util/numbers.h"

#include <array>

namespace {

const QString kApplication = QStringLiteral("Application");
const QString kLimitations = QStringLiteral("Limitations");
const QString kCandidats = QStringLiteral("Candidats");
const QString kRecent = QStringLiteral("Fichiers récents");
const QString kServer = QStringLiteral("Serveur");

// Indexed by SettingKey.
const std::array<SettingDef, 10>& table()
{
    // The rows must stay in the order of SettingKey's enumerators, because size_t(key) is the
    // index; a new key needs a row here and a larger array size. The function-local static is
    // built on the first call.
    static const std::array<SettingDef, 10> defs = {{
        {kApplication, QStringLiteral("path"), {}},
        {kApplication, QStringLiteral("Répertoire de base"), {}},
        {kLimitations, QStringLiteral("Minoration maximale"), QStringLiteral("10")},
        {kLimitations, QStringLiteral("Score maximal par question"), QStringLiteral("5")},
        {kLimitations, QStringLiteral("Score minimal par question"), QStringLiteral("0")},
        {kCandidats, QStringLiteral("Fichier de liste"), {}},
        {kServer, QStringLiteral("Hôte"), {}},
        {kServer, QStringLiteral("Port"), QStringLiteral("5432")},
        {kServer, QStringLiteral("Base"), QStringLiteral("voxa")},
        {kServer, QStringLiteral("Utilisateur"), {}},
    }};
    return defs;
}

} // namespace

const SettingDef& setting_def(SettingKey key) { return table()[size_t(key)]; }

SettingDef recent_file_def(int n, int kind)
{
    // Any kind other than RecentBareme gives the correction list's name.
    const QString name = kind == RecentBareme ? QStringLiteral("Barême") : QStringLiteral("Correction");
    return {kRecent, name + signed_text(n), {}};
}
