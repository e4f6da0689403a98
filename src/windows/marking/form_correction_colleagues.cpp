// What colleagues do while the window is open: the copy on screen deleted, a mark replaced, the
// server's connection lost and found again; and what this login may do at all.
#include "form_correction.h"

#include "question_picture.h"
#include "marking/marking_rules.h"
#include "util/text_lines.h"
#include "util/user_dialogs.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>

namespace {

QString gone_text(const Correction::Deletion& gone)
{
    return QStringLiteral("La copie ") + gone.reference
        + (gone.author.isEmpty() ? QStringLiteral(" a été supprimée ailleurs.") : QStringLiteral(" a été supprimée par ") + gone.author + u'.');
}

const QString kNoteStyle = QStringLiteral("color: white; background-color: rgb(64, 0, 64);");
const QString kNoteChangedStyle = QStringLiteral("color: white; background-color: rgb(200, 90, 0);");
const QString kLastkeysChangedStyle = QStringLiteral("background-color: rgb(255, 200, 120);");
constexpr int kReconnectedMs = 5000;

} // namespace

bool Form_correction::copy_gone() const { return correction_ && correction_->current_deleted(); }

// Nothing of another copy is shown in its place: no picture, no mark, no total.
void Form_correction::show_copy_gone()
{
    filling_ = true;
    Combo_candidat->setCurrentIndex(-1);
    Combo_minoration->clear();
    penalty_texts_.clear();
    filling_ = false;
    Combo_minoration->setEditText({});
    Picture_question->clear();
    for (QLabel* label : {Label_note_question, Label_total, Label_sous_totaux})
        label->clear();
    Label_sous_totaux->setToolTip({});
    clear_lastkeys();
    Label_comment->setText(gone_text(*correction_->current_deleted()));
    Timer1->stop(); // the copy being timed is gone
    show_progress();
    show_tints();
}

void Form_correction::tell_copy_gone(const QString& extra)
{
    const Correction::Deletion gone = *correction_->current_deleted();
    told_gone_ = gone.candidate;
    show_copy_gone();
    warn(gone_text(gone) + (extra.isEmpty() ? QString() : kCrLf + extra));
}

// A mark this window gave to the copy on screen and a colleague replaced since shows its new value.
void Form_correction::follow_history()
{
    if (!correction_->has_current())
        return;
    bool changed = false;
    for (int question : history_.questions())
        changed = history_.follow(question, correction_->mark(question)) || changed;
    if (!changed)
        return;
    Label_lastkeys->setText(history_.text());
    lastkeys_tint_ = QDeadlineTimer(colleague_change::kTintMs);
}

// The mark on screen and the key history are tinted for a moment when a colleague changed them.
void Form_correction::show_tints()
{
    const int index = Combo_question->currentIndex();
    std::optional<qint64> since;
    if (correction_ && correction_->has_current() && index >= 0)
        since = correction_->since_changed_elsewhere(correction_->current_row(), index + 1);
    const bool note = since && colleague_change::tinted(*since);
    const bool keys = !lastkeys_tint_.hasExpired();
    if (note != note_tinted_) {
        note_tinted_ = note;
        Label_note_question->setStyleSheet(note ? kNoteChangedStyle : kNoteStyle);
        Label_note_question->setToolTip(note ? QStringLiteral("Note changée par un collègue") : QString());
    }
    if (keys != lastkeys_tinted_) {
        lastkeys_tinted_ = keys;
        Label_lastkeys->setStyleSheet(keys ? kLastkeysChangedStyle : QString());
        Label_lastkeys->setToolTip(keys ? QStringLiteral("Une note donnée ici a été changée par un collègue") : QString());
    }
    qint64 next = -1;
    if (note)
        next = colleague_change::kTintMs - *since;
    if (keys)
        next = next < 0 ? lastkeys_tint_.remainingTime() : std::min(next, lastkeys_tint_.remainingTime());
    if (next >= 0)
        tint_timer_->start(int(next) + 1);
}

// While the server cannot be reached the status line counts down to the next try (the watch
// looks twice a second), then says it came back.
void Form_correction::show_connection()
{
    const std::optional<qint64> retry = correction_->reconnect_in_ms();
    if (retry) {
        connection_lost_ = true;
        statusBar()->showMessage(unreachable_text(*retry));
    } else if (connection_lost_) {
        connection_lost_ = false;
        statusBar()->showMessage(QStringLiteral("Reconnecté"), kReconnectedMs);
    }
}

// What the login may not do is offered disabled, with the reason as tooltip, rather than refused
// once typed.
void Form_correction::apply_rights()
{
    const Rights rights = correction_ ? correction_->rights() : Rights{};
    const auto allow = [](QAction* action, const QString& why) {
        action->setEnabled(why.isEmpty());
        action->setToolTip(why);
    };
    for (int entry : {0, 1, 6, 7})
        allow(menu_candidat.value(entry), rights.candidates);
    // Without a correction these have nothing to work on.
    const auto open_and = [this](const QString& right) {
        return correction_ ? right : QStringLiteral("Ouvrez ou créez d'abord une correction.");
    };
    for (int entry : {1, 5, 6, kReturnEntry})
        allow(menu_fichier.value(entry), open_and({}));
    allow(menu_fichier.value(3), open_and(rights.publish));
    for (int entry : {kPrintEntry, kImportEntry, kUnrecognisedEntry})
        allow(menu_fichier.value(entry), open_and(rights.pages));
    // Question by question, the button walks the copies and adds none.
    const bool adds = rights.candidates.isEmpty() || question_mode();
    Command_candidat->setEnabled(correction_ && adds);
    Command_candidat->setToolTip(correction_ && !adds ? rights.candidates : QString());
}
