#pragma once
// The seam to message boxes, file dialogs and the desktop (documents, programs). The core and the windows ask through it; the
// application installs the Qt implementation, tests install a scripted double.
#include "result.h"

#include <QString>
#include <QStringList>

class UserDialogs {
public:
    enum class Icon { None, Information, Warning, Critical, Question };
    enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
    enum class Answer { Ok, Cancel, Yes, No };

    struct Message {
        QString text;
        Icon icon = Icon::None;
        Buttons buttons = Buttons::Ok;
        QString title; // empty: the application title
        Answer default_answer = Answer::Ok;
        QString details = {}; // shown on demand under "Détails": an untranslated original text
    };

    struct FileRequest {
        QString title;
        QString filter;      // "Barêmes (*.brm)"
        int filter_index = 1; // the filter entry shown first, from 1
        QString initial_name;
        QString default_extension;
        QString initial_dir;
        bool must_exist = true;
        bool confirm_overwrite = false;
    };

    virtual ~UserDialogs() = default;
    virtual Answer ask(const Message& message) = 0;
    // The chosen path, or the empty text when cancelled.
    virtual QString open_file(const FileRequest& request) = 0;
    // Several existing files chosen at once, in the order given; empty when cancelled.
    virtual QStringList open_files(const FileRequest& request) = 0;
    virtual QString save_file(const FileRequest& request) = 0;
    // Opens a document with the program the desktop associates with it; false when it cannot.
    virtual bool open_document(const QString& path) = 0;
    // Starts a program in its own window; false when it cannot.
    virtual bool start_program(const QString& program) = 0;
};

// A file dialog request listing "*.<extension>" files of `dir`.
UserDialogs::FileRequest file_request(const QString& title, const QString& filter, const QString& extension,
                                      const QString& dir);

// The installed implementation; never null once the application or a test installed one.
UserDialogs& dialogs();
void install_dialogs(UserDialogs* implementation);

// Shortcut for a message with an OK button.
void inform(const QString& text, UserDialogs::Icon icon, const QString& title = {});
// A message found by widget-free code (reading a file, opening a correction), for a window to show.
struct Notice {
    QString text;
    UserDialogs::Icon icon = UserDialogs::Icon::Warning;
    QString title;
};
inline void inform(const Notice& notice) { inform(notice.text, notice.icon, notice.title); }
// A message with an OK button under the usual title "Attention".
void warn(const QString& text, UserDialogs::Icon icon = UserDialogs::Icon::Warning);
// A failure as the windows show it: the context (naming the file), a line break, then the
// error's description and number; its details, when it has some, under "Détails".
void show_error(const QString& context, const Error& error);
