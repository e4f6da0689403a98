#pragma once
// The user's settings, read at start and saved by the main menu. Plain data, so that the
// widget-free model (barême total, mark bounds) can read it.
#include <QString>
#include <cstdint>

struct AppSettings {
    QString BasePath;
    int16_t MinoMax = 10;
    float ValMax = 5;
    float ValMin = 0;
};

// The one instance for the whole run.
AppSettings& app_settings();
