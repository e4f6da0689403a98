/*
 * Test double for the program's dialogs. Each call first records its request, then takes the next
 * scripted answer from the front of its queue, so answers are used in the order the code under
 * test asks. An empty queue adds a non-fatal gtest failure and returns Cancel or an empty path, so
 * the test never blocks. Desktop actions only record their argument and return desktop_succeeds.
 */
#include "scripted_dialogs.h"

#include <gtest/gtest.h>

UserDialogs::Answer ScriptedDialogs::ask(const Message& message)
{
    messages.push_back(message);
    // A message with only an OK button needs no script: it returns Ok without using up an entry of
    // answers, so tests script only real questions.
    if (message.buttons == Buttons::Ok)
        return Answer::Ok;
    if (answers.empty()) {
        ADD_FAILURE() << "Unscripted question: " << message.text.toStdString();
        return Answer::Cancel;
    }
    const Answer answer = answers.front();
    answers.pop_front();
    return answer;
}

QString ScriptedDialogs::open_file(const FileRequest& request)
{
    file_requests.push_back(request);
    if (file_answers.empty()) {
        ADD_FAILURE() << "Unscripted file dialog: " << request.title.toStdString();
        return {};
    }
    const QString path = file_answers.front();
    file_answers.pop_front();
    return path;
}

QStringList ScriptedDialogs::open_files(const FileRequest& request)
{
    file_requests.push_back(request);
    if (files_answers.empty()) {
        ADD_FAILURE() << "Unscripted files dialog: " << request.title.toStdString();
        return {};
    }
    const QStringList paths = files_answers.front();
    files_answers.pop_front();
    return paths;
}

// Saving uses open_file's queue and request log, so open and save answers share one file_answers
// order.
QString ScriptedDialogs::save_file(const FileRequest& request) { return open_file(request); }

QStringList ScriptedDialogs::texts() const
{
    QStringList list;
    for (const Message& message : messages)
        list << message.text;
    return list;
}

bool ScriptedDialogs::open_document(const QString& path)
{
    opened_documents << path;
    return desktop_succeeds;
}

bool ScriptedDialogs::start_program(const QString& program)
{
    started_programs << program;
    return desktop_succeeds;
}
