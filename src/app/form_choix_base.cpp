#include "form_choix_base.h"

#include "form_reglages.h"
#include "settings.h"
#include "ui/widgets_util.h"
#include "util/app_settings.h"
#include "util/user_dialogs.h"

#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QPushButton>
#include <QStorageInfo>
#include <QTreeView>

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

QString drive_of(const QString& path)
{
    QString best;
    const QString clean = QDir::cleanPath(path);
    for (const QString& root : drive_roots()) {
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
    model_ = new QFileSystemModel(this);
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    model_->setRootPath(QString());
    Dir1 = new QTreeView(this);
    Dir1->setGeometry(twips(120), twips(600), twips(3135), twips(2115));
    Dir1->setModel(model_);
    for (int column = 1; column < model_->columnCount(); ++column)
        Dir1->hideColumn(column);
    Dir1->header()->hide();
    Command_OK = new QPushButton(QStringLiteral("&Valider"), this);
    Command_OK->setGeometry(twips(3360), twips(120), twips(1215), twips(375));
    Command_OK->setDefault(true);
    Command_annuler = new QPushButton(QStringLiteral("&Annuler"), this);
    Command_annuler->setGeometry(twips(3360), twips(600), twips(1215), twips(375));

    connect(Dir1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& index) { current_dir_ = model_->filePath(index); });
    connect(Command_OK, &QPushButton::clicked, this, [this] {
        settings_->newBasePath = QDir::toNativeSeparators(current_dir_);
        accept();
    });
    connect(Command_annuler, &QPushButton::clicked, this, &QDialog::reject);

    // Load: nothing chosen yet; start at the base directory, or the program's own.
    settings_->newBasePath.clear();
    const QString base = app_settings().BasePath;
    if (QFileInfo(base).isDir() && set_drive(drive_of(base)))
        set_dir(base);
    else
        go_to_program_dir();
    connect(Drive1, &QComboBox::currentIndexChanged, this, &Form_choixBase::on_drive_changed);
    center_form(this);
}

bool Form_choixBase::set_drive(const QString& root)
{
    if (root.isEmpty() || !QDir(root).isReadable())
        return false;
    const QSignalBlocker quiet(Drive1);
    Drive1->setCurrentText(root);
    Dir1->setRootIndex(model_->index(root));
    set_dir(root);
    return true;
}

void Form_choixBase::set_dir(const QString& dir)
{
    current_dir_ = QDir::cleanPath(dir);
    const QModelIndex index = model_->index(current_dir_);
    Dir1->setCurrentIndex(index);
    Dir1->expand(index);
    Dir1->scrollTo(index);
    current_dir_ = QDir::cleanPath(dir); // setCurrentIndex may have reported a partly loaded path
}

void Form_choixBase::go_to_program_dir()
{
    const QString dir = program_dir();
    set_drive(drive_of(dir));
    set_dir(dir);
}

void Form_choixBase::on_drive_changed(int index)
{
    if (!set_drive(Drive1->itemText(index))) {
        inform(QStringLiteral("Disque inaccessible"), UserDialogs::Icon::Critical, QStringLiteral("Attention !"));
        go_to_program_dir();
    }
}
