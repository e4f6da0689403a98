/*
 * A fixed-size modal dialog that edits one path field, pre-filled with the list's current file
 * name, through three buttons. Parcourir opens a file request starting in base_path_ and writes a
 * .txt path into the field, but only when that file exists. Ok passes the field's text to the
 * list's set_file and closes. Annuler rejects and leaves the list untouched.
 */
#include "form_liste_candidats.h"

#include "marking/candidate_list.h"
#include "windows/common/widgets_util.h"
#include "util/paths.h"
#include "util/user_dialogs.h"

#include <QEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

Form_liste_candidats::Form_liste_candidats(CandidateList& list, const QString& base_path, QWidget* parent)
    : QDialog(parent), list_(list), base_path_(base_path)
{
    setObjectName(QStringLiteral("Form_liste_candidats"));
    setWindowTitle(QStringLiteral("Liste des candidats"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(329, 88);
    auto* frame = new QGroupBox(QStringLiteral("&Remplir la liste à partir de :"), this);
    frame->setGeometry(4, 0, 321, 85);
    Text_fichier = new QLineEdit(list_.file(), frame);
    Text_fichier->setGeometry(4, 20, 229, 21);
    Command_parcourir = new QPushButton(QStringLiteral("&Parcourir..."), frame);
    Command_parcourir->setGeometry(240, 20, 73, 21);
    Command_Ok = new QPushButton(QStringLiteral("&Ok"), frame);
    Command_Ok->setGeometry(144, 52, 81, 25);
    Command_Ok->setDefault(true);
    Command_Annuler = new QPushButton(QStringLiteral("&Annuler"), frame);
    Command_Annuler->setGeometry(232, 52, 81, 25);

    connect(Command_parcourir, &QPushButton::clicked, this, &Form_liste_candidats::on_browse);
    connect(Command_Ok, &QPushButton::clicked, this, &Form_liste_candidats::on_ok);
    connect(Command_Annuler, &QPushButton::clicked, this, &QDialog::reject);
    // Focus and a full selection let a typed path replace the shown one at once.
    Text_fichier->setFocus();
    Text_fichier->selectAll();
    center_form(this);
}

void Form_liste_candidats::on_browse()
{
    const QString chosen = dialogs().open_file(file_request(QStringLiteral("Fichier des candidats"), QStringLiteral("texte (*.txt)"),
                                                            QStringLiteral("txt"), base_path_));
    // An empty name means the request was dismissed, so the field keeps its text.
    if (chosen.isEmpty())
        return;
    // The chosen name is cut at its first full stop and given the extension .txt.
    const QString path = dir_name(chosen) + u'/' + file_base_name(chosen) + QStringLiteral(".txt");
    // The field only ever receives an existing file. Otherwise the message names the path tried
    // and the field keeps its old text.
    if (file_exists(path)) {
        Text_fichier->setText(path);
        Text_fichier->setFocus();
    } else {
        inform(QStringLiteral("Le fichier : \r\n") + path + QStringLiteral("\r\nest introuvable !"), UserDialogs::Icon::Critical,
               QStringLiteral("Attention"));
    }
}

void Form_liste_candidats::on_ok()
{
    // set_file gets the field's text as it stands, empty or not. Any notice it returns is shown
    // first, and the dialog closes as accepted either way.
    if (auto notice = list_.set_file(Text_fichier->text()))
        inform(*notice);
    accept();
}
