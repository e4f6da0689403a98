#pragma once
#include <QIcon>

// The application icon, drawn once: no image file to lose.
QIcon app_icon();
