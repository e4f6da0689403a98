/*
 * Keeps the user's settings and two lists of recent files in a per-user INI store named after the
 * program, with one section/key entry per value. load_settings resets the barême, then reads the
 * three limits, the ten recent paths and the base directory, each with a default. save_settings
 * writes the same values back, plus the program's directory. The recent lists live in one
 * function-local RecentFiles, and get_setting and save_setting open a new QSettings on every call.
 */
#include "settings.h"

#include "bareme/bareme.h"
#include "util/app_settings.h"
#include "util/numbers.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <limits>

namespace {

const QString kApplication = QStringLiteral("Application");
const QString kLimitations = QStringLiteral("Limitations");
const QString kRecent = QStringLiteral("Fichiers récents");
const QString kBasePathKey = QStringLiteral("Répertoire de base");
const QString kMinoMaxKey = QStringLiteral("Minoration maximale");
const QString kValMaxKey = QStringLiteral("Score maximal par question");
const QString kValMinKey = QStringLiteral("Score minimal par question");
constexpr int16_t kDefaultMinoMax = 10;

// The key is "Barême" or "Correction" followed by signed_text(n); any kind other than RecentBareme
// gets "Correction".
QString recent_key(int n, int kind)
{
    return (kind == RecentBareme ? QStringLiteral("Barême") : QStringLiteral("Correction"))
           + signed_text(n);
}

// A penalty limit that does not fit in 16 bits falls back to the default.
int16_t read_mino_max(const QString& text)
{
    // The test is written as a negation, so a NaN also fails it and gets the default; 40000, for
    // instance, is out of range and gives 10.
    const double value = round_half_even(lenient_number(text));
    if (!(value >= std::numeric_limits<int16_t>::min() && value <= std::numeric_limits<int16_t>::max()))
        return kDefaultMinoMax;
    return int16_t(value);
}

} // namespace

RecentFiles::List* RecentFiles::list(int kind)
{
    return kind == RecentBareme || kind == RecentCorrection ? &lists_[kind] : nullptr;
}

void RecentFiles::add(const QString& path, int kind)
{
    List* entries = list(kind);
    if (!entries)
        return;
    // The entry that is shifted over is the first empty entry or the first copy of the path among
    // the first four. When there is neither, the last entry (index 4) is the one dropped. Example:
    // [a,b,c,"",""] plus b gives n = 1 and [b,a,c,"",""]; a full [a,b,c,d,e] plus x gives
    // [x,a,b,c,d].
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
    // n is 1-based, from 1 to 5. An unknown kind or an out-of-range n gives an empty string.
    if ((kind != RecentBareme && kind != RecentCorrection) || n < 1 || n > 5)
        return {};
    return lists_[kind][n - 1];
}

void RecentFiles::set(int n, int kind, const QString& path)
{
    // An unknown kind or an out-of-range n is ignored without notice.
    if (List* entries = list(kind); entries && n >= 1 && n <= 5)
        (*entries)[n - 1] = path;
}

RecentFiles& recent_files()
{
    // Created on first call; every caller shares this one instance.
    static RecentFiles files;
    return files;
}

QString get_setting(const QString& application, const QString& section, const QString& key,
                    const QString& default_value)
{
    // The value's key is section/key, and default_value is returned when the key is absent.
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

void load_settings()
{
    reset_bareme();
    AppSettings& settings = app_settings();
    // The defaults are text, as they would be read from the store: 10, 5 and 0.
    settings.MinoMax = read_mino_max(get_setting(kAppName, kLimitations, kMinoMaxKey, QStringLiteral("10")));
    settings.ValMax = float(lenient_number(get_setting(kAppName, kLimitations, kValMaxKey, QStringLiteral("5"))));
    settings.ValMin = float(lenient_number(get_setting(kAppName, kLimitations, kValMinKey, QStringLiteral("0"))));
    for (int n = 1; n <= 5; ++n) {
        for (int kind : {RecentBareme, RecentCorrection})
            recent_files().set(n, kind, get_setting(kAppName, kRecent, recent_key(n, kind), {}));
    }
    // The base directory defaults to the program's directory when the store has none.
    settings.BasePath = get_setting(kAppName, kApplication, kBasePathKey, program_dir());
}

void save_settings()
{
    const AppSettings& settings = app_settings();
    // The program's directory is saved under "path", but load_settings does not read it back.
    save_setting(kAppName, kApplication, QStringLiteral("path"), program_dir());
    save_setting(kAppName, kApplication, kBasePathKey, settings.BasePath);
    save_setting(kAppName, kLimitations, kMinoMaxKey, signed_text(settings.MinoMax));
    save_setting(kAppName, kLimitations, kValMaxKey, signed_text(settings.ValMax));
    save_setting(kAppName, kLimitations, kValMinKey, signed_text(settings.ValMin));
    for (int n = 1; n <= 5; ++n) {
        for (int kind : {RecentBareme, RecentCorrection})
            save_setting(kAppName, kRecent, recent_key(n, kind), recent_files().get(n, kind));
    }
}

void add_recent_file(const QString& path, int kind) { recent_files().add(path, kind); }

QString get_recent_file(int n, int kind) { return recent_files().get(n, kind); }
