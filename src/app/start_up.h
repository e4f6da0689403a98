#pragma once
// The program's start: the splash, then the main menu, then the window for a file named on the
// command line.
#include <QString>

class Form_choix_init;
struct AppState;

// Shows the splash, lets it paint, loads the settings into `state` (which outlives every window).
// When the splash closes and the menu is shown, `file` (when not empty) is opened from the menu
// as open_start_file does.
void start_up(AppState& state, const QString& file);

// Opens `path` from the menu as its buttons would: a barême (.brm) in the editor, anything else
// as a correction in the marking window. A missing barême or a file that is not a correction gets
// the windows' usual message and the menu stays.
void open_start_file(AppState& state, Form_choix_init* menu, const QString& path);
