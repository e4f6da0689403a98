#pragma once
#include <QString>

// The help document VOXA.HTM: in doc/ beside the program (a build), or in the installed
// documentation folder relative to the program's folder.
QString help_document_path();
// The same, for a program in `program_dir`: the first of the two places that holds the
// document, else the place beside the program.
QString find_help_document(const QString& program_dir);
// Opens it with the desktop's browser; says so when it cannot.
void open_help();
