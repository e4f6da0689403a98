/*
 * Implements the UserDialogs calls with Qt's message boxes, file dialogs and processes. Small
 * helpers translate the icon, button set and default answer into QMessageBox values and the result
 * back, and build each file dialog's starting path and options; every dialog is parented to the
 * active window.
 */
#include "qt_dialogs.h"

#include <QApplication>
#include <QProcess>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace {

QMessageBox::Icon to_qt(UserDialogs::Icon icon)
{
    switch (icon) {
    case UserDialogs::Icon::Information: return QMessageBox::Information;
    case UserDialogs::Icon::Warning: return QMessageBox::Warning;
    case UserDialogs::Icon::Critical: return QMessageBox::Critical;
    case UserDialogs::Icon::Question: return QMessageBox::Question;
    case UserDialogs::Icon::None: break;
    }
    // None, and any value outside the enum, give no icon.
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons to_qt(UserDialogs::Buttons buttons)
{
    switch (buttons) {
    case UserDialogs::Buttons::Ok: return QMessageBox::Ok;
    case UserDialogs::Buttons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case UserDialogs::Buttons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case UserDialogs::Buttons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

QMessageBox::StandardButton to_qt(UserDialogs::Answer answer)
{
    switch (answer) {
    case UserDialogs::Answer::Ok: return QMessageBox::Ok;
    case UserDialogs::Answer::Cancel: return QMessageBox::Cancel;
    case UserDialogs::Answer::Yes: return QMessageBox::Yes;
    case UserDialogs::Answer::No: return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

// Any button other than Yes, No and Cancel is read as Ok.
UserDialogs::Answer from_qt(int button)
{
    switch (button) {
    case QMessageBox::Yes: return UserDialogs::Answer::Yes;
    case QMessageBox::No: return UserDialogs::Answer::No;
    case QMessageBox::Cancel: return UserDialogs::Answer::Cancel;
    default: return UserDialogs::Answer::Ok;
    }
}

QString dialog_title(const QString& title)
{
    return title.isEmpty() ? QApplication::applicationName() : title;
}

QFileDialog::Options options(const UserDialogs::FileRequest& request)
{
    return request.confirm_overwrite ? QFileDialog::Options() : QFileDialog::DontConfirmOverwrite;
}

QString with_initial_name(const UserDialogs::FileRequest& request)
{
    // The starting path is the directory, the name, or both joined by a slash: docs and a.txt give
    // docs/a.txt.
    if (request.initial_name.isEmpty())
        return request.initial_dir;
    return request.initial_dir.isEmpty() ? request.initial_name
                                         : request.initial_dir + u'/' + request.initial_name;
}

QString with_default_extension(QString path, const QString& extension)
{
    // A cancelled dialog's empty path stays empty, and a name that already has a suffix keeps it:
    // report with csv becomes report.csv, while report.txt stays as it is.
    if (!path.isEmpty() && !extension.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += u'.' + extension;
    return path;
}

} // namespace

UserDialogs::Answer QtDialogs::ask(const Message& message)
{
    QMessageBox box(to_qt(message.icon), dialog_title(message.title), message.text,
                    to_qt(message.buttons), QApplication::activeWindow());
    box.setDefaultButton(to_qt(message.default_answer));
    // exec returns the clicked standard button, which from_qt maps back to an answer.
    return from_qt(box.exec());
}

QString QtDialogs::open_file(const FileRequest& request)
{
    // filter_index counts from 1 among the ;;-separated filters; value returns an empty string for
    // an index out of range, such as 0, which gives an empty selection.
    QString selected = request.filter.split(QStringLiteral(";;")).value(request.filter_index - 1);
    const QString path = QFileDialog::getOpenFileName(QApplication::activeWindow(), request.title,
                                                      with_initial_name(request), request.filter, &selected);
    return path;
}

QString QtDialogs::save_file(const FileRequest& request)
{
    const QString path = QFileDialog::getSaveFileName(QApplication::activeWindow(), request.title,
                                                      with_initial_name(request), request.filter,
                                                      nullptr, options(request));
    return with_default_extension(path, request.default_extension);
}

// The desktop's opener says within a moment whether a program took the document (xdg-open exits
// with 3 or 4 when none can); one still running after that has handed it over.
bool QtDialogs::open_document(const QString& path)
{
    // The process is parented to the application and deletes itself when it finishes, even after
    // this function has returned.
    auto* opener = new QProcess(qApp);
    QObject::connect(opener, &QProcess::finished, opener, &QObject::deleteLater);
    opener->start(QStringLiteral("xdg-open"), {path});
    if (!opener->waitForStarted()) {
        // A process that never started emits no finished signal, so it is deleted here.
        delete opener;
        return false;
    }
    if (!opener->waitForFinished(3000))
        return true;
    return opener->exitStatus() == QProcess::NormalExit && opener->exitCode() == 0;
}

// Runs the program detached without waiting; true only means it was started.
bool QtDialogs::start_program(const QString& program) { return QProcess::startDetached(program, {}); }
