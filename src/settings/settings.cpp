/*
 * Reads and writes the program's settings as text in a per-user INI store through QSettings, with
 * the name passed in as both organisation and application. Settings::load turns the stored text
 * into numbers, the base path and the two recent-file lists, and save writes them all back, the
 * program path as it is at that moment. RecentFiles keeps two lists of five paths, most recent
 * first.
 */
#include "settings.h"

#include "util/numbers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSettings>
#include <limits>

namespace {

constexpr int16_t kDefaultMinoMax = 10;

// A penalty limit that does not fit in 16 bits falls back to the default.
int16_t read_mino_max(const QString& text)
{
    // A value outside -32768..32767 returns 10; the negated test also sends a NaN there, since a
    // NaN fails both comparisons.
    const double value = round_half_even(lenient_number(text));
    if (!(value >= std::numeric_limits<int16_t>::min() && value <= std::numeric_limits<int16_t>::max()))
        return kDefaultMinoMax;
    return int16_t(value);
}

QString read_def(const SettingDef& def) { return get_setting(kAppName, def.section, def.key, def.default_value); }
void write_def(const SettingDef& def, const QString& value) { save_setting(kAppName, def.section, def.key, value); }

} // namespace

RecentFiles::List* RecentFiles::list(int kind)
{
    // Only the two recent kinds have a list; for any other kind add and set do nothing.
    return kind == RecentBareme || kind == RecentCorrection ? &lists_[kind] : nullptr;
}

void RecentFiles::add(const QString& path, int kind)
{
    List* entries = list(kind);
    if (!entries)
        return;
    // The scan stops at the first empty slot or at the path itself, else n stays 4 and the oldest
    // is dropped. With [a, b, c, d, e], adding c gives [c, a, b, d, e] and adding f gives [f, a,
    // b, c, d].
    int n = 4; // 0-based index of the entry that the shift overwrites
    for (int i = 0; i < 4; ++i) {
        if ((*entries)[i].isEmpty() || (*entries)[i] == path) {
            n = i;
            break;
        }
    }
    for (int i = n; i > 0; --i)
        (*entries)[i] = (*entries)[i - 1];
    (*entries)[0] = path;
}

QString RecentFiles::get(int n, int kind) const
{
    if ((kind != RecentBareme && kind != RecentCorrection) || n < 1 || n > 5)
        return {};
    return lists_[kind][n - 1];
}

void RecentFiles::set(int n, int kind, const QString& path)
{
    if (List* entries = list(kind); entries && n >= 1 && n <= 5)
        (*entries)[n - 1] = path;
}

QString get_setting(const QString& application, const QString& section, const QString& key,
                    const QString& default_value)
{
    // A store is opened for each call; the value under "section/key" comes back as text, or the
    // default when the key is absent.
    QSettings store(QSettings::IniFormat, QSettings::UserScope, application, application);
    return store.value(section + u'/' + key, default_value).toString();
}

void save_setting(const QString& application, const QString& section, const QString& key,
                  const QString& value)
{
    QSettings store(QSettings::IniFormat, QSettings::UserScope, application, application);
    store.setValue(section + u'/' + key, value);
}

QString program_dir() { return QDir::toNativeSeparators(QCoreApplication::applicationDirPath()); }

QString default_base_dir(const QString& program, const QString& documents)
{
    const QFileInfo folder(program);
    // The program's folder is the default base only when it is a folder the user can write;
    // otherwise it is documents.
    return folder.isDir() && folder.isWritable() ? program : documents;
}

QString read_setting(SettingKey key)
{
    const SettingDef& def = setting_def(key);
    if (key == SettingKey::ProgramPath)
        return get_setting(kAppName, def.section, def.key, program_dir());
    if (key == SettingKey::BasePath) {
        QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (documents.isEmpty())
            documents = QDir::homePath();
        return get_setting(kAppName, def.section, def.key, default_base_dir(program_dir(), QDir::toNativeSeparators(documents)));
    }
    return read_def(def);
}

void write_setting(SettingKey key, const QString& value) { write_def(setting_def(key), value); }

void Settings::load()
{
    values_.MinoMax = read_mino_max(read_setting(SettingKey::MinoMax));
    values_.ValMax = float(lenient_number(read_setting(SettingKey::ValMax)));
    values_.ValMin = float(lenient_number(read_setting(SettingKey::ValMin)));
    // Each slot is set even when its stored text is empty, so the lists hold exactly what was
    // stored.
    for (int n = 1; n <= 5; ++n) {
        for (int kind : {RecentBareme, RecentCorrection})
            recent_.set(n, kind, read_def(recent_file_def(n, kind)));
    }
    values_.BasePath = read_setting(SettingKey::BasePath);
}

void Settings::save() const
{
    // The program path saved is the folder the program runs from now, not a value read at load.
    write_setting(SettingKey::ProgramPath, program_dir());
    write_setting(SettingKey::BasePath, values_.BasePath);
    write_setting(SettingKey::MinoMax, signed_text(values_.MinoMax));
    write_setting(SettingKey::ValMax, signed_text(values_.ValMax));
    write_setting(SettingKey::ValMin, signed_text(values_.ValMin));
    for (int kind : {RecentBareme, RecentCorrection})
        write_recent_files(kind);
}

void Settings::add_recent_file(const QString& path, int kind)
{
    recent_.add(path, kind);
    // Written at once: a program killed later, or a crash, keeps the list.
    write_recent_files(kind);
}

void Settings::write_recent_files(int kind) const
{
    // All five slots are written, empty ones as empty text, so the stored keys always mirror the
    // list.
    for (int n = 1; n <= 5; ++n)
        write_def(recent_file_def(n, kind), recent_.get(n, kind));
}
