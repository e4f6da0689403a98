#pragma once
// The user's settings and recent files, kept in the per-user settings store.
#include "settings_keys.h"
#include "util/app_settings.h"

#include <QString>
#include <array>

// Two lists of five paths, entry 1 the most recent; "" marks a free entry.
class RecentFiles {
public:
    void add(const QString& path, int kind);
    QString get(int n, int kind) const;
    void set(int n, int kind, const QString& path);

private:
    using List = std::array<QString, 5>;
    List* list(int kind);
    std::array<List, 2> lists_;
};

// The settings of one process: the values the windows read and the recent files. main() makes
// one and hands it to the windows; a test makes its own.
class Settings {
public:
    AppSettings& values() { return values_; }
    const AppSettings& values() const { return values_; }

    // Reads the values and the recent files from the store; save writes them back.
    void load();
    void save() const;
    // Puts the path first in its list, and writes that list to the store at once.
    void add_recent_file(const QString& path, int kind);
    QString recent_file(int n, int kind) const { return recent_.get(n, kind); }

private:
    void write_recent_files(int kind) const;

    AppSettings values_;
    RecentFiles recent_;
};

QString get_setting(const QString& application, const QString& section, const QString& key,
                    const QString& default_value);
void save_setting(const QString& application, const QString& section, const QString& key,
                  const QString& value);
// A setting of the table, its default when absent.
QString read_setting(SettingKey key);
void write_setting(SettingKey key, const QString& value);

// The directory that holds the program file.
QString program_dir();
// The base folder before the teacher chooses one: the program's own folder when it can hold their
// files, else `documents` (an installed program's folder is not theirs to write).
QString default_base_dir(const QString& program, const QString& documents);
