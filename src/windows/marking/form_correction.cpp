#include "form_correction.h"

#include "form_saisie_candidat.h"
#include "marking/candidate_list.h"
#include "marking/marking_rules.h"
#include "question_picture.h"
#include "windows/common/app_icon.h"
#include "windows/common/change_watch.h"
#include "util/numbers.h"
#include "util/side_thread.h"
#include "util/user_dialogs.h"

#include <QAction>
#include <QComboBox>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace {

QFont with_weight(QFont font, bool bold, double points = 0)
{
    font.setBold(bold);
    if (points > 0)
        font.setPointSizeF(points);
    return font;
}

constexpr int kCandidateWidth = 85; // the candidate list's design width
constexpr int kSubtotalsWidth = 80; // what the subtotals keep when the candidate list grows
constexpr int kTotalWidth = 65;     // the total's design width, without a scale

template <class W>
W* place(W* widget, int left, int top, int width, int height)
{
    widget->setGeometry(left, top, width, height);
    return widget;
}

} // namespace

Form_correction::Form_correction(Settings& settings, ServerPasswords& passwords, QWidget* parent)
    : StageWindow(parent), settings_(settings), passwords_(passwords), mark_writer_(std::make_unique<SideThread>("voxa-mark-write"))
{
    setObjectName(QStringLiteral("Form_correction"));
    setWindowTitle(QStringLiteral("Correction des copies"));
    setWindowIcon(app_icon());
    setFont(with_weight(font(), true, 8.25));
    build_controls();
    build_menus();
    resize(640, 420);
    reset_correction();
    refresh_FileMenu();
}

Form_correction::~Form_correction()
{
    // The penalty's editor loses the focus while the children are deleted, when this window is
    // gone already: its slot must not run then.
    Combo_minoration->lineEdit()->disconnect(this);
}

