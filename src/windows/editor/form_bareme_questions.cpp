// The question fields: checks, storing, deleting, showing and moving between questions.
#include "form_bareme.h"

#include "bareme/bareme.h"
#include "bareme/mark_list.h"
#include "editor/editor_rules.h"
#include "name_combo.h"
#include "windows/page/page_view.h"
#include "util/numbers.h"
#include "util/text_lines.h"
#include "util/result.h"
#include "util/user_dialogs.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

using namespace page;

namespace {

void show_refusal(const QString& text) { warn(text, UserDialogs::Icon::Critical); }


} // namespace

// Edits made while a stored question is being put into the fields leave question_modified_ as it
// was, since they are not the teacher's.
void Form_bareme::mark_modified()
{
    if (!showing_question_)
        question_modified_ = true;
}

void Form_bareme::on_name_changed()
{
    // Text set by show_question or by a combo change under filling_ is not typing; only a typed
    // name marks the question modified and may take or restore the areas.
    if (showing_question_ || filling_)
        return;
    Check_sous_total->setChecked(false);
    question_modified_ = true;
    follow_name_with_areas();
}

// A stored question's rectangles stay its own: another name typed over them takes them away, so
// the new question is added only once a rectangle is drawn for it; a stored question's name on
// this page shows that question's own.
void Form_bareme::follow_name_with_areas()
{
    const QString name = Combo_question->currentText();
    // Once a rectangle has been drawn for the typed name, or while the name is empty, the areas
    // shown stay as they are.
    if (areas_drawn_ || name.isEmpty())
        return;
    const int32_t i = bareme_.find_by_name(name);
    // Only a stored question whose page is the one in view gets its rectangles back; the same name
    // stored on another page falls through to the take-away below.
    if (i != -1 && bareme_.get(i).FichierGraphique == question_image_) {
        const BaremeQuestion q = bareme_.get(i);
        repaint_areas({q.xgq, q.yhq, q.xdq, q.ybq}, {q.xgsq, q.yhsq, q.xdsq, q.ybsq});
        // The name shows its own areas, so store_question no longer refuses.
        areas_taken_ = false;
        return;
    }
    if (xgq == -1 && xgsq == -1)
        return; // the whole page: nothing of another question's to take away
    // Both areas go back to none (-1), and areas_taken_ makes store_question refuse until a
    // rectangle is drawn for the new name.
    repaint_areas({-1, 0, 0, 0}, {-1, 0, 0, 0});
    areas_taken_ = true;
}

void Form_bareme::repaint_areas(const Box& question, const Box& sub)
{
    // showing_question_ is true during the repaint, so mark_modified leaves question_modified_
    // unchanged meanwhile.
    showing_question_ = true;
    show_areas(question, sub);
    copy_image();
    showing_question_ = false;
}

// The areas as the frame shows them; -1 for none (the whole page, no sub-question).
void Form_bareme::show_areas(const Box& question, const Box& sub)
{
    set_question_area(question);
    set_sub_area(sub);
    const int h = HScroll1->value(), v = VScroll1->value();
    // With no question area, the area becomes the whole image, so a 1000x1400 page gives {-1, -1,
    // 1000, 1400}, and the frame's left of -1 hides the selection.
    if (xgq == -1) {
        const QSize size = image_size();
        set_question_area({-1, -1, size.width(), size.height()});
        sel_frame_.left = -1;
    } else {
        // The frame is the box mapped through zoom_ and the current scroll offsets, so it matches
        // only the view at this moment.
        sel_frame_ = box_to_frame(question_area(), zoom_, h, v);
    }
    if (xgsq == -1) {
        mark_frame_.left = -1;
        Check_marker->setChecked(false);
    } else {
        // The marker box is checked exactly when a sub-question area exists.
        Check_marker->setChecked(true);
        mark_frame_ = box_to_frame(sub_area(), zoom_, h, v);
    }
}

