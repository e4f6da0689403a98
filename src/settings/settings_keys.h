#pragma once
// Every setting the program keeps, with its section, key and default, in one table.
#include <QString>

inline const QString kAppName = QStringLiteral("VOXA");

enum class SettingKey {
    ProgramPath,       // where the program ran last, for outside tools
    BasePath,          // "Répertoire de base"
    MinoMax,           // penalty limit, percent of the copy's sum
    ValMax,            // largest mark a question may give
    ValMin,            // smallest mark a question may give
    CandidateListFile, // the predefined list of references
    ServerHost,        // the last server an exam was opened or published on, for the server dialog
    ServerPort,
    ServerDatabase,
    ServerUser,        // its login there ("" until then: the dialog offers the user's own)
};

enum RecentKind { RecentBareme = 0, RecentCorrection = 1 };

struct SettingDef {
    QString section;
    QString key;
    QString default_value;
};

// The definition of a setting. ProgramPath and BasePath default to the program's directory,
// which is known only at run time: their default_value is empty here.
const SettingDef& setting_def(SettingKey key);
// The recent-file entry n (1 to 5) of a kind: section "Fichiers récents", key "Barême 1"...
SettingDef recent_file_def(int n, int kind);
