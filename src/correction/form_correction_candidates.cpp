// Deleting and renaming the current candidate, and exporting the correction to a text file.
#include "form_correction.h"

#include "form_saisie_candidat.h"
#include "marking/export_text.h"
#include "util/paths.h"
#include "util/user_dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QSaveFile>

namespace {

// Every message of these commands uses the "Attention" title, with a warning icon unless told
// otherwise.
void warn(const QString& text, UserDialogs::Icon icon = UserDialogs::Icon::Warning)
{
    inform(text, icon, QStringLiteral("Attention"));
}

// Copies the current row's values in field order, the form export_line takes.
QVector<QVariant> row_fields(const Recordset& rows)
{
    QVector<QVariant> fields(rows.field_count());
    for (int i = 0; i < fields.size(); ++i)
        fields[i] = rows.field(i);
    return fields;
}

} // namespace

void Form_correction::delete_candidate()
{
    if (!candidats_)
        return;
    if (candidats_->RecordCount() == 0) {
        warn(QStringLiteral("Pas de candidat à supprimer !"));
        return;
    }
    // No is the default answer, so a hasty Enter deletes nothing.
    const auto answer = dialogs().ask({QStringLiteral("Etes-vous sûr de vouloir supprimer ") + Combo_candidat->currentText()
                                           + QStringLiteral(" ?"),
                                       UserDialogs::Icon::Warning, UserDialogs::Buttons::YesNo, QStringLiteral("Attention"),
                                       UserDialogs::Answer::No});
    if (answer != UserDialogs::Answer::Yes)
        return;
    // On failure the combo is left as it was, still matching the table.
    if (Status status = candidats_->Delete(); !status) {
        report_write_failure(status);
        return;
    }
    // The combo is rebuilt from the recordset, then its last candidate is selected.
    fill_candidate_combo();
    if (Combo_candidat->count() > 0)
        select_candidate(Combo_candidat->count() - 1);
    refresh_marks();
}

void Form_correction::rename_candidate()
{
    if (!candidats_)
        return;
    if (candidats_->RecordCount() == 0) {
        warn(QStringLiteral("Pas de candidat à renommer !"));
        return;
    }
    // An empty reference means the entry was cancelled.
    const QString reference = saisie_candidat()->ask(QStringLiteral("Renommer le candidat courant"));
    if (reference.isEmpty())
        return;
    // FindFirst moves the cursor while write_field writes the current row, so the current
    // candidate's bookmark is saved to come back to it.
    const qint64 current = candidats_->Bookmark();
    Status status = candidats_->FindFirst(kNumeroField, reference);
    const bool exists = status && !candidats_->NoMatch();
    // The bookmark is restored even after a failed search; a failed restore is reported only when
    // the search itself succeeded.
    if (Status back = candidats_->SetBookmark(current); status && !back)
        status = back;
    if (status && exists) {
        warn(QStringLiteral("Impossible. Le candidat ") + reference + QStringLiteral(" existe déjà !"), UserDialogs::Icon::Critical);
        return;
    }
    if (status)
        status = candidats_->write_field(0, reference);
    if (!status) {
        report_write_failure(status);
        return;
    }
    // The entry is renamed in place, keeping the combo's order and current index.
    Combo_candidat->setItemText(Combo_candidat->currentIndex(), reference);
}

void Form_correction::export_correction()
{
    if (Combo_candidat->count() == 0) {
        warn(QStringLiteral("Il n'y a rien à exporter..."));
        return;
    }
    UserDialogs::FileRequest request = file_request(QStringLiteral("Exportation vers un fichier texte"),
                                                    QStringLiteral("fichier texte (*.txt)"), QStringLiteral("txt"),
                                                    dir_name(corr_path_));
    request.must_exist = false;
    request.confirm_overwrite = true;
    const QString path = dialogs().save_file(request);
    if (path.isEmpty())
        return;
    // The wait cursor is restored before any error message appears.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const Status written = write_export(path);
    QApplication::restoreOverrideCursor();
    if (!written)
        show_error(QStringLiteral("Erreur lors de l'exportation vers le fichier : ") + path, written.error());
    if (candidats_->RecordCount() > 0)
        (void)candidats_->MoveLast(); // the last candidate of the list is shown just below
    select_candidate(Combo_candidat->count() - 1);
}

// The whole file or nothing: a failed export leaves any previous file as it was.
Status Form_correction::write_export(const QString& path)
{
    QStringList names;
    for (int i = 0; i < candidats_->field_count(); ++i)
        names << candidats_->field_name(i);
    QString text = export_header(names);
    // A clone is walked so the window's own current row does not move during the export.
    Recordset rows = candidats_->Clone();
    // Each move is checked before its row is read, and the first failure ends the export with
    // nothing written.
    for (Status status = rows.MoveFirst(); !rows.at_eof(); status = rows.MoveNext()) {
        if (!status)
            return status;
        text += export_line(row_fields(rows));
    }
    // This platform's code page: UTF-8.
    const QByteArray bytes = text.toUtf8();
    QSaveFile file(path);
    // An open, short write or commit failure returns error 75 with the file's own message.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return Status::failure(75, file.errorString());
    return {};
}
