#pragma once
// The command line: --help, --version, the answer sheets' work without a window, and one
// optional file to open.
#include <QString>
#include <QStringList>
#include <optional>

// Answers --help and --version on the standard output, and runs --imprimer-copies,
// --importer-scans and --exporter-copies, before any window system is reached, so they work
// without a display; returns the exit code then, or nothing when the program should start.
std::optional<int> answer_information_request(int argc, char** argv);

// Exit codes of the answer sheets' commands.
constexpr int kSheetsDone = 0;      // every page filed, skipped as blank or already there; every copy given back
constexpr int kSheetsError = 2;     // nothing done, or stopped on an error (French, on stderr)
constexpr int kSheetsToReview = 3;  // doubles, pages of another exam or not recognised; candidates without pages

struct CommandLine {
    QString file;  // absolute; empty when none was named
    QString error; // a malformed command line, in French; empty when it is well formed
};

// Reads the arguments left once QApplication took its own (-platform, -style…).
CommandLine read_command_line(const QStringList& arguments);
