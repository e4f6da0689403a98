/*
 * Imports scanned copies. import_scanned_copies asks for the scanned file and turns a chosen
 * picture into its folder with scanned_source. It runs sheets::import_scans under a WorkProgress,
 * then shows either the error or import_summary_text. The progress and summary texts are free
 * functions, so they can be built without the dialogs. Long page lists in the summary are cut by
 * listed to ten lines. The function returns true once a file was chosen, whatever the import's
 * outcome.
 */
#include "scan_import.h"

#include "correction/correction.h"
#include "settings/settings.h"
#include "store/server/server_address.h"
#include "util/numbers.h"
#include "util/paths.h"
#include "util/text_lines.h"
#include "util/user_dialogs.h"
#include "work_progress.h"

#include <QFileInfo>
#include <cmath>
#include <optional>

namespace {

// The summary stays a box that fits the screen.
constexpr int kUnreadableShown = 10;
const QString kImportTitle = QStringLiteral("Importer des copies scannées");

// A copier that writes one picture per page fills a folder: a picture chosen stands for it.
QString scanned_source(const QString& chosen)
{
    // The suffix is compared in lower case, so "PAGE.JPG" counts as a picture.
    const QString suffix = QFileInfo(chosen).suffix().toLower();
    const bool picture = suffix == u"jpg" || suffix == u"jpeg" || suffix == u"png";
    // A PDF or TIFF stays as chosen; a picture gives its whole folder as the source.
    return picture ? QFileInfo(chosen).absolutePath() : chosen;
}

QString ask_scanned_file(const Correction& correction, const Settings& settings)
{
    // When the correction is stored at a URL it has no local folder, and the dialog opens in the
    // base path from the settings instead.
    const QString folder = ServerAddress::is_url(correction.path()) ? settings.values().BasePath : dir_name(correction.path());
    UserDialogs::FileRequest request;
    request.title = kImportTitle + QStringLiteral(" : un PDF, un TIFF, ou une image de leur dossier");
    request.filter = QStringLiteral("Copies scannées (*.pdf *.tif *.tiff *.jpg *.jpeg *.png)");
    request.initial_dir = folder;
    return dialogs().open_file(request);
}

// One line per page, ten at most.
QString listed(const QStringList& pages)
{
    QString text;
    // Only the first ten pages are listed. For example, 13 pages give ten lines and "– et 3
    // autres."
    for (const QString& page : pages.mid(0, kUnreadableShown))
        text += kCrLf + QStringLiteral("– ") + page;
    if (pages.size() > kUnreadableShown)
        text += kCrLf + QStringLiteral("– et %1 autres.").arg(pages.size() - kUnreadableShown);
    return text;
}

} // namespace

QString import_progress_text(int done, int total, double seconds)
{
    QString text = QStringLiteral("Pages lues : %1 sur %2").arg(done).arg(total);
    // The rate is left out at the start, when nothing is done or no time has passed, which also
    // avoids dividing by zero. It is rounded to one decimal: 37 pages in 12 s gives 3.083, then 31
    // / 10 = 3.1.
    if (done > 0 && seconds > 0)
        text += QStringLiteral(" — ") + general_text(std::round(done / seconds * 10) / 10) + QStringLiteral(" pages par seconde");
    return text;
}

QString import_summary_text(const sheets::ImportSummary& summary, const QString& source)
{
    const QString name = QFileInfo(source).fileName();
    QString text = summary.stopped
                       ? QStringLiteral("Import de « %1 » arrêté : les pages lues jusque-là sont gardées.").arg(name)
                       : QStringLiteral("Import de « %1 » terminé.").arg(name);
    // The summary's own line comes after the opening sentence.
    text += kCrLf + summary.line();
    // As the command line names them.
    if (!summary.other_exams.isEmpty()) {
        QStringList ids;
        for (quint64 id : summary.other_exams)
            ids << QString::number(id);
        // The wording is singular or plural depending on how many exam numbers are joined.
        text += kCrLf + (ids.size() == 1 ? QStringLiteral("Pages d'un autre examen (numéro %1) : refusées.")
                                         : QStringLiteral("Pages d'autres examens (numéros %1) : refusées."))
                            .arg(ids.join(QStringLiteral(", ")));
    }
    if (!summary.flagged.isEmpty()) {
        // Pages filed on only one code are named so the teacher can check them in the unrecognised
        // pages dialog.
        text += kCrLf + QStringLiteral("Pages classées d'après un seul code, à vérifier (« Pages non reconnues », « Classées ») :");
        text += listed(summary.flagged);
    }
    if (!summary.unreadable.isEmpty()) {
        text += kCrLf + QStringLiteral("Pages illisibles, comptées non reconnues :");
        text += listed(summary.unreadable);
    }
    return text;
}

bool import_scanned_copies(Correction& correction, const Settings& settings, QWidget* parent)
{
    const QString chosen = ask_scanned_file(correction, settings);
    if (chosen.isEmpty())
        return false;
    const QString source = scanned_source(chosen);

    std::optional<Result<sheets::ImportSummary>> imported;
    WorkProgress work(parent, kImportTitle, QStringLiteral("Lecture de « %1 »…").arg(QFileInfo(source).fileName()),
                      import_progress_text);
    work.run([&](const sheets::Progress& progress) { imported = sheets::import_scans(correction, source, progress); });
    if (!*imported) {
        // The file at fault: the scanned one, or the correction when storing failed; the pages
        // stored before the error stay, and the caller files them as after any import.
        const Error& error = imported->error();
        // The error names its own file when it has one; otherwise the scanned source is named.
        show_error(QStringLiteral("Erreur lors de l'import des copies scannées : ") + (error.source.isEmpty() ? source : error.source),
                   error);
        return true;
    }
    const sheets::ImportSummary& summary = **imported;
    inform(import_summary_text(summary, source),
           summary.exit_status() == 0 && !summary.stopped ? UserDialogs::Icon::Information : UserDialogs::Icon::Warning, kImportTitle);
    return true;
}
