// What a sitting of marking needs beyond the keys: taking back a write, going to the copies
// still incomplete, marking one question across every copy, adding the whole class, progress.
#include "form_correction.h"

#include "marking/candidate_list.h"
#include "marking/marking_rules.h"
#include "util/user_dialogs.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <algorithm>

void Form_correction::show_progress()
{
    progress_ = correction_ && correction_->has_current()
        ? progress_text(correction_->marked_count(), correction_->question_count(), correction_->complete_count(), correction_->candidate_count())
        : QString();
    if (const int to_identify = correction_ ? correction_->to_identify_count() : 0; to_identify > 0) {
        const QString identify = QStringLiteral("Copies à identifier : %1").arg(to_identify);
        progress_ = progress_.isEmpty() ? identify : progress_ + QStringLiteral(" · ") + identify;
    }
    place_progress();
}

// The candidate's row of the list (table order) and one of its questions, on screen.
void Form_correction::show_position(int candidate, int question)
{
    // The copy opens at that question: its first one is not cut from its page on the way.
    landing_question_ = question;
    select_candidate(candidate);
    landing_question_ = 0;
    go_to_question(question);
    take_keyboard();
}

void Form_correction::undo_last_write()
{
    if (!correction_)
        return;
    const int question = Combo_question->currentIndex();
    auto undone = correction_->undo();
    if (!undone) {
        refresh_marks();
        report_write_failure(undone.status());
        return;
    }
    if (!*undone) {
        QApplication::beep();
        return;
    }
    const int field = (*undone)->field;
    show_position((*undone)->row, correction_->is_penalty_field(field) ? std::max(question, 0) : field - 1);
}

void Form_correction::go_to_incomplete(bool backwards)
{
    if (!correction_ || correction_->candidate_count() == 0)
        return;
    if (!backwards && go_to_identify())
        return;
    const auto next = correction_->next_incomplete(backwards);
    if (!next) {
        inform(QStringLiteral("Toutes les copies sont complètes."), UserDialogs::Icon::Information, QStringLiteral("Attention"));
        return;
    }
    show_position(next->first, next->second);
}

bool Form_correction::question_mode() const { return menu_candidat.value(5)->isChecked(); }

// The walk goes on with the question it is on, wherever the marking keys moved within the copy
// (a mark moves to the next question). The next copy's picture was made ready meanwhile: from the
// subject it is the same area; from scans, that copy's page was decoded and cut while the teacher read.
std::optional<std::pair<int, int>> Form_correction::next_walk_position() const
{
    auto next = next_in_question_order(Combo_candidat->currentIndex(), walk_question_, Combo_candidat->count(),
                                       Combo_question->count());
    // A question a colleague took on a shared exam is passed by.
    while (next && correction_->taken_by_other(next->second))
        next = next_in_question_order(next->first, next->second, Combo_candidat->count(), Combo_question->count());
    return next;
}

void Form_correction::next_in_question_mode()
{
    const auto next = next_walk_position();
    if (!next) {
        QApplication::beep();
        return;
    }
    walk_question_ = next->second;
    show_position(next->first, next->second);
}

void Form_correction::add_whole_list()
{
    if (!correction_)
        return;
    const QStringList references = class_list_.references();
    if (references.isEmpty()) {
        warn(QStringLiteral("Pas de liste de candidats prédéfinie."));
        return;
    }
    const QString current = Combo_candidat->currentText();
    auto added = correction_->add_candidates(references);
    if (!added) {
        report_write_failure(added.status());
        return;
    }
    fill_candidate_combo();
    const int back = Combo_candidat->findText(current, Qt::MatchFixedString);
    Combo_candidat->setEnabled(true);
    select_candidate(back >= 0 ? back : 0);
    take_keyboard();
}
