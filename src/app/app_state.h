#pragma once
// What the program holds for its whole run, made once in main(): the user's settings and the
// server passwords typed. Each window is handed the parts it needs; nothing else reaches them.
#include "settings/settings.h"
#include "store/server/server_passwords.h"

struct AppState {
    Settings settings;
    ServerPasswords passwords;
};
