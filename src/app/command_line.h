#pragma once
// The command line: --help, --version and one optional file to open.
#include <QString>
#include <QStringList>
#include <optional>

// Answers --help and --version on the standard output before any window system is reached, so
// they work without a display; returns the exit code then, or nothing when the program should start.
std::optional<int> answer_information_request(int argc, char** argv);

struct CommandLine {
    QString file;  // absolute; empty when none was named
    QString error; // a malformed command line, in French; empty when it is well formed
};

// Reads the arguments left once QApplication took its own (-platform, -style…).
CommandLine read_command_line(const QStringList& arguments);
