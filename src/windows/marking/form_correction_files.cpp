// Opening and creating corrections, and the recent corrections of the File menu.
#include "form_correction.h"

#include "question_picture.h"
#include "bareme/bareme_file.h"
#include "bareme/read_bareme.h"
#include "settings/settings.h"
#include "store/server/server_address.h"
#include "windows/common/change_watch.h"
#include "windows/common/recent_files_menu.h"
#include "windows/server/server_opening.h"
#include "windows/common/wait_cursor.h"
#include "util/numbers.h"
#include "util/paths.h"
#include "util/user_dialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QStringListModel>


void Form_correction::fill_candidate_combo()
{
    filling_ = true;
    // Replaces the whole list at once with the correction's references, in their order. The cast
    // assumes the combo was given a QStringListModel.
    static_cast<QStringListModel*>(Combo_candidat->model())->setStringList(correction_->references());
    filling_ = false;
}

void Form_correction::show_questions()
{
    filling_ = true;
    Combo_question->setEnabled(true);
    // Items are appended in index order, so item i is question i.
    for (int i = 0; i < correction_->question_count(); ++i)
        Combo_question->addItem(correction_->question(i).Etiquette);
    filling_ = false;
}

void Form_correction::open_correction(const QString& chosen)
{
    QString path = chosen;
    // An empty path means the user chooses one. Cancelling returns before anything is reset, so
    // the open correction stays.
    if (path.isEmpty()) {
        path = dialogs().open_file(file_request(QStringLiteral("Choix d'une correction"), QStringLiteral("Barême (*.mdb)"),
                                                QStringLiteral("mdb"), settings_.values().BasePath));
        if (path.isEmpty())
            return;
    }
    // The window is emptied before the new file is read, so a failed opening leaves no correction
    // shown.
    reset_correction();
    repaint();
    // Set first: the first page, decoded ahead, is looked for there too.
    Picture_question->set_fallback_dir(dir_name(path));
    // The first page decodes on another thread while the marks are read.
    auto opened = open_correction_at(path, passwords_, this, [this](const QVector<BaremeQuestion>& questions) {
        // An exam with no questions decodes nothing ahead.
        if (!questions.isEmpty())
            Picture_question->decode_ahead(questions.first().FichierGraphique);
    });
    if (!opened) {
        show_opening_error(opened.error());
        return;
    }
    // The opened correction is moved in only once the opening has succeeded.
    correction_ = std::move(opened).value();
    // The question pictures the exam keeps, wherever its image folder has gone.
    Picture_question->set_kept_pages([this](const QString& path) {
        // Gives empty bytes when no correction is open and when the read fails.
        auto kept = correction_ ? correction_->subject_page(path) : Result<QByteArray>(QByteArray());
        return kept ? kept.value() : QByteArray();
    });
    load_scans();
    correction_->set_penalty_limit(settings_.values().MinoMax);
    for (const Notice& notice : correction_->notices())
        inform(notice);
    show_questions();
    // An exam with no candidates is only reported; opening goes on.
    if (correction_->candidate_count() == 0)
        inform(QStringLiteral("pas de candidats dans cette correction."), UserDialogs::Icon::None, QStringLiteral("VOXA"));
    fill_candidate_combo();
    Combo_candidat->setEnabled(true);
    Combo_minoration->setEnabled(true);
    // select_candidate(0) runs only when there is a candidate to select.
    if (Combo_candidat->count() > 0)
        select_candidate(0);
    on_question_click();
    apply_rights();
    statusBar()->setVisible(ServerAddress::is_url(path)); // where a lost connection is told
    show_caption();
    layout_controls(); // the total's width follows the exam's scale
    Label_info_total->setText(QStringLiteral("Total:(") + general_text(correction_->bareme().total(settings_.values().ValMin, settings_.values().ValMax)) + u')');
    // Only a successful opening reaches this point, so only opened paths become recent files.
    settings_.add_recent_file(path, RecentCorrection);
    refresh_FileMenu();
    if (correction_->read_only())
        warn(QStringLiteral("La correction ") + path + QStringLiteral(" est en lecture seule : les notes ne pourront pas y être enregistrées."));
    take_keyboard();
    // The callback gives -1 when no correction is open.
    watch_->start([this] { return correction_ ? correction_->wake_socket() : -1; });
    // A mark is stored on the writer thread: a connection made again there is watched from here.
    correction_->when_wake_socket_changes([watch = watch_] { QMetaObject::invokeMethod(watch, [watch] { watch->socket_changed(); }); });
}

void Form_correction::new_correction()
{
    const QString bareme_file = dialogs().open_file(file_request(
        QStringLiteral("Choix du barême pour la nouvelle correction"), QStringLiteral("Barême (*.brm)"), QStringLiteral("brm"),
        settings_.values().BasePath));
    if (bareme_file.isEmpty())
        return;
    // Read before anything is closed or deleted: a barême that cannot be read costs nothing.
    Bareme bareme;
    // A file that is not a barême is told by its own description. Any other failure is shown with
    // the read-error prefix and the path.
    if (Status read = read_bareme(bareme, bareme_file); !read) {
        if (read.error().number == file_error::kNotABareme)
            inform(read.error().description, UserDialogs::Icon::Critical, QStringLiteral("Attention"));
        else
            show_error(kReadError + bareme_file, read.error());
        return;
    }
    const QString correction = Correction::path_for_bareme(bareme_file);
    if (file_exists(correction)) {
        const auto answer = dialogs().ask({QStringLiteral("La correction existe déjà. Si vous continuez, tout son contenu sera perdu... "
                                                          "Etes-vous sûr de vouloir poursuivre ?"),
                                           UserDialogs::Icon::Critical, UserDialogs::Buttons::YesNo, QStringLiteral("Attention"),
                                           UserDialogs::Answer::No});
        // The default answer is No, and any answer but Yes keeps the existing correction
        // untouched.
        if (answer != UserDialogs::Answer::Yes)
            return;
    }
    reset_correction();
    repaint();
    Status created;
    {
        WaitCursor wait;
        // The user has already agreed to overwrite, so an existing file is replaced and a missing
        // one is created. The wait cursor lasts only for this step.
        created = file_exists(correction) ? Correction::replace(bareme, correction) : Correction::create(bareme, correction);
    }
    if (!created) {
        show_error(QStringLiteral("Erreur lors de la création de la base : "), created.error());
        return;
    }
    open_correction(correction);
    settings_.add_recent_file(correction, RecentCorrection);
    refresh_FileMenu();
}

void Form_correction::refresh_FileMenu()
{
    if (!recent_menu_) {
        // The menu is built once, on the first call. Each later call only refreshes its entries.
        recent_menu_ = new RecentFilesMenu(menu_fichier_menu, menu_fichier, 10, menu_fichier[100], RecentCorrection, settings_, recent_caption);
        // A chosen path goes to open_correction, which skips its file dialog because the path is
        // not empty.
        connect(recent_menu_, &RecentFilesMenu::chosen, this, [this](const QString& path) { open_correction(path); });
    }
    recent_menu_->refresh();
}
