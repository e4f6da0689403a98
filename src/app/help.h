#pragma once
#include <QString>

// The help document beside the program: doc/VOXA.HTM.
QString help_document_path();
// Opens it with the desktop's browser; says so when it cannot.
void open_help();
