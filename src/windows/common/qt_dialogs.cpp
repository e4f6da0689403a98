#include "qt_dialogs.h"

#include <QApplication>
#include <QProcess>
#include <QFileDialog>
#include <QHeaderView>
#include <QMessageBox>
#include <QTreeView>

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

QString with_initial_name(const UserDialogs::FileRequest& request)
{
    if (request.initial_name.isEmpty())
        return request.initial_dir;
    return request.initial_dir.isEmpty() ? request.initial_name
                                         : request.initial_dir + u'/' + request.initial_name;
}

// Long names, sizes and types are shown whole; the name takes the width that is left.
void fit_columns(QFileDialog& dialog)
{
    auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!tree)
        return;
    QHeaderView* header = tree->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
}

// The dialog adds the default extension itself, so that it asks before replacing "name.brm"
// when the teacher typed "name". Qt's own dialog always: a desktop's dialog confirms the name as
// typed, before Qt adds the extension, and does not take our French texts.
// A closed dialog hands the focus back to the window it came from: a window manager may give it to
// no window at all.
void hand_focus_back(QWidget* owner)
{
    if (owner && owner->isVisible())
        owner->activateWindow();
}

QStringList run_file_dialog(const UserDialogs::FileRequest& request, QFileDialog::AcceptMode mode, bool several = false)
{
    QWidget* owner = QApplication::activeWindow();
    QFileDialog dialog(owner, request.title, with_initial_name(request), request.filter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(mode);
    const bool saving = mode == QFileDialog::AcceptSave;
    dialog.setFileMode(several                               ? QFileDialog::ExistingFiles
                       : saving || !request.must_exist ? QFileDialog::AnyFile
                                                       : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(request.default_extension);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirm_overwrite);
    const QString filter = request.filter.split(QStringLiteral(";;")).value(request.filter_index - 1);
    if (!filter.isEmpty())
        dialog.selectNameFilter(filter);
    fit_columns(dialog);
    const int result = dialog.exec();
    hand_focus_back(owner);
    if (result != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

} // namespace

UserDialogs::Answer QtDialogs::ask(const Message& message)
{
    QWidget* owner = QApplication::activeWindow();
    QMessageBox box(to_qt(message.icon), dialog_title(message.title), message.text, to_qt(message.buttons), owner);
    box.setDefaultButton(to_qt(message.default_answer));
    if (!message.details.isEmpty())
        box.setDetailedText(message.details);
    const int answer = box.exec();
    hand_focus_back(owner);
    return from_qt(answer);
}

QString QtDialogs::open_file(const FileRequest& request)
{
    return run_file_dialog(request, QFileDialog::AcceptOpen).value(0);
}

QStringList QtDialogs::open_files(const FileRequest& request)
{
    return run_file_dialog(request, QFileDialog::AcceptOpen, true);
}

QString QtDialogs::save_file(const FileRequest& request) { return run_file_dialog(request, QFileDialog::AcceptSave).value(0); }

// The desktop's opener says within a moment whether a program took the document (xdg-open exits
// with 3 or 4 when none can); one still running after that has handed it over.
bool QtDialogs::open_document(const QString& path)
{
    auto* opener = new QProcess(qApp);
    QObject::connect(opener, &QProcess::finished, opener, &QObject::deleteLater);
    opener->start(QStringLiteral("xdg-open"), {path});
    if (!opener->waitForStarted()) {
        delete opener;
        return false;
    }
    if (!opener->waitForFinished(3000))
        return true;
    return opener->exitStatus() == QProcess::NormalExit && opener->exitCode() == 0;
}

bool QtDialogs::start_program(const QString& program) { return QProcess::startDetached(program, {}); }