void Form_correction::build_controls()
{
    auto* area = new QWidget(this);
    setCentralWidget(area);
    const QFont regular = with_weight(font(), false);
    auto label = [&](const QString& text, QRect r, bool bold = false) {
        auto* l = place(new QLabel(text, area), r.x(), r.y(), r.width(), r.height());
        if (!bold)
            l->setFont(regular);
        return l;
    };
    // A caption wider in this font than in the original layout keeps its whole text.
    auto fit = [](QLabel* l) { l->resize(max_of(l->width(), l->sizeHint().width()), l->height()); };
    Label1 = label(QStringLiteral("&Candidat :"), {4, 0, 85, 17});
    Combo_candidat = place(new CandidateCombo(area), 4, 16, kCandidateWidth, 21);
    Combo_candidat->setFont(regular);
    Label1->setBuddy(Combo_candidat);
    Label2 = label(QStringLiteral("&Question :"), {100, 0, 53, 17});
    Label_valeur = label({}, {160, 0, 65, 17});
    Label_valeur->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Combo_question = place(new QComboBox(area), 96, 16, 81, 21);
    Combo_question->setFont(regular);
    Label2->setBuddy(Combo_question);
    Label_note_question = label(QStringLiteral("8888"), {184, 16, 41, 21}, true);
    Label_note_question->setFont(with_weight(font(), true, 9.75));
    Label_note_question->setAlignment(Qt::AlignCenter);
    Label_note_question->setFrameShape(QFrame::Box);
    Label_note_question->setAutoFillBackground(true);
    Label_note_question->setStyleSheet(QStringLiteral("color: white; background-color: rgb(64, 0, 64);"));
    Label_info_total = label(QStringLiteral("Total :"), {232, 0, 61, 17});
    Label_total = label(QStringLiteral("888/888"), {228, 16, kTotalWidth, 21}, true);
    Label_total->setFont(with_weight(font(), true, 9.75));
    Label_total->setAlignment(Qt::AlignCenter);
    Label_total->setFrameShape(QFrame::Box);
    Label6 = label(QStringLiteral("Sous-totaux :"), {304, 0, 73, 17});
    Label_sous_totaux = label(QStringLiteral("88;88;88;88;88;88;88;88"), {300, 16, 157, 21}, true);
    Label_sous_totaux->setFrameShape(QFrame::Box);
    Label_minor = label(QStringLiteral("&Minoration :"), {464, 0, 57, 17});
    Combo_minoration = place(new QComboBox(area), 460, 16, 61, 21);
    Combo_minoration->setEditable(true);
    // Only an entry of the list is a penalty: a typed text is never added nor stored.
    Combo_minoration->setInsertPolicy(QComboBox::NoInsert);
    Label_minor->setBuddy(Combo_minoration);
    for (QLabel* caption : {Label1, Label2, Label_info_total, Label6, Label_minor})
        fit(caption);
    // The mark list starts after the "Question :" caption, whatever its width in this font.
    const int valeur_left = Label2->geometry().right() + 4;
    Label_valeur->setGeometry(valeur_left, 0, 225 - valeur_left, 17);
    Label_time = label(QStringLiteral("00:00"), {524, 0, 89, 17});
    Label_time->setAlignment(Qt::AlignCenter);
    Command_candidat = place(new QPushButton(QStringLiteral("Candidat &Suivant"), area), 524, 16, 93, 21);
    Command_candidat->resize(max_of(93, Command_candidat->sizeHint().width()), 21);
    Command_candidat->setFont(regular);
    Command_candidat->setAutoDefault(false);
    Picture_question = place(new QuestionPicture(area), 0, 40, 311, 165);
    Label_lastkeys = label({}, {0, 368, 65, 17}, true);
    // Room for the nineteen characters the history keeps.
    Label_lastkeys->resize(max_of(65, Label_lastkeys->fontMetrics().horizontalAdvance(QString(key_history::kLength, u'8')) + 8), 17);
    Label_lastkeys->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label_lastkeys->setFrameShape(QFrame::Box);
    Label_comment = label(QStringLiteral("Commentaire pertinent sur la question"), {80, 368, 537, 17});
    Label_comment->setAlignment(Qt::AlignCenter);
    Label_progress = label({}, {0, 368, 0, 17});
    Label_progress->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (QWidget* w : std::initializer_list<QWidget*>{Label2, Label_valeur, Combo_question, Label_note_question, Label_info_total,
                                                      Label_total, Label6, Label_sous_totaux})
        after_candidates_.push_back({w, w->x()});
    Timer1 = new QTimer(this);
    Timer1->setInterval(300);
    watch_ = new ChangeWatch(this, [this] { follow_changes(); });
    tint_timer_ = new QTimer(this);
    tint_timer_->setSingleShot(true);
    connect(tint_timer_, &QTimer::timeout, this, &Form_correction::show_tints);

    connect(Combo_candidat, &QComboBox::currentIndexChanged, this, [this] { on_candidat_click(); });
    connect(Combo_candidat, &CandidateCombo::references_changed, this, &Form_correction::layout_controls);
    connect(Combo_question, &QComboBox::currentIndexChanged, this, [this] { on_question_click(); });
    connect(Combo_minoration, &QComboBox::activated, this, [this](int position) {
        write_minoration(position);
        show_total();
    });
    connect(Combo_minoration->lineEdit(), &QLineEdit::editingFinished, this,
            [this] { Combo_minoration->setEditText(Combo_minoration->itemText(Combo_minoration->currentIndex())); });
    connect(Command_candidat, &QPushButton::clicked, this, &Form_correction::on_command_candidat);
    connect(Timer1, &QTimer::timeout, this, &Form_correction::on_timer);
    Combo_question->installEventFilter(this);
}

