#pragma once
// The answer sheets' work asked on the command line, without a window: printing a correction's
// copies, importing a scanned file into it, giving the marked copies back.
#include <QString>

struct SheetCommand {
    enum Kind { kPrint, kImport, kReturn } kind = kPrint;
    QString correction; // the .mdb
    QString file;       // the PDF to write, the scanned file to read, or the marked copies' folder
    int blank_copies = 0;
    bool one_file = false; // the marked copies in one PDF (-o names a .pdf)
    bool comments = false; // the barême's comments under the marks
};

// Runs it (a QGuiApplication exists). Errors in French on the standard error; the import's
// summary as the last line of the standard output. The exit code (command_line.h).
int run_sheet_command(const SheetCommand& command);
