#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;
class Settings;

// "Réglages VOXA": base directory, candidate list file, mark bounds and penalty limit.
class Form_reglages : public QDialog {
    Q_OBJECT
public:
    // Shows and stores the process's `settings`.
    explicit Form_reglages(Settings& settings, QWidget* parent = nullptr);

    const Settings& settings() const { return settings_; }

    // Written by the base directory chooser: the chosen directory, or "" when none was chosen.
    QString newBasePath;

    QLineEdit* Text_BasePath;
    QPushButton* Command_srchBasePath;
    QLineEdit* Text_CandFile;
    QPushButton* Command_srchCandFile;
    QLineEdit* Text_ValMax;
    QLineEdit* Text_ValMin;
    QLineEdit* Text_MinoMax;
    QPushButton* Command_Sauve;
    QPushButton* Command_Annul;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Settings& settings_;

    void on_search_base_path();
    void on_search_cand_file();
    void on_save();
};
