/*
 * A dialog for choosing a base directory. It offers a combo box of file system roots and a list
 * showing the open directory's chain of parents above its subdirectories. Choosing a root or
 * activating a list row moves current_dir_ and refills the list. Valider writes current_dir_, with
 * native separators, into the settings dialog's newBasePath and accepts. The constructor clears
 * newBasePath first, so Annuler or closing the window leaves it empty. The dialog opens on the
 * saved base directory when that directory and its root can be read, and otherwise on the
 * program's directory.
 */
#include "form_choix_base.h"

#include "form_reglages.h"
#include "settings/settings.h"
#include "windows/common/widgets_util.h"
#include "settings/settings.h"
#include "util/user_dialogs.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QStyle>
#include <QPushButton>
#include <QStorageInfo>

// Collects the root path of each valid mounted volume once, adds QDir::rootPath() if it is
// missing, then sorts the list alphabetically, for example "/", "/home", "/mnt/usb".
QStringList drive_roots()
{
    QStringList roots;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && !roots.contains(volume.rootPath()))
            roots << volume.rootPath();
    if (!roots.contains(QDir::rootPath()))
        roots << QDir::rootPath();
    std::sort(roots.begin(), roots.end());
    return roots;
}

// Returns the longest root that contains the path, or an empty string when none does; the order of
// drive_roots() does not matter because the length comparison picks the root.
QString drive_of(const QString& path)
{
    QString best;
    const QString clean = QDir::cleanPath(path);
    for (const QString& root : drive_roots()) {
        // A root matches the path itself or a prefix ending in '/'. For "/home/prof", "/" and
        // "/home" both match and "/home" wins by length, while a root "/home2" does not match.
        const bool inside = clean == root || clean.startsWith(root.endsWith(u'/') ? root : root + u'/');
        if (inside && root.size() > best.size())
            best = root;
    }
    return best;
}

Form_choixBase::Form_choixBase(Form_reglages* settings) : QDialog(settings), settings_(settings)
{
    setObjectName(QStringLiteral("Form_choixBase"));
    setWindowTitle(QStringLiteral("Choix du répertoire de base :"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(twips(4680), twips(2805));

    Drive1 = new QComboBox(this);
    Drive1->setGeometry(twips(120), twips(120), twips(3135), twips(315));
    Drive1->addItems(drive_roots());
    Dir1 = new QListWidget(this);
    Dir1->setGeometry(twips(120), twips(600), twips(3135), twips(2115));
    Command_OK = new QPushButton(QStringLiteral("&Valider"), this);
    Command_OK->setGeometry(twips(3360), twips(120), twips(1215), twips(375));
    Command_OK->setDefault(true);
    Command_annuler = new QPushButton(QStringLiteral("&Annuler"), this);
    Command_annuler->setGeometry(twips(3360), twips(600), twips(1215), twips(375));

    connect(Dir1, &QListWidget::itemActivated, this, &Form_choixBase::on_dir_activated);
    connect(Command_OK, &QPushButton::clicked, this, [this] {
        settings_->newBasePath = QDir::toNativeSeparators(current_dir_);
        accept();
    });
    connect(Command_annuler, &QPushButton::clicked, this, &QDialog::reject);

    // Load: nothing chosen yet; start at the base directory, or the program's own.
    settings_->newBasePath.clear();
    const QString base = settings_->settings().values().BasePath;
    // The base is used only when it is an existing directory whose root can be read; set_drive
    // lists the root first, then set_dir replaces it with the base.
    if (QFileInfo(base).isDir() && set_drive(drive_of(base)))
        set_dir(base);
    else
        go_to_program_dir();
    // addItems already made the first root current; connecting only now keeps that and the startup
    // selection from reaching on_drive_changed.
    connect(Drive1, &QComboBox::currentIndexChanged, this, &Form_choixBase::on_drive_changed);
    center_form(this);
}

bool Form_choixBase::set_drive(const QString& root)
{
    if (root.isEmpty() || !QDir(root).isReadable())
        return false;
    // Blocks the combo's signals so that setting its text here does not call on_drive_changed
    // again.
    const QSignalBlocker quiet(Drive1);
    Drive1->setCurrentText(root);
    set_dir(root);
    return true;
}

void Form_choixBase::set_dir(const QString& dir)
{
    current_dir_ = QDir::cleanPath(dir);
    fill_dir_list();
}

void Form_choixBase::fill_dir_list()
{
    Dir1->clear();
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    QStringList chain;
    // Walks upward with cdUp, which fails at the root, and prepends each level. "/home/prof" gives
    // "/", "/home", "/home/prof".
    for (QDir dir(current_dir_);; ) {
        chain.prepend(dir.absolutePath());
        if (!dir.cdUp())
            break;
    }
    int depth = 0;
    for (const QString& path : std::as_const(chain)) {
        // The root row shows its full path and every other row only its name, indented two spaces
        // per level. After this loop, depth equals the chain length, so subdirectories sit one
        // level below the current directory.
        const QString name = depth == 0 ? path : QFileInfo(path).fileName();
        auto* item = new QListWidgetItem(open, QString(depth * 2, u' ') + name, Dir1);
        item->setData(Qt::UserRole, path);
        ++depth;
    }
    // Selects the current directory, which is the last parent row, before the subdirectory rows
    // are appended.
    Dir1->setCurrentRow(Dir1->count() - 1);
    const QDir current(current_dir_);
    for (const QString& name : current.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase)) {
        auto* item = new QListWidgetItem(closed, QString(depth * 2, u' ') + name, Dir1);
        // The full path is kept in UserRole so activation does not depend on the indented display
        // text.
        item->setData(Qt::UserRole, current.filePath(name));
    }
}

void Form_choixBase::on_dir_activated(QListWidgetItem* item)
{
    const QString path = item->data(Qt::UserRole).toString();
    // Unreadable directories are ignored and the list stays as it was.
    if (QDir(path).isReadable())
        set_dir(path);
}

void Form_choixBase::go_to_program_dir()
{
    const QString dir = QDir::fromNativeSeparators(program_dir());
    // If drive_of finds no root, or the root cannot be read, set_drive returns false; set_dir
    // still opens the program directory.
    set_drive(drive_of(dir));
    set_dir(dir);
}

void Form_choixBase::on_drive_changed(int index)
{
    // A root that cannot be read triggers a warning and a return to the program directory. This
    // also puts the combo back on that directory's root, with its signals blocked.
    if (!set_drive(Drive1->itemText(index))) {
        inform(QStringLiteral("Disque inaccessible"), UserDialogs::Icon::Critical, QStringLiteral("Attention !"));
        go_to_program_dir();
    }
}
