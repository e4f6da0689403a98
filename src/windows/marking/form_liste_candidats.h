#pragma once
#include <QDialog>

class CandidateList;
class QLineEdit;
class QPushButton;

// Chooses the text file of predefined candidate references, and loads it into `list`.
class Form_liste_candidats : public QDialog {
    Q_OBJECT
public:
    // The file dialog starts in `base_path`.
    Form_liste_candidats(CandidateList& list, const QString& base_path, QWidget* parent = nullptr);

    QLineEdit* Text_fichier;
    QPushButton* Command_parcourir;
    QPushButton* Command_Ok;
    QPushButton* Command_Annuler;

private:
    void on_browse();
    void on_ok();

    CandidateList& list_;
    QString base_path_;
};
