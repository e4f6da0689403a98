#pragma once
// French texts for Qt's own windows: Qt's French file, then the texts it lacks.
class QCoreApplication;

// Loads Qt's French translation, then our own translator for the texts Qt's file lacks (asked
// first); both are owned by `app`.
void install_french_translations(QCoreApplication& app);