bool Form_bareme::check_question_name()
{
    // Each check shows the rule's refusal text, if any, and returns true only when that text is
    // empty.
    const QString refusal = name_refusal(Combo_question->currentText());
    if (!refusal.isEmpty())
        show_refusal(refusal);
    return refusal.isEmpty();
}

bool Form_bareme::check_comment()
{
    const QString refusal = comment_refusal(Text_comment->text());
    if (!refusal.isEmpty())
        show_refusal(refusal);
    return refusal.isEmpty();
}

bool Form_bareme::check_page()
{
    // question_image_ is the page the question belongs to; show_question and load_image set it.
    const QString refusal = page_refusal(question_image_);
    if (!refusal.isEmpty())
        show_refusal(refusal);
    return refusal.isEmpty();
}

void Form_bareme::store_question()
{
    // The checks stop at the first refusal, so only one message is shown.
    if (!check_question_name() || !check_comment() || !check_page())
        return;
    // The typed name took another question's rectangles away; a rectangle must be drawn before it
    // can be stored.
    if (areas_taken_) {
        show_refusal(editor_text::kDrawTheArea);
        return;
    }
    const AppSettings& settings = settings_.values();
    // The mark list must parse within the settings' ValMin..ValMax.
    if (!parse_mark_list(Text_bareme->text(), settings.ValMin, settings.ValMax)) {
        show_refusal(mark_list_refusal(settings.ValMin, settings.ValMax));
        return;
    }
    // A correction keeps each question in a column named after it.
    if (const QString conflict = name_conflict(Combo_question->currentText(), bareme_); !conflict.isEmpty()) {
        show_refusal(conflict);
        return;
    }
    BaremeQuestion q;
    q.Etiquette = Combo_question->currentText();
    q.Valeur = Text_bareme->text();
    q.FinSection = Check_sous_total->isChecked();
    q.Commentaire = Text_comment->text();
    q.FichierGraphique = question_image_;
    q.xgq = xgq, q.yhq = yhq, q.xdq = xdq, q.ybq = ybq;
    q.xgsq = xgsq, q.yhsq = yhsq, q.xdsq = xdsq, q.ybsq = ybsq;
    // find returning -1 adds a new question; otherwise the teacher confirms replacing the one at
    // i.
    const int32_t i = bareme_.find(q);
    if (i == -1) {
        bareme_.insert(q);
        // filling_ keeps on_name_changed out while the name is put at its sorted place.
        filling_ = true;
        const QString name = Combo_question->currentText();
        Combo_question->setCurrentIndex(Combo_question->add_sorted(name));
        filling_ = false;
    } else {
        if (dialogs().ask(attention_question(editor_text::kAlreadyThere, UserDialogs::Icon::Warning, UserDialogs::Buttons::YesNo)) != UserDialogs::Answer::Yes)
            return;
        bareme_.replace(q, i);
    }
    // On both paths the totals are recomputed and the fields count as stored; areas_drawn_ false
    // lets the next typed name follow its areas again.
    refresh_total();
    question_modified_ = false;
    areas_drawn_ = false;
}

void Form_bareme::delete_question()
{
    const QString name = Combo_question->currentText();
    // The question is found by the name in the combo, which must be stored.
    const int32_t i = bareme_.find_by_name(name);
    if (i == -1) {
        warn(editor_text::kNotFoundToDelete);
        return;
    }
    if (dialogs().ask(attention_question(editor_text::kConfirmDelete, UserDialogs::Icon::Question, UserDialogs::Buttons::YesNo)) != UserDialogs::Answer::Yes)
        return;
    bareme_.remove(i);
    const int p = Combo_question->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    filling_ = true;
    Combo_question->removeItem(p);
    // The entry before the removed one is shown next, so removing entry 3 shows entry 2; removing
    // the first clears the name and leaves the other fields as they are.
    if (p > 0) {
        Combo_question->setCurrentIndex(p - 1);
        filling_ = false;
        on_question_chosen();
    } else {
        Combo_question->setCurrentIndex(-1);
        Combo_question->setEditText({});
        filling_ = false;
    }
    refresh_total();
    question_modified_ = false;
}

