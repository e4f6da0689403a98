/*
 * A modal entry of a candidate reference. ask() sets the caption and optional name picture, runs
 * exec and returns tag_: on_ok sets it to the typed text, and on_cancel or the title-bar close
 * leaves it empty. The text box and the list steer each other: typing selects a matching row, and
 * moving in the list copies its row into the box. The flags searching_ and following_list_ stop
 * each change from echoing back into the other. Liste... opens Form_liste_candidats on the same
 * list and refills the list afterwards.
 */
#include "form_saisie_candidat.h"

#include "form_liste_candidats.h"
#include "marking/candidate_list.h"
#include "windows/common/widgets_util.h"
#include "util/reference_order.h"
#include "util/user_dialogs.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <algorithm>
#include <iterator>

Form_saisie_candidat::Form_saisie_candidat(CandidateList& list, const AppSettings& settings, QWidget* parent)
    : QDialog(parent), list_(list), settings_(settings)
{
    setObjectName(QStringLiteral("Form_saisie_candidat"));
    setWindowTitle(QStringLiteral("Entrée d'un nouveau candidat"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    Label1 = new QLabel(QStringLiteral("&Référence : "), this);
    Text_candidat = new QLineEdit(this);
    Label1->setBuddy(Text_candidat);
    List_candidats = new QListWidget(this);
    Command_ok = new QPushButton(QStringLiteral("&Ok"), this);
    Command_ok->setDefault(true);
    Command_annul = new QPushButton(QStringLiteral("&Annuler"), this);
    Command_options = new QPushButton(QStringLiteral("&Liste..."), this);
    Picture_nom = new QLabel(this);
    Picture_nom->setObjectName(QStringLiteral("Picture_nom"));
    Picture_nom->setFrameShape(QFrame::Box);
    Picture_nom->setToolTip(QStringLiteral("Le cadre du nom, lu sur la page 1 scannée"));

    connect(Text_candidat, &QLineEdit::textChanged, this, &Form_saisie_candidat::on_text_changed);
    // Ignored while a refill or select_row moves the current row. Otherwise the row's text goes to
    // the box with following_list_ set, so on_text_changed does not search again.
    connect(List_candidats, &QListWidget::currentTextChanged, this, [this](const QString& item) {
        if (searching_)
            return;
        following_list_ = true;
        Text_candidat->setText(item);
        following_list_ = false;
    });
    // A double click accepts the row through the same checks as Ok.
    connect(List_candidats, &QListWidget::itemDoubleClicked, this, &Form_saisie_candidat::on_ok);
    connect(Command_ok, &QPushButton::clicked, this, &Form_saisie_candidat::on_ok);
    connect(Command_annul, &QPushButton::clicked, this, &Form_saisie_candidat::on_cancel);
    connect(Command_options, &QPushButton::clicked, this, &Form_saisie_candidat::on_options);
    Text_candidat->installEventFilter(this);

    // Load: the predefined list is read once here, then only through "Liste...".
    if (auto notice = list_.load())
        inform(*notice);
    // Filled after the load. The placeholder text shows only when the list has no file.
    fill_list(QStringLiteral("<liste de candidats vide>"));
    // Starts without a picture, so the controls take their default places.
    show_name_box({});
    center_form(this);
}

QString Form_saisie_candidat::ask(const QString& caption, const QImage& name_box)
{
    setWindowTitle(caption);
    show_name_box(name_box);
    // Cleared before exec, so a close from the title bar, which rejects without on_cancel, still
    // returns an empty reference.
    tag_.clear();
    // Returns when on_ok or on_cancel hides the dialog, since hiding ends the modal loop.
    exec();
    // Under a window manager the focus may go to no window once this dialog and the question it
    // asked have closed: the window that asked takes it back.
    if (QWidget* owner = parentWidget())
        owner->window()->activateWindow();
    return tag_;
}

void Form_saisie_candidat::fill_list(const QString& empty_text)
{
    // Refilling is no choice in the list: the typed reference stays.
    searching_ = true;
    List_candidats->clear();
    // The list counts as present only when it names a file, even if it holds no reference.
    const bool has_list = !list_.file().isEmpty();
    if (has_list) {
        // Shown as a teacher reads names (a001 before D123, Ébrard before Zidane); the file's order stays.
        const QStringList& references = list_.references();
        // sorted_positions yields indexes into references, so only the display order changes.
        for (const int position : ReferenceOrder().sorted_positions(references))
            List_candidats->addItem(references[position]);
    }
    else
        List_candidats->addItem(empty_text);
    // A disabled list turns off the typing search, the Down key and the check against the list in
    // on_ok.
    List_candidats->setEnabled(has_list);
    searching_ = false;
}

void Form_saisie_candidat::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Each showing starts blank with Ok off, and no row is left from the previous candidate.
    Text_candidat->clear();
    Command_ok->setEnabled(false);
    select_row(-1);
    Text_candidat->setFocus();
}

bool Form_saisie_candidat::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Text_candidat && event->type() == QEvent::FocusIn)
        QMetaObject::invokeMethod(Text_candidat, &QLineEdit::selectAll, Qt::QueuedConnection);
    if (watched == Text_candidat && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down && List_candidats->isEnabled()) {
        List_candidats->setFocus();
        const QListWidgetItem* item = List_candidats->currentItem();
        Text_candidat->setText(item && item->isSelected() ? item->text() : QString());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Typing selects the first reference that begins with the text, letter case ignored.
void Form_saisie_candidat::on_text_changed(const QString& text)
{
    Command_ok->setEnabled(!text.isEmpty());
    // No search when there is no list, or when the text just came from the list.
    if (!List_candidats->isEnabled() || following_list_)
        return;
    if (!text.isEmpty()) {
        for (int i = 0; i < List_candidats->count(); ++i) {
            // The first match in display order wins. Typing "d1" with rows a001, D123, D150
            // selects D123.
            if (List_candidats->item(i)->text().startsWith(text, Qt::CaseInsensitive)) {
                select_row(i);
                return;
            }
        }
    }
    // Empty text or no match leaves no row selected.
    select_row(-1);
}

// Selects a row for the typed text; the text box keeps what was typed.
void Form_saisie_candidat::select_row(int row)
{
    // setCurrentRow emits currentTextChanged, and this flag keeps the lambda from overwriting the
    // typed text.
    searching_ = true;
    List_candidats->setCurrentRow(row);
    if (row < 0)
        List_candidats->clearSelection();
    searching_ = false;
}

bool Form_saisie_candidat::list_has_exact(const QString& text) const
{
    for (int i = 0; i < List_candidats->count(); ++i)
        if (List_candidats->item(i)->text().compare(text, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void Form_saisie_candidat::on_ok()
{
    const QString text = Text_candidat->text();
    if (text.isEmpty())
        return;
    // The question is asked only when a list is loaded. A case-only difference such as "d123" for
    // D123 does not count as absent. Answering No keeps the dialog open with the text.
    if (List_candidats->isEnabled() && !list_has_exact(text)) {
        const auto answer = dialogs().ask({QStringLiteral("référence absente de la liste. Ajoute-t-on ce candidat ?"),
                                           UserDialogs::Icon::Warning, UserDialogs::Buttons::YesNo,
                                           QStringLiteral("Attention !"), UserDialogs::Answer::Yes});
        if (answer != UserDialogs::Answer::Yes)
            return;
    }
    // Returned as typed, not in the list's spelling.
    tag_ = text;
    hide();
}

void Form_saisie_candidat::on_cancel()
{
    tag_.clear();
    hide();
}

void Form_saisie_candidat::on_options()
{
    // The result of exec is not used: the list is refilled after either button.
    Form_liste_candidats chooser(list_, settings_.BasePath, this);
    chooser.exec();
    fill_list(QStringLiteral("<liste de candidats prédéfinis vide>"));
}

void Form_saisie_candidat::show_name_box(const QImage& name_box)
{
    // The controls' places without a picture.
    static constexpr QRect kPlaces[] = {{8, 8, 69, 17}, {8, 28, 241, 21}, {8, 52, 241, 121},
                                        {257, 28, 81, 33}, {257, 68, 81, 33}, {257, 152, 81, 21}};
    QWidget* const controls[] = {Label1, Text_candidat, List_candidats, Command_ok, Command_annul, Command_options};
    // The picture height plus 2 for its box and 8 for a gap. A 60-pixel picture moves every
    // control down by 70.
    const int below = name_box.isNull() ? 0 : name_box.height() + 2 + 8;
    for (size_t i = 0; i < std::size(controls); ++i)
        controls[i]->setGeometry(kPlaces[i].translated(0, below));
    Picture_nom->setVisible(!name_box.isNull());
    if (!name_box.isNull()) {
        Picture_nom->setPixmap(QPixmap::fromImage(name_box));
        Picture_nom->setGeometry(8, 8, name_box.width() + 2, name_box.height() + 2);
    }
    // Grown or shrunk about its centre, where the teacher left it.
    const QSize before = size();
    // At least 347 wide, or the picture plus its box and 8 on each side. A 401x60 picture gives
    // 419x251.
    setFixedSize(std::max(347, name_box.isNull() ? 0 : name_box.width() + 2 + 16), 181 + below);
    // Moved by half the growth: going from 347x181 to 419x251 shifts the position by (-36, -35).
    move(pos() - QPoint(width() - before.width(), height() - before.height()) / 2);
}
