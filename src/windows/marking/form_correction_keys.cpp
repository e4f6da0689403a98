// The marking keys of Form_correction and the start of a new candidate.
#include "form_correction.h"

#include "form_multiscore.h"
#include "form_saisie_candidat.h"
#include "marking/marking_rules.h"
#include "question_picture.h"
#include "windows/server/server_opening.h"
#include "util/numbers.h"
#include "util/side_thread.h"
#include "util/user_dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

bool is_modifier_key(int key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta
           || key == Qt::Key_AltGr;
}

} // namespace

bool Form_correction::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Combo_question && event->type() == QEvent::KeyPress && Combo_question->isEnabled()) {
        auto* key = static_cast<QKeyEvent*>(event);
        return Combo_candidat->count() == 0 && !copy_gone() ? handle_key_without_candidate(key) : handle_marking_key(key);
    }
    return StageWindow::eventFilter(watched, event);
}

bool Form_correction::handle_marking_key(QKeyEvent* key)
{
    if (key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))
        return false;
    const int index = Combo_question->currentIndex();
    const int last = Combo_question->count() - 1;
    if (copy_gone()) {
        // No copy on screen: no key marks or moves until the teacher chooses one.
        static const QVector<int> marking{Qt::Key_Up, Qt::Key_Down, Qt::Key_Delete, Qt::Key_Right,
                                          Qt::Key_Left, Qt::Key_PageDown, Qt::Key_PageUp};
        if (!marking.contains(key->key()))
            return false;
        QApplication::beep();
        return true;
    }
    switch (key->key()) {
    case Qt::Key_Up:
        if (const std::optional<float> mark = chosen_mark())
            write_and_move(*mark, QChar(), min_of(index + 1, last));
        return true;
    case Qt::Key_Down:
        write_and_move(0.0f, key_history::kZero, min_of(index + 1, last));
        return true;
    case Qt::Key_Delete:
        if (clear_mark()) {
            add_lastkey(key_history::kCleared, {}, index, std::nullopt);
            refresh_marks();
        }
        return false;
    case Qt::Key_Right:
        add_lastkey(key_history::kMoved);
        go_to_question(min_of(index + 1, last));
        return true;
    case Qt::Key_Left:
        add_lastkey(key_history::kMoved);
        go_to_question(max_of(index - 1, 0));
        return true;
    case Qt::Key_PageDown:
        go_to_question(page_down_target(index, correction_->section_ends()));
        return true;
    case Qt::Key_PageUp:
        go_to_question(page_up_target(index, correction_->section_ends()));
        return true;
    default:
        return false;
    }
}

// Before the first candidate, the arrows still move between questions and any other key asks for
// the first reference. A modifier pressed alone waits for its key (Ctrl+O must still open a file).
bool Form_correction::handle_key_without_candidate(QKeyEvent* key)
{
    const int index = Combo_question->currentIndex();
    if (key->key() == Qt::Key_Right)
        go_to_question(min_of(index + 1, Combo_question->count() - 1));
    else if (key->key() == Qt::Key_Left)
        go_to_question(max_of(index - 1, 0));
    else if (is_modifier_key(key->key()))
        return true;
    else if (Command_candidat->isEnabled())
        on_command_candidat();
    else
        QApplication::beep(); // this login adds no candidate
    return true;
}

// A move shows the marks again; staying on the last question must show them too.
void Form_correction::go_to_question(int index)
{
    if (index == Combo_question->currentIndex())
        refresh_marks();
    else
        Combo_question->setCurrentIndex(index);
}

void Form_correction::add_lastkey(QChar symbol, const QString& text, int question, std::optional<float> value)
{
    history_.add(symbol, text, question, value);
    Label_lastkeys->setText(history_.text());
}

void Form_correction::clear_lastkeys()
{
    history_.clear();
    lastkeys_tint_ = QDeadlineTimer();
    Label_lastkeys->clear();
}

