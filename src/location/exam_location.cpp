/*
 * Picks between a server exam and a correction file from the form of a location string, using
 * ServerAddress::parse or is_url. Captions, opening and dialog folders each follow that choice.
 * Server operations that succeed (opening, listing, publishing) call remember_server, which writes
 * the settings last_server reads first. copy_exam gathers an open Correction's exam, history and
 * pictures; publish_exam or write_exam_snapshot then sends that copy to a server or a new file.
 */
#include "exam_location.h"

#include "settings/settings.h"
#include "store/sqlite/correction_database.h"
#include "store/sqlite/sqlite_store.h"
#include "util/paths.h"

QString location_name(const QString& location)
{
    // Anything that does not parse as a server address is treated as a file path.
    if (auto address = ServerAddress::parse(location))
        return address->exam;
    return file_base_name(location);
}

QString location_caption(const QString& location)
{
    if (auto address = ServerAddress::parse(location))
        return address->exam + QStringLiteral(" — ") + address->user + u'@' + address->host;
    return location;
}

QString recent_caption(const QString& location)
{
    // A location that is_url accepts but parse rejects is shown whole, through location_caption's
    // fallback.
    return ServerAddress::is_url(location) ? location_caption(location) : folder_and_name(location);
}

QString opening_context(const QString& location)
{
    if (ServerAddress::is_url(location))
        return QStringLiteral("Impossible d'ouvrir l'examen ") + location_caption(location);
    return QStringLiteral("Erreur lors de la lecture du fichier : ") + location;
}

Status check_correction_file(const QString& path)
{
    auto checked = open_correction_db(path);
    return checked ? Status() : checked.status();
}

Result<std::unique_ptr<Correction>> open_exam(const QString& location, const Secret& password,
                                              QuestionsRead questions_read)
{
    const auto address = ServerAddress::parse(location);
    // Both branches give the same Result type, so one failure path adds the location to either
    // error.
    auto opened = address ? open_server_exam(*address, password) : Correction::open(location, std::move(questions_read));
    if (!opened)
        return naming(opened.error(), location);
    return opened;
}

Result<std::unique_ptr<Correction>> open_server_exam(const ServerAddress& address, const Secret& password)
{
    auto store = ServerStore::open(address, password);
    if (!store)
        return store.error();
    // The server is remembered before the Correction is built, so a later failure to open the exam
    // still leaves it remembered.
    remember_server(address);
    return Correction::open(std::move(store).value(), QString());
}

ServerAddress last_server(const Settings& settings)
{
    // A saved host takes priority. A port outside 1–65535, including an unparsable one that toInt
    // turns into 0, becomes 5432, and an empty user becomes the login name.
    if (const QString host = read_setting(SettingKey::ServerHost); !host.isEmpty()) {
        const QString user = read_setting(SettingKey::ServerUser);
        const int port = read_setting(SettingKey::ServerPort).toInt();
        return ServerAddress{host, port >= 1 && port <= 65535 ? port : 5432, read_setting(SettingKey::ServerDatabase),
                             user.isEmpty() ? login_name() : user, {}, {}};
    }
    // Next come the five recent corrections in order; the first one that is a server address wins.
    for (int n = 1; n <= 5; ++n)
        if (auto address = ServerAddress::parse(settings.recent_file(n, RecentCorrection)))
            return *address;
    // The fallback has an empty host, port 5432 and the default database name.
    return ServerAddress{{}, 5432, QStringLiteral("voxa"), login_name(), {}, {}};
}

void remember_server(const ServerAddress& address)
{
    write_setting(SettingKey::ServerHost, address.host);
    write_setting(SettingKey::ServerPort, QString::number(address.port));
    write_setting(SettingKey::ServerDatabase, address.database);
    write_setting(SettingKey::ServerUser, address.user);
}

Result<QVector<ServerExam>> list_server_exams(const ServerAddress& address, const Secret& password)
{
    auto listed = ServerStore::list_exams(address, password);
    if (listed)
        remember_server(address);
    return listed;
}

Result<ExamCopy> copy_exam(const Correction& correction)
{
    // Each read returns at its first error, so a partial ExamCopy is never built.
    auto exam = correction.stored();
    if (!exam)
        return exam.error();
    auto history = correction.history();
    if (!history)
        return history.error();
    auto pictures = correction.pictures();
    if (!pictures)
        return pictures.error();
    return ExamCopy{std::move(exam).value(), std::move(history).value(), std::move(pictures).value()};
}

Status publish_exam(const ExamCopy& copy, const ServerAddress& address, const Secret& password, bool replace)
{
    Status published = ServerStore::publish(address, password, copy.exam, copy.history, replace, copy.pictures);
    if (published)
        remember_server(address);
    return published;
}

Status write_exam_snapshot(const ExamCopy& copy, const QString& path)
{
    // An existing file is removed first; if that fails, nothing is written.
    if (file_exists(path))
        if (Status removed = Correction::remove_file(path); !removed)
            return removed;
    const Status written = SqliteStore::write_snapshot(copy.exam, copy.history, path, copy.pictures);
    // A failed write removes any partial file. The removal's own status is dropped, so the caller
    // sees the write's error.
    if (!written && file_exists(path))
        (void)Correction::remove_file(path);
    return written;
}

UserDialogs::FileRequest export_request(const QString& title, const QString& filter, const QString& extension,
                                        const QString& location, const Settings& settings)
{
    // A server location gives no folder, so the first recent correction that is a file supplies
    // one, and BasePath is used when none does.
    QString folder = ServerAddress::is_url(location) ? QString() : dir_name(location);
    for (int n = 1; n <= 5 && folder.isEmpty(); ++n)
        if (const QString recent = settings.recent_file(n, RecentCorrection); !recent.isEmpty() && !ServerAddress::is_url(recent))
            folder = dir_name(recent);
    UserDialogs::FileRequest request =
        file_request(title, filter, extension, folder.isEmpty() ? settings.values().BasePath : folder);
    request.initial_name = file_name_for(location_name(location)) + u'.' + extension;
    request.must_exist = false;
    request.confirm_overwrite = true;
    return request;
}