void Form_correction::build_menus()
{
    menu_fichier_menu = menuBar()->addMenu(QStringLiteral("&Fichier"));
    menu_fichier_menu->setToolTipsVisible(true); // why an entry is disabled
    auto add = [&](QMenu* menu, QMap<int, QAction*>& entries, int index, const QString& caption, const QKeySequence& keys) {
        QAction* action = menu->addAction(caption);
        action->setShortcut(keys);
        entries.insert(index, action);
        return action;
    };
    connect(add(menu_fichier_menu, menu_fichier, 0, QStringLiteral("&Ouvrir une correction..."), QKeySequence(QStringLiteral("Ctrl+O"))),
            &QAction::triggered, this, [this] { open_correction({}); });
    connect(add(menu_fichier_menu, menu_fichier, 1, QStringLiteral("&Exporter la correction courante"), QKeySequence(QStringLiteral("Ctrl+S"))),
            &QAction::triggered, this, &Form_correction::export_correction);
    connect(add(menu_fichier_menu, menu_fichier, 2, QStringLiteral("Créer une &Nouvelle correction..."), QKeySequence(QStringLiteral("Ctrl+N"))),
            &QAction::triggered, this, &Form_correction::new_correction);
    add_server_entries();
    add_sheet_entries();
    menu_fichier.insert(10, menu_fichier_menu->addSeparator());
    menu_fichier.insert(100, menu_fichier_menu->addSeparator());
    connect(add(menu_fichier_menu, menu_fichier, 101, QStringLiteral("&Quitter"), QKeySequence(QStringLiteral("Ctrl+Q"))),
            &QAction::triggered, this, &QWidget::close);

    menu_candidat_menu = menuBar()->addMenu(QStringLiteral("Can&didat"));
    menu_candidat_menu->setToolTipsVisible(true); // why an entry is disabled
    connect(add(menu_candidat_menu, menu_candidat, 0, QStringLiteral("&Supprimer"), QKeySequence(QStringLiteral("Ctrl+X"))),
            &QAction::triggered, this, &Form_correction::delete_candidate);
    connect(add(menu_candidat_menu, menu_candidat, 1, QStringLiteral("&Renommer"), QKeySequence(QStringLiteral("Ctrl+R"))),
            &QAction::triggered, this, &Form_correction::rename_candidate);
    menu_candidat_menu->addSeparator();
    connect(add(menu_candidat_menu, menu_candidat, 2, QStringLiteral("&Annuler la dernière note"), QKeySequence(QStringLiteral("Ctrl+Z"))),
            &QAction::triggered, this, &Form_correction::undo_last_write);
    connect(add(menu_candidat_menu, menu_candidat, 3, QStringLiteral("Copie &incomplète suivante"), QKeySequence(QStringLiteral("F3"))),
            &QAction::triggered, this, [this] { go_to_incomplete(false); });
    connect(add(menu_candidat_menu, menu_candidat, 4, QStringLiteral("Copie incomplète &précédente"), QKeySequence(QStringLiteral("Shift+F3"))),
            &QAction::triggered, this, [this] { go_to_incomplete(true); });
    QAction* by_question = add(menu_candidat_menu, menu_candidat, 5, QStringLiteral("Corriger question par &question"), {});
    by_question->setCheckable(true);
    connect(by_question, &QAction::toggled, this, [this] {
        walk_question_ = max_of(Combo_question->currentIndex(), 0);
        apply_rights(); // the button walks the copies then, and adds none
        if (correction_ && Combo_question->currentIndex() >= 0)
            prepare_next();
    });
    connect(add(menu_candidat_menu, menu_candidat, 6, QStringLiteral("Ajouter toute la &liste prédéfinie"), {}),
            &QAction::triggered, this, &Form_correction::add_whole_list);
    connect(add(menu_candidat_menu, menu_candidat, 7, QStringLiteral("I&dentifier la copie..."), QKeySequence(QStringLiteral("Ctrl+I"))),
            &QAction::triggered, this, &Form_correction::identify_copy);
    add_scan_entries();
}

Form_saisie_candidat* Form_correction::saisie_candidat()
{
    if (!saisie_)
        saisie_ = new Form_saisie_candidat(class_list_, settings_.values(), this);
    return saisie_;
}

void Form_correction::close_correction()
{
    watch_->stop();
    correction_.reset();
}

void Form_correction::follow_changes()
{
    if (!correction_)
        return;
    auto update = correction_->refresh();
    show_connection();
    if (!update || !update->any())
        return; // a feed that cannot be read now is read on the next look
    if (update->takers_changed)
        show_caption();
    if (update->scale_changed)
        layout_controls();
    // This window's own import is followed once it ends: meanwhile each page it stores would
    // have the picture decoded again on this thread.
    const bool pictures = update->pictures_changed && !importing_;
    if (pictures)
        follow_pictures();
    if (update->rows_changed && refill_candidates())
        return;
    follow_history();
    if (pictures)
        paint_question(true); // shows the marks too
    else
        refresh_marks();
}

