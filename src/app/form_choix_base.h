#pragma once
#include <QDialog>

class QComboBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class Form_reglages;

// "Choix du répertoire de base :": a drive list and a directory list. The chosen directory goes
// back through the settings dialog's newBasePath.
class Form_choixBase : public QDialog {
    Q_OBJECT
public:
    explicit Form_choixBase(Form_reglages* settings);

    QString current_dir() const { return current_dir_; }
    // Opens a drive (a file system root); false when it cannot be read.
    bool set_drive(const QString& root);
    void set_dir(const QString& dir);

    QComboBox* Drive1;
    // The open directory with its parents above it and its subdirectories below; a double-click
    // (or Enter) opens a directory.
    QListWidget* Dir1;
    QPushButton* Command_OK;
    QPushButton* Command_annuler;

private:
    void on_drive_changed(int index);
    void on_dir_activated(QListWidgetItem* item);
    void go_to_program_dir();
    void fill_dir_list();

    Form_reglages* settings_;
    QString current_dir_;
};

// The file system roots, longest first so that a path finds its own volume.
QStringList drive_roots();
QString drive_of(const QString& path);
