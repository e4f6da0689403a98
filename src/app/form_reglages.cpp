/*
 * The settings dialog. Five line edits are filled from current_settings_texts. Two folder buttons
 * open choosers whose results are written back into the edits. Enregistrer validates the texts
 * with check_settings and stores them only when no problem is reported. The base directory chooser
 * talks back through the public newBasePath, which it clears when built and fills on Valider. Each
 * edit is watched by the dialog's event filter, which selects its whole text when it gains focus.
 * Annuler rejects without storing anything new, although the constructor has already saved the
 * settings once.
 */
#include "form_reglages.h"

#include "form_choix_base.h"
#include "settings/settings.h"
#include "settings/settings_check.h"
#include "windows/common/widgets_util.h"
#include "util/paths.h"
#include "util/user_dialogs.h"

#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

Form_reglages::Form_reglages(Settings& settings, QWidget* parent) : QDialog(parent), settings_(settings)
{
    setObjectName(QStringLiteral("Form_reglages"));
    setWindowTitle(QStringLiteral("Réglages VOXA"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(twips(5280), twips(2970));
    // The narrower face of the original layout: the labels must end before their boxes.
    QFont small = font();
    small.setPointSizeF(7.5);
    setFont(small);

    // The label is placed at the top-left of its rectangle and sized to its text, ignoring the
    // given width. The buddy lets the '&' mnemonic move focus to the box.
    auto label = [this](QWidget* parent, const QString& text, QRect place, QLineEdit* buddy) {
        auto* l = new QLabel(text, parent);
        l->move(place.topLeft());
        l->adjustSize();
        l->setBuddy(buddy);
    };
    auto box = [this](QWidget* parent, QRect place) {
        auto* edit = new QLineEdit(parent);
        edit->setGeometry(place);
        // Every box reports its events to the dialog, which selects its text on focus-in.
        edit->installEventFilter(this);
        return edit;
    };
    auto folder_button = [this](QRect place) {
        auto* button = new QPushButton(this);
        button->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
        button->setIconSize(QSize(16, 16));
        button->setGeometry(place);
        return button;
    };
    // Each box is created before its label so the label can take it as its buddy. in_pixels
    // converts the twips rectangles.
    Text_BasePath = box(this, in_pixels(120, 360, 4575, 285));
    label(this, QStringLiteral("Répertoire de &Base :"), in_pixels(120, 120, 1695, 255), Text_BasePath);
    Command_srchBasePath = folder_button(in_pixels(4800, 360, 375, 285));
    Text_CandFile = box(this, in_pixels(120, 960, 4575, 285));
    label(this, QStringLiteral("Fichier des &candidats :"), in_pixels(120, 720, 1695, 255), Text_CandFile);
    Command_srchCandFile = folder_button(in_pixels(4800, 960, 375, 285));

    auto* Frame1 = new QGroupBox(QStringLiteral("Limitations :"), this);
    Frame1->setGeometry(in_pixels(120, 1440, 3495, 1455));
    // These boxes and labels are children of the group box, so their places are relative to the
    // frame.
    Text_ValMax = box(Frame1, in_pixels(2640, 240, 615, 285));
    label(Frame1, QStringLiteral("Valeur ma&ximale d'une question :"), in_pixels(120, 270, 2500, 255), Text_ValMax);
    Text_ValMin = box(Frame1, in_pixels(2640, 600, 615, 285));
    label(Frame1, QStringLiteral("Valeur &minimale d'une question :"), in_pixels(120, 630, 2500, 255), Text_ValMin);
    Text_MinoMax = box(Frame1, in_pixels(2640, 960, 615, 285));
    label(Frame1, QStringLiteral("Mi&noration maximale (en %) :"), in_pixels(120, 990, 2500, 255), Text_MinoMax);

    Command_Sauve = new QPushButton(QStringLiteral("&Enregistrer"), this);
    Command_Sauve->setGeometry(in_pixels(3960, 1800, 1215, 375));
    Command_Annul = new QPushButton(QStringLiteral("&Annuler"), this);
    Command_Annul->setGeometry(in_pixels(3960, 2400, 1215, 375));

    connect(Command_srchBasePath, &QPushButton::clicked, this, &Form_reglages::on_search_base_path);
    connect(Command_srchCandFile, &QPushButton::clicked, this, &Form_reglages::on_search_cand_file);
    connect(Command_Sauve, &QPushButton::clicked, this, &Form_reglages::on_save);
    connect(Command_Annul, &QPushButton::clicked, this, &QDialog::reject);

    // Load: the settings are written once, then shown.
    center_form(this);
    settings_.save();
    const SettingsTexts texts = current_settings_texts(settings_);
    Text_BasePath->setText(texts.base_path);
    Text_CandFile->setText(texts.cand_file);
    Text_ValMin->setText(texts.val_min);
    Text_ValMax->setText(texts.val_max);
    Text_MinoMax->setText(texts.mino_max);
}

bool Form_reglages::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn)
        if (auto* edit = qobject_cast<QLineEdit*>(watched))
            QMetaObject::invokeMethod(this, [edit] { select_all_text(edit); }, Qt::QueuedConnection);
    return QDialog::eventFilter(watched, event);
}

void Form_reglages::on_search_base_path()
{
    // The chooser clears newBasePath when it is built, so after Annuler it is empty and the box
    // keeps its text. Focusing the box afterwards selects its text through the event filter.
    Form_choixBase chooser(this);
    chooser.exec();
    if (!newBasePath.isEmpty())
        Text_BasePath->setText(newBasePath);
    Text_BasePath->setFocus();
}

void Form_reglages::on_search_cand_file()
{
    // The file dialog starts in the directory of the current text; an empty result means it was
    // cancelled, and the box is left unchanged.
    const QString chosen = dialogs().open_file(file_request(QStringLiteral("Fichier des candidats"),
                                                            QStringLiteral("Fichier texte (*.txt)"), QStringLiteral("txt"),
                                                            dir_name(Text_CandFile->text())));
    if (!chosen.isEmpty())
        Text_CandFile->setText(chosen);
    Text_CandFile->setFocus();
}

void Form_reglages::on_save()
{
    // The SettingsTexts fields run base, candidates, minimum, maximum, penalty, which is not the
    // on-screen order of maximum above minimum.
    const SettingsTexts texts{Text_BasePath->text(), Text_CandFile->text(), Text_ValMin->text(), Text_ValMax->text(),
                              Text_MinoMax->text()};
    const QString problem = check_settings(texts);
    // check_settings returns a message for a problem, or an empty string. On a message the dialog
    // stays open so the values can be corrected.
    if (!problem.isEmpty()) {
        inform(problem, UserDialogs::Icon::Warning, QStringLiteral("Attention !"));
        return;
    }
    store_settings(settings_, texts);
    accept();
}