// Pages imported, filed or set aside elsewhere (a colleague's import, a page re-filed): the filed
// pages are read again and the question is cut afresh from the page filed now.
void Form_correction::follow_pictures()
{
    load_scans();
    Picture_question->forget_page();
}

// The list as the correction holds it now. When the copy on screen was deleted elsewhere, no other
// copy takes its place: the window says so and waits for the teacher's choice. When there was
// none on screen, the last copy is shown. True when the screen was redrawn.
bool Form_correction::refill_candidates()
{
    fill_candidate_combo();
    const int row = correction_->current_row();
    if (const auto gone = correction_->current_deleted()) {
        if (told_gone_ != gone->candidate)
            tell_copy_gone();
        else
            show_copy_gone();
        return true;
    }
    if (row < 0 && Combo_candidat->count() > 0) {
        select_candidate(Combo_candidat->count() - 1);
        return true;
    }
    filling_ = true;
    Combo_candidat->setCurrentIndex(row);
    filling_ = false;
    return false;
}

void Form_correction::reset_correction()
{
    close_correction();
    connection_lost_ = false;
    statusBar()->clearMessage();
    statusBar()->hide(); // the line of a server's connection
    if (auto notice = class_list_.load())
        inform(*notice);
    Picture_question->forget_page();
    repaint_all_ = true;
    for (QLabel* label : {Label_lastkeys, Label_comment, Label_sous_totaux, Label_note_question, Label_total, Label_progress})
        label->clear();
    history_.clear();
    progress_.clear();
    Label_sous_totaux->setToolTip({});
    filling_ = true;
    for (QComboBox* combo : std::initializer_list<QComboBox*>{Combo_candidat, Combo_minoration, Combo_question}) {
        combo->clear();
        combo->setEnabled(false);
    }
    penalty_texts_.clear();
    filling_ = false;
    Combo_minoration->setEditText({});
    apply_rights();
    Picture_question->clear();
    Timer1->stop();
    Label_time->setText(QStringLiteral("00:00"));
}

void Form_correction::refresh_marks()
{
    const int index = Combo_question->currentIndex();
    if (index < 0)
        return;
    if (copy_gone()) {
        show_copy_gone();
        return;
    }
    const BaremeQuestion question = correction_->question(index);
    const QString marks_text = u'[' + question.Valeur + u']';
    const QString shown = Label_valeur->fontMetrics().elidedText(marks_text, Qt::ElideRight, Label_valeur->width());
    Label_valeur->setText(shown);
    Label_valeur->setToolTip(shown == marks_text ? QString() : marks_text);
    Label_comment->setText(question.Commentaire);
    marks_ = empty_mark_list(-1);
    (void)parse_mark_list(question.Valeur, settings_.values().ValMin, settings_.values().ValMax, &marks_); // a refused text gives what it read
    if (Combo_candidat->count() == 0) {
        Label_note_question->clear();
        filling_ = true;
        Combo_minoration->clear();
        penalty_texts_.clear();
        filling_ = false;
        Label_total->clear();
        Label_sous_totaux->clear();
        Label_sous_totaux->setToolTip({});
        show_progress();
        return;
    }
    const std::optional<float> mark = correction_->mark(index);
    Label_note_question->setText(mark ? general_text(*mark) : QString());
    const MarkSum sum = correction_->sum();
    fill_minoration(sum.sum, correction_->penalty());
    show_total();
    Label_sous_totaux->setText(sum.subtotals);
    const bool fits = Label_sous_totaux->fontMetrics().horizontalAdvance(sum.subtotals) <= Label_sous_totaux->width();
    Label_sous_totaux->setToolTip(fits ? QString() : sum.subtotals);
    show_progress();
    show_tints();
}

