#include "server_opening.h"

#include "server_dialog.h"
#include "settings/settings.h"
#include "store/server/server_store.h"
#include "store/sqlite/sqlite_store.h"
#include "windows/common/wait_cursor.h"
#include "util/app_settings.h"
#include "util/paths.h"
#include "util/user_dialogs.h"

#include <QHash>

namespace {

constexpr int kCancelled = -1;

// Address without the exam → password, for this process only; wiped when it ends.
QHash<QString, Secret>& passwords()
{
    static QHash<QString, Secret> known;
    return known;
}

QString server_key(ServerAddress address)
{
    address.exam.clear();
    address.sslmode.clear();
    return address.url();
}

// The server an exam was last opened, listed or published on, to fill the dialog; before any,
// the last one the recent files name.
ServerAddress last_server()
{
    if (const QString host = read_setting(SettingKey::ServerHost); !host.isEmpty()) {
        const QString user = read_setting(SettingKey::ServerUser);
        const int port = read_setting(SettingKey::ServerPort).toInt();
        return ServerAddress{host, port >= 1 && port <= 65535 ? port : 5432, read_setting(SettingKey::ServerDatabase),
                             user.isEmpty() ? login_name() : user, {}};
    }
    for (int n = 1; n <= 5; ++n)
        if (auto address = ServerAddress::parse(get_recent_file(n, RecentCorrection)))
            return *address;
    return ServerAddress{{}, 5432, QStringLiteral("voxa"), login_name(), {}};
}

// Written at once, as the recent files are: the next dialog offers it even after a crash.
void remember_server(const ServerAddress& address)
{
    write_setting(SettingKey::ServerHost, address.host);
    write_setting(SettingKey::ServerPort, QString::number(address.port));
    write_setting(SettingKey::ServerDatabase, address.database);
    write_setting(SettingKey::ServerUser, address.user);
}

// The server's list of exams; a server that answered is remembered.
Result<QVector<ServerExam>> list_and_remember(const ServerAddress& address, const QString& password)
{
    auto listed = ServerStore::list_exams(address, password);
    if (listed)
        remember_server(address);
    return listed;
}

} // namespace

bool opening_cancelled(const Error& error) { return error.number == kCancelled; }

QString location_name(const QString& location)
{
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
    return ServerAddress::is_url(location) ? location_caption(location) : short_path(location);
}

Result<std::unique_ptr<Correction>> open_correction_at(const QString& location, QWidget* parent)
{
    const auto address = ServerAddress::parse(location);
    if (!address) {
        WaitCursor wait;
        return Correction::open(location);
    }
    const QString key = server_key(*address);
    Result<std::unique_ptr<ServerStore>> store = Error{};
    const bool known = passwords().contains(key);
    if (known) {
        WaitCursor wait;
        store = ServerStore::open(*address, passwords().value(key));
    }
    // Unknown, or changed on the server since it was typed: asked, and asked again while refused.
    if (!known || (!store && store.error().number == server_error::kPasswordRefused)) {
        passwords().remove(key);
        ServerDialog dialog(ServerDialog::Mode::Password, *address, parent);
        if (known)
            dialog.show_refusal(store.error());
        dialog.set_attempt(
            [&store](const ServerAddress& where, const QString& password) {
                store = ServerStore::open(where, password);
                return store.status();
            },
            opening_context(location));
        if (dialog.exec() != QDialog::Accepted) {
            const auto& failure = dialog.failure();
            if (!failure || failure->number == server_error::kPasswordRefused)
                return Error{kCancelled, {}, location}; // the refusal was said already
            return naming(*failure, location);
        }
        passwords().insert(key, dialog.password());
    }
    if (!store)
        return naming(store.error(), location);
    remember_server(*address);
    return Correction::open(std::move(store).value(), QString());
}

QString opening_context(const QString& location)
{
    if (ServerAddress::is_url(location))
        return QStringLiteral("Impossible d'ouvrir l'examen ") + location_caption(location);
    return QStringLiteral("Erreur lors de la lecture du fichier : ") + location;
}

void show_opening_error(const Error& error)
{
    if (!opening_cancelled(error))
        show_error(opening_context(error.source), error);
}

QString choose_server_exam(QWidget* parent)
{
    ServerDialog dialog(ServerDialog::Mode::Open, last_server(), parent, list_and_remember);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    passwords().insert(server_key(dialog.address()), dialog.password());
    return dialog.address().url();
}

QString publish_correction(const Correction& correction, QWidget* parent)
{
    ServerAddress start = last_server();
    start.exam = location_name(correction.path());
    ServerDialog dialog(ServerDialog::Mode::Publish, start, parent);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const ServerAddress address = dialog.address();
    auto exam = correction.stored();
    auto history = correction.history();
    if (!exam || !history) {
        show_error(QStringLiteral("Erreur lors de la lecture de la correction : "), exam ? history.error() : exam.error());
        return {};
    }
    Status published;
    {
        WaitCursor wait;
        published = ServerStore::publish(address, dialog.password(), *exam, *history, false);
    }
    if (!published && published.error().number == server_error::kExamExists) {
        const auto answer = dialogs().ask({QStringLiteral("L'examen « ") + address.exam
                                               + QStringLiteral(" » existe déjà sur le serveur. Le remplacer par cette correction ? "
                                                                "Les notes qu'il contient seront perdues."),
                                           UserDialogs::Icon::Warning, UserDialogs::Buttons::YesNo, QStringLiteral("Attention"),
                                           UserDialogs::Answer::No});
        if (answer != UserDialogs::Answer::Yes)
            return {};
        WaitCursor wait;
        published = ServerStore::publish(address, dialog.password(), *exam, *history, true);
    }
    if (!published) {
        show_error(QStringLiteral("Erreur lors de la publication : "), published.error());
        return {};
    }
    passwords().insert(server_key(address), dialog.password());
    remember_server(address);
    return address.url();
}

UserDialogs::FileRequest export_request(const QString& title, const QString& filter, const QString& extension,
                                        const QString& location)
{
    QString folder = ServerAddress::is_url(location) ? QString() : dir_name(location);
    for (int n = 1; n <= 5 && folder.isEmpty(); ++n)
        if (const QString recent = get_recent_file(n, RecentCorrection); !recent.isEmpty() && !ServerAddress::is_url(recent))
            folder = dir_name(recent);
    UserDialogs::FileRequest request = file_request(title, filter, extension, folder.isEmpty() ? app_settings().BasePath : folder);
    request.initial_name = file_name_for(location_name(location)) + u'.' + extension;
    request.must_exist = false;
    request.confirm_overwrite = true;
    return request;
}

void export_snapshot(const Correction& correction, QWidget*)
{
    const QString path = dialogs().save_file(export_request(QStringLiteral("Exporter en fichier .mdb"),
                                                            QStringLiteral("Correction (*.mdb)"), QStringLiteral("mdb"),
                                                            correction.path()));
    if (path.isEmpty())
        return;
    auto exam = correction.stored();
    auto history = correction.history();
    Status written = exam ? (history ? Status() : history.status()) : exam.status();
    if (written) {
        WaitCursor wait;
        if (file_exists(path))
            written = Correction::remove_file(path);
        if (written)
            written = SqliteStore::write_snapshot(*exam, *history, path);
    }
    if (!written)
        show_error(QStringLiteral("Erreur lors de l'export : "), written.error());
}
