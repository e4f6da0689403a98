/*
 * Opens, publishes and exports corrections whose location is either a file path or a server
 * address: any location that ServerAddress::parse accepts is treated as a server, anything else as
 * a file. Server passwords are kept for the life of the process in one hash keyed by server_key. A
 * password enters the hash when the open dialog is accepted or when a publish succeeds, and it
 * leaves the hash when opening fails as unreachable. A dialog the user dismisses comes back as an
 * Error numbered kCancelled, and opening_cancelled tells that case apart from a real failure.
 */
#include "server_opening.h"

#include "server_dialog.h"
#include "settings/settings.h"
#include "store/server/server_store.h"
#include "store/sqlite/sqlite_store.h"
#include "ui/wait_cursor.h"
#include "util/app_settings.h"
#include "util/paths.h"
#include "util/user_dialogs.h"

#include <QHash>

namespace {

// -1 lies outside the positive numbers of error_number's table.
constexpr int kCancelled = -1;

// Address without the exam → password, for this process only; wiped when it ends.
QHash<QString, Secret>& passwords()
{
    static QHash<QString, Secret> known;
    return known;
}

// Key of the password cache: the address URL with exam and sslmode emptied. Every exam of one
// server shares one password, and a change of sslmode does not ask again. The address is taken by
// value, so the caller's copy keeps its fields.
QString server_key(ServerAddress address)
{
    address.exam.clear();
    address.sslmode.clear();
    return address.url();
}

// The last server named in the recent files, to fill the dialog.
ServerAddress last_server()
{
    // Takes the first recent correction entry, from 1 to 5, that parses as a server address; file
    // paths are skipped.
    for (int n = 1; n <= 5; ++n)
        if (auto address = ServerAddress::parse(get_recent_file(n, RecentCorrection)))
            return *address;
    // When no recent entry names a server, a fixed default address is used, with its exam left
    // empty.
    return ServerAddress{{}, 5432, QStringLiteral("voxa"), login_name(), {}};
}

} // namespace

bool opening_cancelled(const Error& error) { return error.number == kCancelled; }

// A server gives its exam name, a file its base name up to the first dot: "C:\x\DS3.v2.mdb" gives
// "DS3".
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

// Files go through short_path, which replaces the folder part of a long path with "..".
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
    // The password is asked only on the first open of a server in this process; later opens reuse
    // the cached one.
    if (!passwords().contains(server_key(*address))) {
        ServerDialog dialog(ServerDialog::Mode::Password, *address, parent);
        if (dialog.exec() != QDialog::Accepted)
            return Error{kCancelled, {}, location};
        passwords().insert(server_key(*address), dialog.password());
    }
    // The wait cursor is set only after the dialog has closed, so the dialog is never shown under
    // it.
    WaitCursor wait;
    auto store = ServerStore::open(*address, passwords().value(server_key(*address)));
    if (!store) {
        // Only kUnreachable drops the cached password. Any other failure keeps it.
        if (store.error().number == server_error::kUnreachable)
            passwords().remove(server_key(*address)); // perhaps a wrong password: asked again next time
        // The error is rebuilt with the location as its source, so the window can name what
        // failed.
        return Error{store.error().number, store.error().description, location};
    }
    return Correction::open(std::move(store).value(), QString());
}

// Returns the chosen address's URL, or "" on cancel. The password is cached before any connection
// is made, so the open_correction_at that follows does not ask for it again.
QString choose_server_exam(QWidget* parent)
{
    ServerDialog dialog(ServerDialog::Mode::Open, last_server(), parent);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    passwords().insert(server_key(dialog.address()), dialog.password());
    return dialog.address().url();
}

QString publish_correction(const Correction& correction, QWidget* parent)
{
    ServerAddress start = last_server();
    // The dialog is prefilled with the last server, its exam set to the correction's name.
    start.exam = location_name(correction.path());
    ServerDialog dialog(ServerDialog::Mode::Publish, start, parent);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const ServerAddress address = dialog.address();
    auto exam = correction.stored();
    auto history = correction.history();
    if (!exam || !history) {
        // When both reads fail, only the exam's error is shown.
        show_error(QStringLiteral("Erreur lors de la lecture de la correction : "), exam ? history.error() : exam.error());
        return {};
    }
    Status published;
    {
        WaitCursor wait;
        // The first attempt never replaces. Only kExamExists leads to the question, whose default
        // answer is No, and only a Yes retries with replacement on.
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
    // The password is cached only once the server has accepted it through a successful publish.
    passwords().insert(server_key(address), dialog.password());
    return address.url();
}

void export_snapshot(const Correction& correction, QWidget*)
{
    UserDialogs::FileRequest request = file_request(QStringLiteral("Exporter en fichier .mdb"), QStringLiteral("Correction (*.mdb)"),
                                                    QStringLiteral("mdb"), app_settings().BasePath);
    request.confirm_overwrite = true;
    const QString path = dialogs().save_file(request);
    if (path.isEmpty())
        return;
    auto exam = correction.stored();
    auto history = correction.history();
    // The status of the first read that failed, or success when both reads worked.
    Status written = exam ? (history ? Status() : history.status()) : exam.status();
    if (written) {
        WaitCursor wait;
        // An existing file is removed before the snapshot is written; if the removal fails,
        // nothing is written and that error is shown.
        if (file_exists(path))
            written = Correction::remove_file(path);
        if (written)
            written = SqliteStore::write_snapshot(*exam, *history, path);
    }
    if (!written)
        show_error(QStringLiteral("Erreur lors de l'export : "), written.error());
}