void Form_correction::show_total()
{
    if (!correction_ || !correction_->has_current()) {
        Label_total->clear();
        return;
    }
    const float total = correction_->net_total();
    if (!correction_->mark_scale_chosen()) {
        Label_total->setText(general_text(total));
        return;
    }
    // "14,5 / 37 → 7,84 /20": the points, then the mark the school records.
    const MarkScale scale = correction_->mark_scale();
    const float max = correction_->exam_maximum();
    const std::optional<ScaledMark> mark = scale_mark(total, max, scale);
    Label_total->setText(general_text(total) + QStringLiteral(" / ") + general_text(max) + QStringLiteral(" → ")
                         + (mark ? mark->text() : QStringLiteral("?")) + QStringLiteral(" /") + QString::number(scale.scale));
}

// With a scale, the total is wide enough for its longest text; the subtotals give it the room.
int Form_correction::total_width() const
{
    if (!correction_ || !correction_->mark_scale_chosen())
        return kTotalWidth;
    const QString longest = QStringLiteral("-888,88 / 888 → 888,88 /") + QString::number(correction_->mark_scale().scale);
    return max_of(kTotalWidth, Label_total->fontMetrics().horizontalAdvance(longest) + 8);
}

void Form_correction::fill_minoration(float sum, std::optional<float> stored)
{
    const QVector<int> choices = penalty_choices(sum, settings_.values().MinoMax);
    int position = penalty_position(choices, stored);
    QStringList texts;
    texts.reserve(choices.size() + 1);
    for (int choice : choices)
        texts << general_text(float(choice));
    // A penalty the choices no longer hold (given elsewhere, or before a mark lowered the sum)
    // is shown as the file holds it, never replaced by a display.
    if (stored && *stored != float(choices.value(position))) {
        texts << general_text(*stored);
        position = int(texts.size()) - 1;
    }
    filling_ = true;
    // Most keys leave the list as it was: it is refilled only when it changes.
    if (texts != penalty_texts_) {
        Combo_minoration->clear();
        Combo_minoration->addItems(texts);
        penalty_texts_ = texts;
    }
    Combo_minoration->setCurrentIndex(position);
    if (Combo_minoration->currentText() != texts.value(position))
        Combo_minoration->setEditText(texts.value(position)); // a text typed and left there
    filling_ = false;
}

// The chosen penalty goes to the file; one that already holds it is not written again.
void Form_correction::write_minoration(int position)
{
    if (!correction_ || !correction_->has_current() || position < 0)
        return;
    const float penalty = float(lenient_number(Combo_minoration->itemText(position)));
    if (Status status = correction_->write_penalty(penalty, true); !status)
        report_write_failure(status);
}

void Form_correction::paint_question(bool repaint_all)
{
    const int index = Combo_question->currentIndex();
    if (index < 0 || copy_gone()) {
        Picture_question->clear();
        if (index >= 0)
            refresh_marks();
        return;
    }
    Picture_question->show_question(correction_->question(index), repaint_all, correction_->current_id());
    back_action_->setEnabled(false);
    refresh_marks();
    prepare_next();
}

// The next key most often moves to the next question, or question by question to the next copy
// (made ready first then): their pictures are made ready while the teacher reads.
void Form_correction::prepare_next()
{
    const int index = Combo_question->currentIndex();
    QVector<QuestionPicture::Ahead> ahead;
    if (index + 1 < correction_->question_count())
        ahead.append({correction_->question(index + 1), correction_->current_id()});
    if (question_mode())
        if (const auto next = next_walk_position(); next && next->first < correction_->candidate_count())
            ahead.prepend({correction_->question(next->second), correction_->table().id(next->first)});
    Picture_question->prepare(ahead);
}

void Form_correction::on_candidat_click()
{
    if (filling_ || Combo_candidat->currentIndex() < 0 || !correction_)
        return;
    const bool was_gone = copy_gone();
    correction_->select(Combo_candidat->currentText());
    // A copy shown for the first time gets the penalty 0; any other keeps what it holds.
    if (Status status = correction_->write_first_penalty(0); !status)
        report_write_failure(status);
    clear_lastkeys();
    // Once: the move to the first question shows the marks with its picture.
    if (Combo_question->currentIndex() != landing_question_)
        Combo_question->setCurrentIndex(landing_question_);
    else
        paint_question(was_gone); // a scanned copy shows its own page; a deleted one took the picture away
}

