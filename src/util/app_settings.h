#pragma once
// The user's settings as values: plain data, so that widget-free code (barême total, mark
// bounds) can be handed them. The process's own copy lives in its Settings (settings/settings.h).
#include <QString>
#include <cstdint>

struct AppSettings {
    QString BasePath;
    int16_t MinoMax = 10;
    float ValMax = 5;
    float ValMin = 0;
};
