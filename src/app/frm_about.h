#pragma once
#include <QDialog>

class QLabel;
class QPushButton;

// "À propos de VOXA": title, version, description, and the system information program.
class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* parent = nullptr);

    QLabel* ImageIcon;
    QLabel* ImagePhoto;
    QLabel* lblTitle;
    QLabel* lblVersion;
    QLabel* lblDescription;
    QPushButton* cmdOK;
    QPushButton* cmdSysInfo;

    // The icon grows onto the picture's place in ten steps, then the picture shows.
    void reveal_photo();
    void hide_photo();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Starts the first system information program found on the PATH, or says none is available.
void StartSysInfo();