void Form_bareme::on_question_chosen()
{
    const int32_t i = bareme_.find_by_name(Combo_question->currentText());
    // A name with no stored question is refused and the fields keep what they show.
    if (i == -1) {
        show_refusal(editor_text::kNotFound);
        return;
    }
    show_question(bareme_.get(i));
    question_modified_ = false;
}

void Form_bareme::show_question(const BaremeQuestion& q)
{
    // showing_question_ stays true to the end, so the field setters below do not mark the question
    // modified.
    showing_question_ = true;
    const QString old_image = image_file_;
    // The page is loaded only when it differs; load_image clears the mark list and comment, which
    // are filled after it.
    if (q.FichierGraphique != image_file_)
        load_image(q.FichierGraphique);
    Check_sous_total->setChecked(q.FinSection);
    // filling_ keeps on_name_changed out while the name is set.
    filling_ = true;
    Combo_question->setEditText(q.Etiquette);
    filling_ = false;
    Text_bareme->setText(q.Valeur);
    Text_comment->setText(q.Commentaire);
    set_fields_enabled(true);
    question_image_ = q.FichierGraphique;
    show_areas({q.xgq, q.yhq, q.xdq, q.ybq}, {q.xgsq, q.yhsq, q.xdsq, q.ybsq});
    areas_drawn_ = false;
    areas_taken_ = false;
    copy_image();
    // A new page gets the zoom entry applied again, so a fit-to-page entry is computed for the new
    // image's size.
    if (image_file_ != old_image)
        on_zoom_choice();
    bring_area_into_view();
    showing_question_ = false;
}

void Form_bareme::offer_to_store()
{
    // Only an unstored change asks; answering No lets the caller go on without storing.
    if (question_modified_
        && dialogs().ask(attention_question(editor_text::kQuestionModified, UserDialogs::Icon::Question, UserDialogs::Buttons::YesNo)) == UserDialogs::Answer::Yes)
        store_question();
}

// NameCombo emits dropping_down before its list opens, so a modified question can be stored before
// another is chosen.
void Form_bareme::on_dropping_down() { offer_to_store(); }

void Form_bareme::navigate_from_textbox(QLineEdit* box, int step)
{
    offer_to_store();
    // n is the entry of the name typed or shown, found with an exact, case-sensitive match.
    const int n = Combo_question->findText(Combo_question->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    const int target = navigation_target(n, step, Combo_question->count());
    // On the first or last entry the fields stay as they are: nothing unstored is thrown away.
    if (target >= 0 && target != n) {
        filling_ = true;
        Combo_question->setCurrentIndex(target);
        filling_ = false;
        on_question_chosen();
    }
    // Focus goes back to the box the key came from, with its text selected for retyping.
    box->setFocus();
    box->selectAll();
}

void Form_bareme::refresh_total()
{
    // Eleven subtotal slots, each starting at -1, are handed to total to fill.
    QVector<float> subtotals(11, -1);
    Label_total->setText(general_text(bareme_.total(settings_.values().ValMin, settings_.values().ValMax, &subtotals)));
    const QString text = subtotals_text(subtotals);
    Label_ss_totaux->setText(text);
    // The tooltip holds the whole text only when the label is too narrow to show it.
    const bool fits = Label_ss_totaux->fontMetrics().horizontalAdvance(text) <= Label_ss_totaux->width();
    Label_ss_totaux->setToolTip(fits ? QString() : text);
}

void Form_bareme::show_failure(const QString& context, const Error& error)
{
    // The context comes first, then on a new line the error's description and number.
    show_refusal(context + kCrLf + failure_text(error.description, error.number));
}
