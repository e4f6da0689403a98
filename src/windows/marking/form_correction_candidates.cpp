// Deleting and renaming the current candidate, and exporting the correction to a text file.
#include "form_correction.h"

#include "form_saisie_candidat.h"
#include "marking/export_text.h"
#include "windows/server/server_opening.h"
#include "windows/common/wait_cursor.h"
#include "util/user_dialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QTimer>

// Asks before deleting, with No as the default answer so a stray Enter keeps the copy; after a
// deletion the last candidate in the list is shown, or the timer stops when none is left.
void Form_correction::delete_candidate()
{
    if (!correction_)
        return;
    if (!correction_->has_current()) { // none, or the one on screen was deleted elsewhere
        warn(QStringLiteral("Pas de candidat à supprimer !"));
        return;
    }
    const auto answer = dialogs().ask({QStringLiteral("Etes-vous sûr de vouloir supprimer ") + Combo_candidat->currentText()
                                           + QStringLiteral(" ?"),
                                       UserDialogs::Icon::Warning, UserDialogs::Buttons::YesNo, QStringLiteral("Attention"),
                                       UserDialogs::Answer::No});
    if (answer != UserDialogs::Answer::Yes)
        return;
    // On a failed write the combo is left as it was, so it still lists the deleted candidate.
    if (Status status = correction_->delete_current(); !status) {
        report_write_failure(status);
        return;
    }
    // The combo is rebuilt from the rows, so the deleted reference disappears; with three
    // candidates before, two remain and index 1 is selected.
    fill_candidate_combo();
    if (Combo_candidat->count() > 0) {
        select_candidate(Combo_candidat->count() - 1);
    } else {
        Timer1->stop(); // no copy is being marked
        Label_time->setText(QStringLiteral("00:00"));
    }
    refresh_marks();
}

void Form_correction::rename_candidate()
{
    if (!correction_)
        return;
    if (!correction_->has_current()) { // none, or the one on screen was deleted elsewhere
        warn(QStringLiteral("Pas de candidat à renommer !"));
        return;
    }
    rename_current(QStringLiteral("Renommer le candidat courant"), {});
}

void Form_correction::rename_current(const QString& caption, const QImage& name_box)
{
    // The keyboard is taken back whatever the dialog returned; an empty reference means nothing is
    // renamed.
    const QString reference = saisie_candidat()->ask(caption, name_box);
    take_keyboard();
    if (reference.isEmpty())
        return;
    // The outer result carries a write failure; a false value inside means another candidate
    // already has that reference.
    auto renamed = correction_->rename_current(reference);
    if (!renamed) {
        report_write_failure(renamed.status());
        return;
    }
    if (!*renamed) {
        warn(QStringLiteral("Impossible. Le candidat ") + reference + QStringLiteral(" existe déjà !"), UserDialogs::Icon::Critical);
        return;
    }
    // Only the shown text changes; the current index stays on the renamed candidate.
    Combo_candidat->setItemText(Combo_candidat->currentIndex(), reference);
    show_progress(); // a copy identified is one fewer to identify
}

void Form_correction::export_correction()
{
    if (Combo_candidat->count() == 0) {
        warn(QStringLiteral("Il n'y a rien à exporter..."));
        return;
    }
    const QString path = dialogs().save_file(export_request(QStringLiteral("Exportation vers un fichier texte"),
                                                            QStringLiteral("fichier texte (*.txt)"), QStringLiteral("txt"),
                                                            correction_->path(), settings_));
    if (path.isEmpty())
        return;
    Status written;
    {
        // The wait cursor ends with this block, before any error dialog is shown.
        WaitCursor wait;
        written = correction_->export_file(path);
    }
    if (!written)
        show_error(QStringLiteral("Erreur lors de l'exportation vers le fichier : ") + path, written.error());
    // The last candidate is selected whether or not the export succeeded.
    select_candidate(Combo_candidat->count() - 1);
}
