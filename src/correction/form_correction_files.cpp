// Opening and creating corrections, and the recent corrections of the File menu.
#include "form_correction.h"

#include "settings/settings.h"
#include "correction/db/read_bareme.h"
#include "question_picture.h"
#include "util/app_settings.h"
#include "util/numbers.h"
#include "util/paths.h"
#include "util/user_dialogs.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

namespace {

// Builds a path in the same directory with the same base name and another extension.
QString sibling(const QString& path, const QString& extension)
{
    return dir_name(path) + u'/' + file_base_name(path) + extension;
}

// Open dialogs start in the BasePath setting.
UserDialogs::FileRequest open_request(const QString& title, const QString& filter, const QString& extension)
{
    return file_request(title, filter, extension, app_settings().BasePath);
}

// The hourglass while a file is read or written.
struct WaitCursor {
    // Restored by the destructor, so every way out of the block gives the normal cursor back.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

bool Form_correction::read_candidates(const QString& path)
{
    // filling_ is true while code, not the user, changes the combo.
    filling_ = true;
    Combo_candidat->clear();
    filling_ = false;
    auto db = open_correction_db(path);
    if (!db) {
        show_error(kReadError + path, db.error());
        return false;
    }
    auto rows = Recordset::open(**db, kCandidatsTable);
    if (!rows) {
        show_error(kReadError + path, rows.error());
        return false;
    }
    // The connection and recordset replace the window's only once both have opened; a failure
    // keeps the previous ones.
    db_ = std::move(db).value();
    candidats_.emplace(std::move(rows).value());
    // An empty table is still a success: the correction opens with an empty candidate combo.
    if (candidats_->at_bof()) {
        inform(QStringLiteral("pas de candidats dans cette correction."), UserDialogs::Icon::None, QStringLiteral("VOXA"));
        return true;
    }
    fill_candidate_combo();
    return true;
}

void Form_correction::fill_candidate_combo()
{
    filling_ = true;
    Combo_candidat->clear();
    // The walk stops at the first failed move; the items are the field-0 references in recordset
    // order.
    for (Status status = candidats_->MoveFirst(); status && !candidats_->at_eof(); status = candidats_->MoveNext())
        Combo_candidat->addItem(candidats_->field(0).toString());
    filling_ = false;
}

void Form_correction::open_correction(const QString& chosen)
{
    QString path = chosen;
    if (path.isEmpty()) {
        path = dialogs().open_file(open_request(QStringLiteral("Choix d'une correction"), QStringLiteral("Barême (*.mdb)"),
                                                QStringLiteral("mdb")));
        if (path.isEmpty())
            return;
    }
    // A barême file beside the correction is used only when it exists; an empty path loads the
    // correction alone.
    QString bareme_file = sibling(path, QStringLiteral(".brm"));
    if (!file_exists(bareme_file))
        bareme_file.clear();
    // Clearing and repainting before the long read lets the window show its empty state during the
    // wait.
    reset_correction();
    repaint();
    Status read;
    {
        WaitCursor wait;
        read = read_bareme(bareme_file, path);
    }
    if (!read) {
        show_error(kReadError + read.error().source, read.error());
        return;
    }
    mark_last_subtotal();
    section_ends_.clear();
    filling_ = true;
    Combo_question->setEnabled(true);
    // Question labels and section ends are filled in the same loop, so index i names the same
    // question in both.
    for (int i = 0; i < question_count(); ++i) {
        const BaremeQuestion question = get_question(i);
        Combo_question->addItem(question.Etiquette);
        section_ends_ << question.FinSection;
    }
    filling_ = false;
    Picture_question->set_fallback_dir(dir_name(path));
    // A correction whose candidates cannot be read resets the window, and corr_path_ is never set.
    if (!read_candidates(path)) {
        reset_correction();
        return;
    }
    corr_path_ = path;
    Combo_candidat->setEnabled(true);
    Combo_minoration->setEnabled(true);
    if (Combo_candidat->count() > 0)
        select_candidate(0);
    on_question_click();
    Command_candidat->setEnabled(true);
    setWindowTitle(QStringLiteral("Correction des copies [") + file_base_name(path) + u']');
    Label_info_total->setText(QStringLiteral("Total:(") + general_text(bareme_total()) + u')');
    add_recent_file(path, RecentCorrection);
    refresh_FileMenu();
}

void Form_correction::new_correction()
{
    const QString bareme_file = dialogs().open_file(open_request(
        QStringLiteral("Choix du barême pour la nouvelle correction"), QStringLiteral("Barême (*.brm)"), QStringLiteral("brm")));
    if (bareme_file.isEmpty())
        return;
    // The new correction goes beside the chosen barême file, under the same base name.
    const QString correction = sibling(bareme_file, QStringLiteral(".mdb"));
    if (file_exists(correction)) {
        const auto answer = dialogs().ask({QStringLiteral("La correction existe déjà. Si vous continuez, tout son contenu sera perdu... "
                                                          "Etes-vous sûr de vouloir poursuivre ?"),
                                           UserDialogs::Icon::Critical, UserDialogs::Buttons::YesNo, QStringLiteral("Attention"),
                                           UserDialogs::Answer::Yes});
        if (answer != UserDialogs::Answer::Yes)
            return;
        reset_correction();
        // A journal left beside the old file would be played back into the new one.
        QFile::remove(correction + QStringLiteral("-journal"));
        // The old file must be gone before the new database is created in its place.
        if (!QFile::remove(correction)) {
            show_error(QStringLiteral("Erreur lors de la création de la base : "),
                       Error{75, QStringLiteral("impossible de supprimer ") + correction, {}});
            return;
        }
    } else {
        reset_correction();
    }
    repaint();
    // With no correction path, the barême is loaded from the file alone before the database is
    // created.
    if (Status read = read_bareme(bareme_file, {}); !read) {
        show_error(kReadError + read.error().source, read.error());
        return;
    }
    Status created;
    {
        WaitCursor wait;
        created = create_correction_db(correction);
    }
    if (!created) {
        show_error(QStringLiteral("Erreur lors de la création de la base : "), created.error());
        return;
    }
    // The new file is then opened like any correction, which also fills the window.
    open_correction(correction);
    add_recent_file(correction, RecentCorrection);
    refresh_FileMenu();
}

void Form_correction::refresh_FileMenu()
{
    // Entry 10 is shown only when there is at least one recent correction.
    menu_fichier[10]->setVisible(!get_recent_file(1, RecentCorrection).isEmpty());
    // At most five recent corrections are listed, and the loop stops at the first empty one.
    for (int n = 1; n <= 5; ++n) {
        const QString path = get_recent_file(n, RecentCorrection);
        if (path.isEmpty())
            return;
        // A reference into menu_fichier, so an action created here is stored and reused on later
        // refreshes, placed before entry 100.
        QAction*& entry = menu_fichier[10 + n];
        if (!entry) {
            entry = new QAction(this);
            menu_fichier_menu->insertAction(menu_fichier[100], entry);
            // Only n is captured, so the click opens whatever path is nth recent at that moment.
            connect(entry, &QAction::triggered, this, [this, n] { open_recent(n); });
        }
        entry->setText(short_path(path));
        entry->setVisible(true);
    }
}

void Form_correction::open_recent(int n) { open_correction(get_recent_file(n, RecentCorrection)); }