void Form_correction::on_question_click()
{
    if (filling_)
        return;
    repaint_all_ = false;
    paint_question(false);
    repaint_all_ = true;
}

void Form_correction::on_timer() { Label_time->setText(copy_clock(copy_start_.elapsed())); }

void Form_correction::unload() { close_correction(); }

void Form_correction::layout_controls()
{
    const QWidget* area = centralWidget();
    const int width = area->width(), height = area->height();
    Command_candidat->move(max_of(width - 4 - Command_candidat->width(), 524), Command_candidat->y());
    Label_time->move(Command_candidat->x(), Label_time->y());
    Combo_minoration->move(Label_time->x() - 4 - max_of(Combo_minoration->width(), Label_minor->width()), Combo_minoration->y());
    Label_minor->move(Combo_minoration->x(), Label_minor->y());
    // The candidate list as wide as its longest reference, as far as the line has room; the
    // controls after it move along.
    const auto design_left = [this](const QWidget* w) {
        return std::find_if(after_candidates_.begin(), after_candidates_.end(), [w](const auto& e) { return e.first == w; })->second;
    };
    const int extra = total_width() - kTotalWidth;
    const int room = min_of(Label_minor->x() - 4 - (design_left(Label6) + extra + Label6->width()),
                            Label_minor->x() - 4 - kSubtotalsWidth - design_left(Label_sous_totaux) - extra);
    Combo_candidat->resize(Combo_candidat->wanted_width(kCandidateWidth, kCandidateWidth + room),
                           Combo_candidat->height());
    for (const auto& [widget, left] : after_candidates_)
        widget->move(left + Combo_candidat->width() - kCandidateWidth + (widget == Label6 || widget == Label_sous_totaux ? extra : 0),
                     widget->y());
    Label_total->resize(kTotalWidth + extra, Label_total->height());
    Label_sous_totaux->resize(max_of(0, Label_minor->x() - 4 - Label_sous_totaux->x()), Label_sous_totaux->height());
    Label_lastkeys->move(4, height - Label_comment->height());
    place_progress();
    const int top = Combo_candidat->y() + Combo_candidat->height() + 4;
    Picture_question->setGeometry(0, top, width, max_of(10, height - top - Label_comment->height()));
}

void Form_correction::place_progress()
{
    const int width = centralWidget()->width();
    const int row = centralWidget()->height() - Label_comment->height();
    const int comment_left = 8 + Label_lastkeys->width();
    const int line = max_of(0, width - 4 - comment_left);
    // The comment keeps its own width, or a third of the line when it is longer; the progress the rest.
    const int comment = Label_comment->text().isEmpty() ? 0 : Label_comment->fontMetrics().horizontalAdvance(Label_comment->text()) + 8;
    const int room = line - min_of(comment, line / 3);
    // Measured in fractions: a width rounded down would cut a text that fits.
    const int wanted = progress_.isEmpty() ? 0 : int(std::ceil(QFontMetricsF(Label_progress->font()).horizontalAdvance(progress_))) + 4;
    const int progress_width = min_of(wanted, room);
    Label_progress->setGeometry(width - 4 - progress_width, row, progress_width, Label_comment->height());
    const QString shown = wanted <= room
        ? progress_
        : Label_progress->fontMetrics().elidedText(progress_, Qt::ElideRight, max_of(0, progress_width - 4));
    Label_progress->setText(shown);
    Label_progress->setToolTip(shown == progress_ ? QString() : progress_);
    Label_comment->setGeometry(comment_left, row, max_of(0, Label_progress->x() - 4 - comment_left), Label_comment->height());
}

void Form_correction::resizeEvent(QResizeEvent* event)
{
    StageWindow::resizeEvent(event);
    if (isMinimized())
        return;
    layout_controls();
    paint_question(true);
}

// Enter anywhere starts the next candidate, as a default button would.
void Form_correction::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && Command_candidat->isEnabled()) {
        Command_candidat->click();
        return;
    }
    StageWindow::keyPressEvent(event);
}
