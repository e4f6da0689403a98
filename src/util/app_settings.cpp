/*
 * One AppSettings per process, built on the first call and shared by every caller.
 */
#include "app_settings.h"

AppSettings& app_settings()
{
    static AppSettings settings;
    return settings;
}
