// The File menu's entries for exams on a server: publish the open correction, open an exam
// from a server, bring an exam back as a .mdb file.
#include "form_correction.h"

#include "ui/server/server_opening.h"

#include <QAction>
#include <QMenu>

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
        const QString published = publish_correction(*correction_, this);
        if (!published.isEmpty())
            open_correction(published);
    });
    add(4, QStringLiteral("Ouvrir depuis un &serveur..."), [this] {
        const QString chosen = choose_server_exam(this);
        if (!chosen.isEmpty())
            open_correction(chosen);
    });
    add(5, QStringLiteral("E&xporter en fichier .mdb..."), [this] {
        if (correction_)
            export_snapshot(*correction_, this);
    });
}
