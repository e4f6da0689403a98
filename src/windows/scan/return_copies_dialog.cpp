/*
 * Exports the marked copies to PDF. return_marked_copies proposes a folder, shows
 * ReturnCopiesDialog, turns its choice into sheets::ReturnOptions, then runs sheets::return_copies
 * under a WorkProgress and tells the result with return_summary_text. The dialog offers one PDF
 * per candidate in an edited folder or a single PDF, with a choice to add the comments. Its OK
 * button follows whether a folder is given. The one-file target comes from a save dialog after the
 * main dialog closes.
 */
#include "return_copies_dialog.h"

#include "correction/correction.h"
#include "location/exam_location.h"
#include "print_copies_dialog.h"
#include "settings/settings.h"
#include "util/paths.h"
#include "util/text_lines.h"
#include "util/user_dialogs.h"
#include "work_progress.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <optional>

namespace {

const QString kReturnTitle = QStringLiteral("Exporter les copies corrigées");

UserDialogs::FileRequest pdf_request(const Correction& correction, const Settings& settings)
{
    // This request is used twice: its initial folder gives the proposed folder, and it is the save
    // dialog for the single file.
    UserDialogs::FileRequest request =
        export_request(kReturnTitle, QStringLiteral("Document PDF (*.pdf)"), QStringLiteral("pdf"), correction.path(), settings);
    // The proposed file name is the export name without its last suffix, followed by " - copies
    // corrigées.pdf".
    request.initial_name = QFileInfo(request.initial_name).completeBaseName() + QStringLiteral(" - copies corrigées.pdf");
    return request;
}

} // namespace

ReturnCopiesDialog::ReturnCopiesDialog(const QString& proposed_folder, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(kReturnTitle);
    per_candidate = new QRadioButton(QStringLiteral("Un PDF par &candidat (sa référence.pdf), dans le dossier :"), this);
    folder = new QLineEdit(proposed_folder, this);
    folder->setMinimumWidth(420);
    one_file = new QRadioButton(QStringLiteral("Un &seul PDF pour la classe, dans l'ordre des références"), this);
    comments = new QCheckBox(QStringLiteral("Écrire sous chaque note le c&ommentaire de la question (barême)"), this);
    per_candidate->setChecked(true);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Exporter..."));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annuler"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(per_candidate);
    layout->addWidget(folder);
    layout->addWidget(one_file);
    layout->addSpacing(8);
    layout->addWidget(comments);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The folder field is enabled only while one PDF per candidate is chosen; the toggled flag is
    // passed on as the enabled state.
    connect(per_candidate, &QRadioButton::toggled, folder, &QLineEdit::setEnabled);
    // Typing in the folder field chooses one PDF per candidate.
    connect(folder, &QLineEdit::textEdited, this, [this] { per_candidate->setChecked(true); });
    const auto folder_given = [this, buttons] {
        // OK is allowed for a single file, or for a folder name that is not blank once trimmed.
        // The check runs again on every change of the text and of the one-file choice, and that
        // choice toggles both ways.
        buttons->button(QDialogButtonBox::Ok)->setEnabled(one_file->isChecked() || !folder->text().trimmed().isEmpty());
    };
    connect(folder, &QLineEdit::textChanged, this, folder_given);
    connect(one_file, &QRadioButton::toggled, this, folder_given);
}

QString return_progress_text(int done, int total, double)
{
    // The seconds are taken but not shown.
    return QStringLiteral("Pages écrites : %1 sur %2").arg(done).arg(total);
}

QString return_summary_text(const sheets::ReturnSummary& summary, const sheets::ReturnOptions& options)
{
    // The target is shown with the platform's separators, as the teacher sees paths.
    const QString where = QDir::toNativeSeparators(options.target);
    QString text;
    // For a single file there are three outcomes: stopped, no file written because no page could
    // be read, or the copies and pages written.
    if (options.one_file)
        text = summary.stopped          ? QStringLiteral("Export arrêté : le fichier « %1 » n'a pas été écrit.").arg(where)
               : summary.files.isEmpty() ? QStringLiteral("Aucune page n'a pu être lue : le fichier « %1 » n'a pas été écrit.").arg(where)
                                        : QStringLiteral("%1 (%2 pages) dans le fichier « %3 ».").arg(copies_text(summary.copies)).arg(summary.pages).arg(where);
    else
        text = (summary.stopped ? QStringLiteral("Export arrêté : %1 écrite%2 en entier dans le dossier « %3 ».")
                                : QStringLiteral("%1 écrite%2 dans le dossier « %3 »."))
                   .arg(copies_text(summary.copies), summary.copies == 1 ? QString() : QStringLiteral("s"), where);
    // Candidates with no scanned page get no copy, and they are named on a separate line.
    if (!summary.without_pages.isEmpty())
        text += kCrLf + QStringLiteral("Sans page scannée, pas de copie pour : ") + summary.without_pages.join(QStringLiteral(", ")) + u'.';
    // Unreadable pages are listed one per line after a heading.
    if (!summary.unreadable.isEmpty())
        text += kCrLf + QStringLiteral("Pages laissées de côté :") + kCrLf + summary.unreadable.join(kCrLf);
    return text;
}

bool return_marked_copies(Correction& correction, const Settings& settings, QWidget* parent)
{
    const UserDialogs::FileRequest request = pdf_request(correction, settings);
    // The proposed folder lies in the export's initial folder and is named after the exam's
    // location, made into a file name, with " - copies corrigées".
    const QString proposed = QDir(request.initial_dir).filePath(file_name_for(location_name(correction.path())) + QStringLiteral(" - copies corrigées"));
    ReturnCopiesDialog dialog(QDir::toNativeSeparators(proposed), parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    sheets::ReturnOptions options;
    options.one_file = dialog.one_file->isChecked();
    options.comments = dialog.comments->isChecked();
    // For one PDF per candidate, the folder text is taken back from native separators. A relative
    // path is resolved from the initial folder, and an absolute one stays as typed.
    options.target = options.one_file ? dialogs().save_file(request)
                                      : QDir(request.initial_dir).absoluteFilePath(QDir::fromNativeSeparators(dialog.folder->text().trimmed()));
    // An empty target, such as a cancelled save dialog, ends the export without writing anything.
    if (options.target.isEmpty())
        return false;

    // Empty until the work run by WorkProgress assigns the export's result.
    std::optional<Result<sheets::ReturnSummary>> returned;
    WorkProgress work(parent, kReturnTitle, QStringLiteral("Préparation des copies…"), return_progress_text);
    work.run([&](const sheets::Progress& progress) { returned = sheets::return_copies(correction, options, progress); });
    if (!*returned) {
        show_error(QStringLiteral("Erreur lors de l'export des copies corrigées : ") + QDir::toNativeSeparators(options.target),
                   returned->error());
        return false;
    }
    inform(return_summary_text(**returned, options),
           (*returned)->stopped || !(*returned)->without_pages.isEmpty() || !(*returned)->unreadable.isEmpty() ? UserDialogs::Icon::Warning : UserDialogs::Icon::Information,
           kReturnTitle);
    // The result is true as soon as at least one file was written, even after a stop.
    return !(*returned)->files.isEmpty();
}
