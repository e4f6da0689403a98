#pragma once
#include "util/user_dialogs.h"

class QWidget;

// The production dialogs: QMessageBox and QFileDialog over the active window.
class QtDialogs : public UserDialogs {
public:
    Answer ask(const Message& message) override;
    QString open_file(const FileRequest& request) override;
    QStringList open_files(const FileRequest& request) override;
    QString save_file(const FileRequest& request) override;
    bool open_document(const QString& path) override;
    bool start_program(const QString& program) override;
};
