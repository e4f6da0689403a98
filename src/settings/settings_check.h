#pragma once
// The checks and the storing of the settings dialog, free of widgets.
#include <QString>

class Settings;

// True when the text, after leading blanks, begins with digits whose number lies in [min, max];
// what follows the digits is not looked at.
bool check_number_text(const QString& text, int min, int max);

struct SettingsTexts {
    QString base_path;
    QString cand_file;
    QString val_min;
    QString val_max;
    QString mino_max;
};

// The message of the first check that fails, in the dialog's order; empty when all pass.
QString check_settings(const SettingsTexts& texts);
// Stores checked texts: base directory, candidate file, penalty limit, mark bounds, then saves.
void store_settings(Settings& settings, const SettingsTexts& texts);
// The texts the dialog starts from.
SettingsTexts current_settings_texts(const Settings& settings);
