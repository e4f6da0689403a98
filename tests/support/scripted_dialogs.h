#pragma once
// A dialog double: records every message and file request and returns scripted answers.
// An unscripted question fails the test instead of blocking on a modal window.
#include "util/user_dialogs.h"

#include <QStringList>
#include <deque>
#include <vector>

class ScriptedDialogs : public UserDialogs {
public:
    ScriptedDialogs() { install_dialogs(this); }
    ~ScriptedDialogs() override { install_dialogs(nullptr); }

    std::vector<Message> messages;
    std::vector<FileRequest> file_requests;
    std::deque<Answer> answers;     // for questions (more than an OK button)
    std::deque<QString> file_answers;
    std::deque<QStringList> files_answers; // for several files at once

    Answer ask(const Message& message) override;
    QString open_file(const FileRequest& request) override;
    QStringList open_files(const FileRequest& request) override;
    QString save_file(const FileRequest& request) override;
    bool open_document(const QString& path) override;
    bool start_program(const QString& program) override;

    QStringList opened_documents;
    QStringList started_programs;
    bool desktop_succeeds = true;

    QStringList texts() const;
};
