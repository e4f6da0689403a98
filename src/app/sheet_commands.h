#pragma once
// The answer sheets' work asked on the command line, without a window: printing a correction's
// copies, importing a scanned file into it.
#include <QString>

struct SheetCommand {
    enum Kind { kPrint, kImport } kind = kPrint;
    QString correction; // the .mdb
    QString file;       // the PDF to write, or the scanned file to read
    int blank_copies = 0;
};

// Runs it (a QGuiApplication exists). Errors in French on the standard error; the import's
// summary as the last line of the standard output. The exit code (command_line.h).
int run_sheet_command(const SheetCommand& command);
