#pragma once
// "Membres de l'examen": the logins that may open an exam on a server, each as marker or
// co-owner. An owner adds one (or changes its role by adding it again) and removes one; each
// change goes to the server at once, which checks it, and the list is read back from there.
#include <QDialog>

class Correction;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;

class MembersDialog : public QDialog {
    Q_OBJECT
public:
    MembersDialog(Correction& correction, QWidget* parent = nullptr);

    QTreeWidget* list;           // login, role
    QLineEdit* login;
    QComboBox* role;             // marker, co-owner
    QPushButton* add_button;
    QPushButton* remove_button;

private:
    void show_members();
    void add();
    void remove();
    void update_buttons();

    Correction& correction_;
};
