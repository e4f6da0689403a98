#pragma once
#include <QWidget>

class QLabel;
class Form_choix_init;
struct AppState;

// Shown at start-up; closes after two seconds, on a key or on a click, then shows the menu.
class frmSplash : public QWidget {
    Q_OBJECT
public:
    // The menu it shows is handed `state`, which outlives it.
    explicit frmSplash(AppState& state, QWidget* parent = nullptr);

    QLabel* lblProductName;
    QLabel* lblPlatform;
    QLabel* lblVersion;

signals:
    // The menu the splash showed as it closed.
    void menu_shown(Form_choix_init* menu);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    AppState& state_;
    bool closing_ = false;
};
