#pragma once
// Benchmarks answer every message with OK and never see a dialog.
#include "util/user_dialogs.h"

struct SilentDialogs : UserDialogs {
    Answer ask(const Message&) override { return Answer::Ok; }
    QString open_file(const FileRequest&) override { return {}; }
    QStringList open_files(const FileRequest&) override { return {}; }
    QString save_file(const FileRequest&) override { return {}; }
    bool open_document(const QString&) override { return false; }
    bool start_program(const QString&) override { return false; }
};
