#pragma once
// Path pieces. Both "\" and "/" are accepted as separators and pieces of the input come back
// unchanged, so stored Windows-style paths and this platform's paths work alike.
#include <QString>
#include <QStringList>

QString file_name(const QString& path);
QString dir_name(const QString& path);
QString file_base_name(const QString& path);
// The path of `target` relative to the directory of `base`, in the stored form ("\" separators),
// or "" when the two share no leading directory.
QString relative_path(const QString& base, const QString& target);
QString short_path(const QString& path);
// The file's name after its folder's ("4eB/DS3 Mathématiques.mdb"): two classes' files of one
// name read apart in a list of recent files.
QString folder_and_name(const QString& path);
bool file_exists(const QString& path);
// A name (an exam's) made into a file name that this system and Windows both take: characters no
// file name may hold become "-", blanks and dots at either end go; "export" when nothing is left.
QString file_name_for(const QString& name);
// Each path's base name; where base names clash, the shortest ending of the path (folders, then
// the base name, joined by "/") that none of the others with that base name ends with.
QStringList distinct_names(const QStringList& paths);

// A path stored in a barême file or table: absolute when it holds ":" or begins with a separator,
// otherwise joined to `dir` with its "\" turned into "/".
bool is_stored_path_absolute(const QString& stored);
QString full_path_from_stored(const QString& dir, const QString& stored);

// The user's login, as a correction file's history names who wrote: USER or USERNAME, else the
// system's account of the process (a session started without them, a service).
QString login_name();
