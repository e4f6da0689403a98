#pragma once
// The user's settings and recent files, kept in the per-user settings store.
#include <QString>
#include <array>

inline const QString kAppName = QStringLiteral("VOXA");

enum RecentKind { RecentBareme = 0, RecentCorrection = 1 };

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

RecentFiles& recent_files();

QString get_setting(const QString& application, const QString& section, const QString& key,
                    const QString& default_value);
void save_setting(const QString& application, const QString& section, const QString& key,
                  const QString& value);

void load_settings();
void save_settings();
void add_recent_file(const QString& path, int kind);
QString get_recent_file(int n, int kind);

// The directory that holds the program file.
QString program_dir();
