/*
 * Asks the teacher, through ServerDialog and the user dialogs, for what opening, choosing,
 * publishing and exporting an exam need, and hands the work itself to open_exam, open_server_exam,
 * publish_exam and write_exam_snapshot. The ServerPasswords passed in is the shared state: a
 * password is looked up before asking, forgotten when the server refuses it, and remembered once a
 * dialog is accepted (for a publication, only after publishing succeeded). A password dialog the
 * teacher closed comes back as an error numbered kCancelled, which show_opening_error keeps
 * silent. Each long call runs under a WaitCursor scoped to it alone, so questions and error
 * messages appear with the normal cursor.
 */
#include "server_opening.h"

#include "server_dialog.h"
#include "windows/common/wait_cursor.h"
#include "util/user_dialogs.h"

namespace {

// The error number of a closed password dialog; opening_cancelled tests for it and
// show_opening_error reports nothing for it.
constexpr int kCancelled = -1;

// Only a failed result whose error is the server's refusal of the password counts; a success or
// any other failure gives false.
bool password_refused(const Result<std::unique_ptr<Correction>>& opened)
{
    return !opened && opened.error().number == server_error::kPasswordRefused;
}

} // namespace

bool opening_cancelled(const Error& error) { return error.number == kCancelled; }

Result<std::unique_ptr<Correction>> open_correction_at(const QString& location, ServerPasswords& passwords,
                                                       QWidget* parent, QuestionsRead questions_read)
{
    // A location that does not parse as a server address is a correction file: it is opened
    // directly with an empty Secret and never reaches the password dialog.
    const auto address = ServerAddress::parse(location);
    const Secret* password = address ? passwords.find(*address) : nullptr;
    const bool known = password != nullptr;
    // Stays an empty error when the address has no known password; the dialog's attempts are then
    // what fill it.
    Result<std::unique_ptr<Correction>> opened = Error{};
    if (!address || known) {
        WaitCursor wait;
        opened = open_exam(location, known ? *password : Secret(), std::move(questions_read));
    }
    // Unknown, or changed on the server since it was typed: asked, and asked again while refused.
    if (address && (!known || password_refused(opened))) {
        // Forgotten before asking, so a cancelled dialog leaves no refused password for the next
        // opening to try.
        passwords.forget(*address);
        ServerDialog dialog(ServerDialog::Mode::Password, *address, parent);
        if (known)
            dialog.show_refusal(opened.error());
        dialog.set_attempt(
            [&opened](const ServerAddress& where, const QString& password) {
                opened = open_server_exam(where, password);
                return opened.status();
            },
            opening_context(location));
        if (dialog.exec() != QDialog::Accepted) {
            const auto& failure = dialog.failure();
            // No failure means the teacher closed the dialog; a refusal was already shown inside
            // it. Both come back as kCancelled, so nothing more is shown.
            if (!failure || failure->number == server_error::kPasswordRefused)
                return Error{kCancelled, {}, location}; // the refusal was said already
            return naming(*failure, location);
        }
        passwords.remember(*address, dialog.password());
    }
    // Reached for a file location, or after an accepted dialog; naming gives the error the
    // location as its source, which show_opening_error uses for its context.
    if (!opened)
        return naming(opened.error(), location);
    return opened;
}

void show_opening_error(const Error& error)
{
    if (!opening_cancelled(error))
        show_error(opening_context(error.source), error);
}

QString choose_server_exam(const Settings& settings, ServerPasswords& passwords, QWidget* parent)
{
    // Open mode gets list_server_exams as its lister, to fill its exam list from the server; a
    // rejected dialog gives an empty string.
    ServerDialog dialog(ServerDialog::Mode::Open, last_server(settings), parent, list_server_exams);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    passwords.remember(dialog.address(), dialog.password());
    return dialog.address().url();
}

QString publish_correction(const Correction& correction, const Settings& settings, ServerPasswords& passwords,
                           QWidget* parent)
{
    ServerAddress start = last_server(settings);
    // The exam name proposed is taken from the correction's path; the teacher can change it in the
    // dialog.
    start.exam = location_name(correction.path());
    ServerDialog dialog(ServerDialog::Mode::Publish, start, parent);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const ServerAddress address = dialog.address();
    // The correction is read only after the dialog is accepted, so a cancelled dialog reads
    // nothing.
    const auto copy = copy_exam(correction);
    if (!copy) {
        show_error(QStringLiteral("Erreur lors de la lecture de la correction : "), copy.error());
        return {};
    }
    Status published;
    {
        WaitCursor wait;
        // false asks not to replace an existing exam; a kExamExists error leads to the question
        // below, whose default is No, and only Yes publishes again with true.
        published = publish_exam(*copy, address, dialog.password(), false);
    }
    if (!published && published.error().number == server_error::kExamExists) {
        const auto answer = dialogs().ask({QStringLiteral("L'examen « ") + address.exam
                                               + QStringLiteral(" » existe déjà sur le serveur. Le remplacer par cette correction ? "
                                                                "Ses candidats, ses notes et son historique seront ceux de "
                                                                "cette correction ; ses membres, son échelle de notes, ses copies "
                                                                "imprimées et ses pages scannées sont gardés."),
                                           UserDialogs::Icon::Warning, UserDialogs::Buttons::YesNo, QStringLiteral("Attention"),
                                           UserDialogs::Answer::No});
        if (answer != UserDialogs::Answer::Yes)
            return {};
        WaitCursor wait;
        published = publish_exam(*copy, address, dialog.password(), true);
    }
    if (!published) {
        show_error(QStringLiteral("Erreur lors de la publication : "), published.error());
        return {};
    }
    // The password is kept only once publishing succeeded.
    passwords.remember(address, dialog.password());
    return address.url();
}

void export_snapshot(const Correction& correction, const Settings& settings)
{
    const QString path = dialogs().save_file(export_request(QStringLiteral("Exporter en fichier .mdb"),
                                                            QStringLiteral("Correction (*.mdb)"), QStringLiteral("mdb"),
                                                            correction.path(), settings));
    if (path.isEmpty())
        return;
    const auto copy = copy_exam(correction);
    // The copy's status seeds `written`, so a failed read and a failed write share the one error
    // message below.
    Status written = copy.status();
    if (written) {
        WaitCursor wait;
        written = write_exam_snapshot(*copy, path);
    }
    if (!written)
        show_error(QStringLiteral("Erreur lors de l'export : "), written.error());
}
