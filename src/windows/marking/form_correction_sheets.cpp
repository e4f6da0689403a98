// The File menu's answer sheets: printing the copies with their codes, importing the copier's
// scans, giving the marked copies back. The work runs on another thread over a correction opened
// for it, a connection of its own: the window goes on with its own meanwhile (the pictures the
// exam keeps, colleagues' changes).
#include "form_correction.h"

#include "windows/scan/print_copies_dialog.h"
#include "windows/scan/return_copies_dialog.h"
#include "windows/scan/scan_import.h"
#include "windows/scan/unrecognised_pages_dialog.h"
#include "windows/server/server_opening.h"

#include "util/user_dialogs.h"

#include <QAction>
#include <QMenu>
#include <QScopedValueRollback>

void Form_correction::add_sheet_entries()
{
    auto add = [this](int index, const QString& caption, auto work) {
        QAction* action = menu_fichier_menu->addAction(caption);
        menu_fichier.insert(index, action);
        connect(action, &QAction::triggered, this, [this, work] {
            if (!correction_)
                return;
            auto own = open_correction_at(correction_->path(), passwords_, this);
            if (!own) {
                show_opening_error(own.error());
                return;
            }
            work(**own);
        });
    };
    menu_fichier_menu->addSeparator();
    add(kPrintEntry, QStringLiteral("&Imprimer les copies-réponses..."),
        [this](Correction& correction) { print_answer_sheets(correction, settings_, this); });
    // Pages filed, by an import or by hand: a blank copy's pages need a candidate to hold its marks
    // (named later from its name box), and the copy shown may have just been scanned or re-filed.
    auto pages_filed = [this](Correction& correction) {
        if (auto named = correction.name_blank_copies(); !named)
            show_error(QStringLiteral("Les copies vierges importées n'ont pas reçu de candidat."), named.error());
        follow_changes();
        follow_pictures(); // this window's own work, whether or not the feed said so
        paint_question(true);
    };
    add(kImportEntry, QStringLiteral("Impor&ter des copies scannées..."), [this, pages_filed](Correction& correction) {
        bool imported = false;
        {
            const QScopedValueRollback importing(importing_, true);
            imported = import_scanned_copies(correction, settings_, this);
        }
        if (imported)
            pages_filed(correction);
    });
    add(kReturnEntry, QStringLiteral("Exporter les copies &corrigées..."),
        [this](Correction& correction) { return_marked_copies(correction, settings_, this); });
    add(kUnrecognisedEntry, QStringLiteral("Pages non &reconnues..."), [this, pages_filed](Correction& correction) {
        show_unrecognised_pages(correction, this);
        pages_filed(correction);
    });
}
