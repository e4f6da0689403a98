// Barême files, the File menu and the window's lifecycle.
#include "form_bareme.h"

#include "bareme/bareme.h"
#include "bareme/bareme_file.h"
#include "bareme/read_bareme.h"
#include "editor/editor_rules.h"
#include "name_combo.h"
#include "settings/settings.h"
#include "windows/page/page_view.h"
#include "windows/common/recent_files_menu.h"
#include "util/paths.h"
#include "util/text_lines.h"
#include "util/user_dialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

namespace {

// The filter for the open and save dialogs, with brm as the default extension.
const QString kBaremeFilter = QStringLiteral("Barême (*.brm)");
const QString kBrm = QStringLiteral("brm");


} // namespace

// Indexes match the File menu map built in build_menus, and recent entries never come here; save
// results are dropped since save_bareme reports its own failures.
void Form_bareme::on_menu_fichier(int index)
{
    switch (index) {
    case 0: open_image_command(); break;
    case 11: new_bareme(); break;
    case 12: load_bareme({}); break;
    case 13: (void)save_bareme(false); break;
    case 14: (void)save_bareme(true); break;
    case 101: close(); break;
    }
}

void Form_bareme::refresh_FileMenu() { recent_->refresh(); }

// An editor that never opened or saved a file has nothing to add to the recent barêmes (an
// empty entry would hide the ones after it).
void Form_bareme::remember_bareme_file()
{
    if (!bareme_file_.isEmpty())
        settings_.add_recent_file(bareme_file_, RecentBareme);
    // The menu is refreshed even when no file was added.
    refresh_FileMenu();
}

void Form_bareme::new_bareme()
{
    // Yes saves first; a refused or failed save cancels the emptying unless no question is left.
    if (bareme_.modified()) {
        const auto answer = dialogs().ask(attention_question(editor_text::kSaveCurrent, UserDialogs::Icon::Warning, UserDialogs::Buttons::YesNoCancel));
        // A save that did not happen keeps the barême the teacher asked to keep.
        if (answer == UserDialogs::Answer::Cancel || (answer == UserDialogs::Answer::Yes && !saved_or_empty()))
            return;
    }
    // Data, file names and title are reset before the widgets, whose handlers wait while filling_
    // is set.
    bareme_.reset();
    bareme_file_.clear();
    image_file_.clear();
    question_image_.clear();
    setWindowTitle(form_caption(bareme_file_, image_file_));
    Picture_frame->set_image({});
    filling_ = true;
    Combo_question->clear();
    Combo_question->setEditText({});
    filling_ = false;
    Text_bareme->clear();
    Text_comment->clear();
    Check_marker->setChecked(false);
    Check_sous_total->setChecked(false);
    // The question fields stay disabled on an empty barême.
    set_fields_enabled(false);
    Label_total->clear();
    Label_ss_totaux->clear();
    Label_ss_totaux->setToolTip({});
    question_modified_ = false;
    fill_zoom_list();
}

void Form_bareme::load_bareme(const QString& chosen)
{
    // Only a modified barême asks, and only Yes goes on.
    if (bareme_.modified()
        && dialogs().ask(attention_question(editor_text::kWillBeErased, UserDialogs::Icon::Question, UserDialogs::Buttons::YesNo)) != UserDialogs::Answer::Yes)
        return;
    QString path = chosen;
    // A path from the recent list must still exist; an empty one opens a dialog in the settings'
    // BasePath, and cancelling it leaves everything as it was.
    if (!path.isEmpty()) {
        if (!file_exists(path)) {
            warn(editor_text::kNotFoundFile + kCrLf + path, UserDialogs::Icon::Critical);
            return;
        }
    } else {
        auto request = file_request(QStringLiteral("Ouvrir un barême"), kBaremeFilter, kBrm, settings_.values().BasePath);
        path = dialogs().open_file(request);
        if (path.isEmpty())
            return;
    }
    // The window is painted now, before the read.
    repaint();
    // A file refused half-way leaves the barême, its file and the window as they were.
    Bareme read;
    if (Status status = read_bareme(read, path); !status) {
        // A file that is not a barême is shown with its own description; other errors get the read
        // context and the path.
        if (status.error().number == file_error::kNotABareme)
            inform(status.error().description, UserDialogs::Icon::Critical, QStringLiteral("Attention"));
        else
            show_failure(editor_text::kReadError + path, status.error());
        return;
    }
    bareme_ = std::move(read);
    bareme_file_ = path;
    filling_ = true;
    Combo_question->clear();
    // Names go in through add_sorted while filling_ holds the combo's handlers back.
    for (int32_t i = 0; i < bareme_.count(); ++i)
        Combo_question->add_sorted(bareme_.get(i).Etiquette);
    filling_ = false;
    refresh_total();
    // The first stored question is shown, found in the combo by its name since sorting may move
    // it; showing it does not count as a change.
    if (bareme_.count() > 0) {
        filling_ = true;
        Combo_question->setCurrentIndex(Combo_question->findText(bareme_.get(0).Etiquette));
        filling_ = false;
        show_question(bareme_.get(0));
        question_modified_ = false;
    }
    setWindowTitle(form_caption(bareme_file_, image_file_));
    remember_bareme_file();
}

// An empty barême is never written; Save As, or a barême never saved, asks for a path, starting
// beside the image when one is open.
bool Form_bareme::save_bareme(bool save_as)
{
    if (bareme_.count() == 0) {
        warn(editor_text::kNothingToSave);
        return false;
    }
    QString path = bareme_file_;
    if (save_as || path.isEmpty()) {
        auto request = file_request(QStringLiteral("Sauver le barême"), kBaremeFilter, kBrm,
                                    image_file_.isEmpty() ? settings_.values().BasePath : dir_name(image_file_));
        request.must_exist = false;
        request.confirm_overwrite = true;
        path = dialogs().save_file(request);
        if (path.isEmpty())
            return false;
    }
    // A failed write keeps the old file name, but the title and recent list are refreshed either
    // way; the result is the write's status.
    const Status status = write_bareme_file(bareme_, path);
    if (!status)
        show_failure(editor_text::kWriteError + path, status.error());
    else
        bareme_file_ = path;
    setWindowTitle(form_caption(bareme_file_, image_file_));
    remember_bareme_file();
    return status.ok();
}

// A barême whose questions were all deleted has nothing to keep: the closing or the emptying
// that asked goes on.
bool Form_bareme::saved_or_empty() { return save_bareme(false) || bareme_.count() == 0; }

bool Form_bareme::query_unload()
{
    // Pending edits of the question are offered for storing first, before the barême's modified
    // state is checked.
    offer_to_store();
    if (!bareme_.modified())
        return true;
    switch (dialogs().ask(attention_question(editor_text::kModifiedOnClose, UserDialogs::Icon::Question, UserDialogs::Buttons::YesNoCancel))) {
    // No drops the changes; any other answer than Yes or No keeps the window open.
    case UserDialogs::Answer::No:
        return true;
    case UserDialogs::Answer::Yes:
        // A save that did not happen keeps the window open with the barême.
        return saved_or_empty();
    default:
        return false;
    }
}
