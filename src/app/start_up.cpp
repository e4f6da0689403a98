#include "start_up.h"

#include "app_state.h"
#include "editor/editor_rules.h"
#include "windows/editor/form_bareme.h"
#include "location/exam_location.h"
#include "windows/marking/form_correction.h"
#include "form_choix_init.h"
#include "frm_splash.h"
#include "util/paths.h"
#include "util/text_lines.h"
#include "util/user_dialogs.h"

#include <QApplication>
#include <QTimer>

namespace {

bool is_bareme_path(const QString& path) { return path.endsWith(QStringLiteral(".brm"), Qt::CaseInsensitive); }

} // namespace

void open_start_file(AppState& state, Form_choix_init* menu, const QString& path)
{
    if (is_bareme_path(path)) {
        if (!file_exists(path)) {
            warn(editor_text::kNotFoundFile + kCrLf + path, UserDialogs::Icon::Critical);
            return;
        }
        auto* editor = new Form_bareme(state.settings);
        menu->open_stage(editor);
        editor->load_bareme(path);
        return;
    }
    // The checks of an opening, without a window: a missing file, another program's file or a
    // damaged one is refused with the marking window's message before the menu goes.
    if (Status checked = check_correction_file(path); !checked) {
        show_error(kReadError + path, checked.error());
        return;
    }
    auto* marking = new Form_correction(state.settings, state.passwords);
    menu->open_stage(marking);
    marking->open_correction(path);
}

void start_up(AppState& state, const QString& file)
{
    auto* splash = new frmSplash(state);
    // Once the splash has gone: a message asked from its close would sit under it, as it stays on top.
    if (!file.isEmpty())
        QObject::connect(splash, &frmSplash::menu_shown, [app = &state, file](Form_choix_init* menu) {
            QTimer::singleShot(0, menu, [app, menu, file] { open_start_file(*app, menu, file); });
        });
    splash->show();
    QApplication::processEvents();
    state.settings.load();
}