std::optional<float> Form_correction::chosen_mark()
{
    if (marks_[0] == -1) {
        // The mark list gives no mark under the current bounds: nothing to write.
        QApplication::beep();
        return std::nullopt;
    }
    float mark = marks_[0];
    if (marks_[1] != -1) {
        Form_multiscore popup(this);
        popup.fill_list(marks_);
        popup.exec();
        mark = float(lenient_number(popup.tag()));
    }
    if (mark == 0)
        return std::nullopt; // the popup was closed without a choice
    return mark;
}

// The mark stored, then the question `next` shown. When its picture is ready in memory, it is
// painted while the mark is being stored; the labels, which show the mark, only once it is.
// The handler returns after the store: keys typed meanwhile wait in order, each refused one told.
void Form_correction::write_and_move(float mark, QChar symbol, int next)
{
    const int index = Combo_question->currentIndex();
    const BaremeQuestion next_question = correction_->question(next);
    const qint64 copy = correction_->current_id();
    Status status;
    if (next != index && Picture_question->ready(next_question, copy)) {
        mark_writer_->run_beside([&] { status = correction_->write_mark(index, mark); },
                                [&] {
                                    Picture_question->show_question(next_question, false, copy);
                                    Picture_question->repaint();
                                });
    } else {
        status = correction_->write_mark(index, mark);
    }
    if (!status) {
        paint_question(false); // back to the question the mark was for, with what the file holds
        report_write_failure(status);
        return;
    }
    const std::optional<float> stored = correction_->mark(index);
    add_lastkey(symbol, symbol.isNull() ? general_text(*stored) : QString(), index, stored);
    go_to_question(next);
}

bool Form_correction::clear_mark() { return write_mark(std::nullopt); }

bool Form_correction::write_mark(std::optional<float> mark)
{
    // A written mark is shown by the move that follows it; a refused one is shown at once.
    const Status status = correction_->write_mark(Combo_question->currentIndex(), mark);
    if (!status) {
        refresh_marks();
        report_write_failure(status);
        return false;
    }
    return true;
}

// The screen already shows what the file holds (the row was reread); say what was not stored.
// A copy deleted elsewhere leaves the list; when it was the one on screen, no other takes its place.
void Form_correction::report_write_failure(const Status& status)
{
    if (status.error().number == store_error::kCandidateGone && copy_gone()) {
        told_gone_ = correction_->current_deleted()->candidate; // told below, with what was not written
        follow_changes(); // the feed says who deleted it
        fill_candidate_combo();
        tell_copy_gone(QStringLiteral("Rien n'a été écrit."));
        return;
    }
    show_error(QStringLiteral("Impossible d'enregistrer dans la correction : ") + location_caption(correction_->path()), status.error());
    if (status.error().number == store_error::kCandidateGone && !correction_->has_current() && !refill_candidates())
        refresh_marks();
}

void Form_correction::select_candidate(int index)
{
    if (Combo_candidat->currentIndex() == index)
        on_candidat_click();
    else
        Combo_candidat->setCurrentIndex(index);
}

void Form_correction::on_command_candidat()
{
    if (question_mode() && Combo_candidat->count() > 0) {
        next_in_question_mode();
        return;
    }
    Timer1->stop();
    const QString reference = saisie_candidat()->ask(QStringLiteral("Entrée d'un nouveau candidat"));
    if (reference.isEmpty() || !correction_)
        return;
    paint_question(true);
    if (!correction_->contains(reference)) {
        const Status status = correction_->add_candidate(reference);
        if (status) {
            filling_ = true;
            Combo_candidat->addItem(reference);
            filling_ = false;
            select_candidate(Combo_candidat->count() - 1);
            take_keyboard();
            copy_start_.start();
            Timer1->start();
            on_timer();
            return;
        }
        if (status.error().number != store_error::kConflict) {
            report_write_failure(status);
            return;
        }
        fill_candidate_combo(); // another window added it meanwhile
    }
    warn(QStringLiteral("La copie du candidat ") + reference + QStringLiteral(" est déjà corrigée !"));
    select_candidate(Combo_candidat->findText(reference, Qt::MatchFixedString));
    take_keyboard();
}

// After a dialog closes no window may hold the keyboard: the marking keys go to the question box.
void Form_correction::take_keyboard()
{
    activateWindow();
    Combo_question->setFocus();
}
