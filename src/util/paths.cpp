/*
 * Splits, joins and shortens paths as plain strings, with either slash as separator. Only
 * file_exists touches the file system; login_name reads the environment and, on Unix, the account
 * database. relative_path and full_path_from_stored convert between the stored form, which uses
 * "\", and full paths.
 */
#include "paths.h"

#include <QFileInfo>
#include <QVector>
#include <algorithm>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <unistd.h>
#endif

namespace {

bool is_separator(QChar c) { return c == u'\\' || c == u'/'; }

qsizetype last_separator(const QString& path)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i)
        if (is_separator(path[i]))
            return i;
    return -1;
}

QString with_backslashes(QString path) { return path.replace(u'/', u'\\'); }

} // namespace

// With no separator, last_separator is -1, so the whole path is the name.
QString file_name(const QString& path) { return path.mid(last_separator(path) + 1); }

QString dir_name(const QString& path)
{
    const qsizetype sep = last_separator(path);
    return sep < 0 ? QString() : path.left(sep);
}

QString file_base_name(const QString& path)
{
    const QString name = file_name(path);
    // The first dot is used, so "DS3.v2.mdb" gives "DS3".
    const qsizetype dot = name.indexOf(u'.');
    return dot < 0 ? name : name.left(dot);
}

QString relative_path(const QString& base, const QString& target)
{
    // Both folders end in "\", so every component, the last included, ends in a separator and
    // components compare whole and case-sensitively.
    const QString d1 = with_backslashes(dir_name(base)) + u'\\';
    const QString d2 = with_backslashes(dir_name(target)) + u'\\';
    qsizetype p1 = 0, p2 = 0; // lengths of the common leading directories
    for (;;) {
        const qsizetype e1 = d1.indexOf(u'\\', p1);
        const qsizetype e2 = d2.indexOf(u'\\', p2);
        if (e1 < 0 || e2 < 0 || d1.left(e1 + 1) != d2.left(e2 + 1))
            break;
        p1 = e1 + 1;
        p2 = e2 + 1;
    }
    // Paths that share not even their first component have no relative form.
    if (p1 == 0)
        return {};
    // Each remaining folder of base becomes one "..". Base "C:\a\b\x.mdb" and target
    // "C:\a\c\y.jpg" share "C:\a\", which leaves "b\" and gives "..\c\y.jpg".
    const qsizetype ups = d1.mid(p1).count(u'\\');
    return QStringLiteral("..\\").repeated(ups) + d2.mid(p2) + file_name(target);
}

QString short_path(const QString& path)
{
    if (path.size() <= 11)
        return path;
    const qsizetype sep = last_separator(path);
    // sep + 1 is the length of the folder part. When it reaches 11, that part is replaced:
    // "C:\Documents\DS3.mdb" gives "..\DS3.mdb". A long path with a shorter folder part comes back
    // whole.
    if (sep + 1 >= 11)
        return QStringLiteral("..") + path[sep] + path.mid(sep + 1);
    return path;
}

QString folder_and_name(const QString& path)
{
    const qsizetype sep = last_separator(path);
    // With no separator, or only one leading separator, the path comes back unchanged.
    if (sep <= 0)
        return path;
    // The name is taken from just after the previous separator: "C:\4eB\DS3.mdb" gives
    // "4eB\DS3.mdb", its separators unchanged.
    return path.mid(last_separator(path.left(sep)) + 1);
}

bool file_exists(const QString& path) { return !path.isEmpty() && QFileInfo::exists(path); }

QString file_name_for(const QString& name)
{
    QString made = name;
    for (QChar& c : made)
        if (c.unicode() < 0x20 || QStringView(u"/\\:*?\"<>|").contains(c))
            c = u'-';
    qsizetype first = 0, last = made.size();
    // Blanks and dots are trimmed at both ends, so "..." gives "export".
    while (first < last && (made[first].isSpace() || made[first] == u'.'))
        ++first;
    while (last > first && (made[last - 1].isSpace() || made[last - 1] == u'.'))
        --last;
    made = made.mid(first, last - first);
    return made.isEmpty() ? QStringLiteral("export") : made;
}

namespace {

// The last `count` pieces of a path, its extension dropped, joined by "/".
QString path_ending(const QStringList& pieces, qsizetype count)
{
    return pieces.mid(std::max<qsizetype>(0, pieces.size() - count)).join(u'/');
}

} // namespace

QStringList distinct_names(const QStringList& paths)
{
    // Each path is split on either separator with empty pieces dropped, and its last piece is
    // replaced by the base name.
    QVector<QStringList> pieces;
    for (const QString& path : paths) {
        QStringList parts = QString(path).replace(u'\\', u'/').split(u'/', Qt::SkipEmptyParts);
        if (!parts.isEmpty())
            parts.last() = file_base_name(path);
        pieces << parts;
    }
    QStringList names;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString base = file_base_name(paths[i]);
        QString name = base;
        // The name grows by one folder at a time while another path with the same base name shares
        // the current ending. For "a/x/DS3.mdb" and "b/x/DS3.mdb" this gives "x/DS3", then
        // "a/x/DS3". Two identical paths keep growing to their full length.
        for (qsizetype count = 2; count <= pieces[i].size(); ++count) {
            bool shared = false;
            for (qsizetype j = 0; j < paths.size() && !shared; ++j)
                shared = j != i && file_base_name(paths[j]) == base
                         && path_ending(pieces[j], count - 1) == path_ending(pieces[i], count - 1);
            if (!shared)
                break;
            name = path_ending(pieces[i], count);
        }
        names << name;
    }
    return names;
}

// "C:\..." or a path from the root; "scan 10:30.jpg" is a file name that happens to hold ":".
bool is_stored_path_absolute(const QString& stored)
{
    // A drive form is an ASCII letter and ":" followed by the end or a separator, so "scan
    // 10:30.jpg" stays relative.
    const bool drive = stored.size() >= 2 && stored[0].isLetter() && stored[0].unicode() < 128 && stored[1] == u':'
                       && (stored.size() == 2 || is_separator(stored[2]));
    return drive || (!stored.isEmpty() && is_separator(stored[0]));
}

QString full_path_from_stored(const QString& dir, const QString& stored)
{
    if (is_stored_path_absolute(stored))
        return stored;
    return dir + u'/' + QString(stored).replace(u'\\', u'/');
}

QString login_name()
{
    // USER, then USERNAME; the first non-empty value wins. Only Unix falls back to the account of
    // the real user ID; elsewhere the result is "" when both are unset.
    for (const char* variable : {"USER", "USERNAME"})
        if (const QString user = qEnvironmentVariable(variable); !user.isEmpty())
            return user;
#ifdef Q_OS_UNIX
    if (const passwd* account = getpwuid(getuid()))
        return QString::fromLocal8Bit(account->pw_name);
#endif
    return {};
}
