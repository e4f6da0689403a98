#pragma once
// French texts for Qt's own windows: Qt's French file, then the texts it lacks.
class QCoreApplication;

// Loads Qt's French translation and the completion below, both owned by `app`.
void install_french_translations(QCoreApplication& app);
