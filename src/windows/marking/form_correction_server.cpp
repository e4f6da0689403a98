// The File menu's entries for exams on a server: publish the open correction, open an exam
// from a server, bring an exam back as a .mdb file, the questions taken, the exam's members.
#include "form_correction.h"

#include "store/server/server_address.h"
#include "windows/server/members_dialog.h"
#include "windows/server/server_opening.h"
#include "windows/server/take_questions_dialog.h"
#include "util/user_dialogs.h"

#include <QAction>
#include <QMenu>

namespace {

QStringList question_labels(const Correction& correction)
{
    QStringList labels;
    for (int q = 0; q < correction.question_count(); ++q)
        labels << correction.question(q).Etiquette;
    return labels;
}

} // namespace

void Form_correction::add_server_entries()
{
    auto add = [this](int index, const QString& caption, auto slot) {
        QAction* action = menu_fichier_menu->addAction(caption);
        menu_fichier.insert(index, action);
        connect(action, &QAction::triggered, this, slot);
    };
    add(3, QStringLiteral("&Publier sur un serveur..."), [this] {
        if (!correction_)
            return;
        // The window goes on with the published exam, where the colleagues mark.
        const QString published = publish_correction(*correction_, settings_, passwords_, this);
        if (!published.isEmpty())
            open_correction(published);
    });
    add(4, QStringLiteral("Ouvrir depuis un &serveur..."), [this] {
        const QString chosen = choose_server_exam(settings_, passwords_, this);
        if (!chosen.isEmpty())
            open_correction(chosen);
    });
    add(5, QStringLiteral("E&xporter en fichier .mdb..."), [this] {
        if (correction_)
            export_snapshot(*correction_, settings_);
    });
    // On a shared exam: the questions this teacher marks; F3 passes by those of the others.
    add(6, QStringLiteral("&Je corrige les questions..."), [this] {
        if (!correction_)
            return;
        TakeQuestionsDialog dialog(question_labels(*correction_), correction_->takers(), this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        if (Status taken = correction_->take_questions(dialog.first(), dialog.last()); !taken)
            show_error(QStringLiteral("Je corrige : "), taken.error());
        show_caption();
    });
    // An owner of a shared exam says who may open it.
    add(7, QStringLiteral("&Membres de l'examen..."), [this] {
        if (!correction_ || !correction_->is_owner())
            return;
        MembersDialog dialog(*correction_, this);
        dialog.exec();
    });
    connect(menu_fichier_menu, &QMenu::aboutToShow, this, [this] {
        const bool owner = correction_ && ServerAddress::is_url(correction_->path()) && correction_->is_owner();
        menu_fichier[7]->setEnabled(owner);
        menu_fichier[7]->setToolTip(owner ? QString()
                                          : QStringLiteral("Seul un propriétaire d'un examen publié sur un serveur "
                                                           "choisit ses membres."));
    });
}

// The exam's name, then on a shared exam who holds which questions, kept current by the feed.
void Form_correction::show_caption()
{
    const QString held = takers_text(question_labels(*correction_), correction_->takers());
    setWindowTitle(QStringLiteral("Correction des copies [") + location_name(correction_->path()) + u']'
                   + (held.isEmpty() ? QString() : QStringLiteral(" — ") + held));
}
