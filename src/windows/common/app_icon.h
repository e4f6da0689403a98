#pragma once
#include <QIcon>

// The application icon, the same pictures as the one installed for the desktop.
QIcon app_icon();
